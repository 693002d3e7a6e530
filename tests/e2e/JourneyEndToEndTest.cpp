// The journey as a player has it: the built `hero --script` (no --headless) in a real SDL window
// on a virtual X display, against the servers the client embeds, from a folder outside the
// source tree. Every screen the script photographs is a picture of the window.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

bool HaveProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class JourneyEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        hero = std::string(HERO_BINARY_DIR) + "/hero";
        if (!fs::exists(hero))
            GTEST_SKIP() << "the hero program is not built";
        if (!HaveProgram("xvfb-run"))
            GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
        root = fs::temp_directory_path() / ("hero_journey_e2e_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        if (!root.empty() && !HasFailure())
            fs::remove_all(root);
    }

    // Runs the script in the window; the screen is large enough for the canvas at full size.
    int Play(const std::string& script, std::vector<Json>& events) {
        const std::string cmd = "cd " + Quote(root.string()) + " && xvfb-run -a -s '-screen 0 800x1400x24' " +
                                Quote(hero) + " --script " + Quote(script) + " --data-dir " +
                                Quote((root / "client").string()) + " --mute --device-id journey-e2e --seed 7 > out.jsonl 2> err.txt";
        int status = std::system(cmd.c_str());
        std::ifstream in(root / "out.jsonl");
        for (std::string line; std::getline(in, line);) {
            Json j = Json::parse(line, nullptr, false);
            if (!j.is_discarded())
                events.push_back(j);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string hero;
    fs::path root;
};

TEST_F(JourneyEndToEnd, NewAccountFromTitleThroughTheHubAndABattleInTheWindow) {
    std::vector<Json> events;
    const int status = Play(std::string(HERO_SOURCE_DIR) + "/scripts/journey.json", events);
    std::ifstream errIn(root / "err.txt");
    const std::string err((std::istreambuf_iterator<char>(errIn)), {});
    ASSERT_EQ(status, 0) << err;

    std::vector<std::string> scenes, shots, missed, answered;
    bool inHub = false; // the journey's first picture of the hub was taken
    for (const Json& e : events) {
        const std::string type = e.value("event", "");
        if (type == "answer")
            answered.push_back(e.value("protocol", ""));
        if (type == "scene_loaded")
            scenes.push_back(e.value("scene", ""));
        else if (type == "missed") {
            // The tutorial is played as a player does, tapping its field and the super power
            // button over and over until the hub is reached: those taps may miss.
            const std::string target = e.value("target", "");
            const bool tutorialTap = !inHub && (target == "InputArea" || target == "BtnSuperPower");
            if (!tutorialTap) missed.push_back(e.dump());
        }
        else if (type == "screenshot") {
            inHub = inHub || e.value("file", "").find("journey_05_hub") != std::string::npos;
            EXPECT_TRUE(e.value("ok", false)) << e.dump();
            shots.push_back(e.value("file", ""));
        }
    }
    EXPECT_TRUE(missed.empty()) << "every tap found its target: " << missed.front();
    // A new account: the title, the tutorial, the hub, a battle and back.
    const std::vector<std::string> expected = {"TitleScene", "TutorialScene", "MainScene", "BattleScene"};
    std::vector<std::string> seen;
    for (const std::string& s : scenes)
        if (seen.empty() || seen.back() != s)
            seen.push_back(s);
    for (const std::string& s : expected)
        EXPECT_NE(std::find(seen.begin(), seen.end(), s), seen.end()) << s << " never loaded";
    // What the player did reached the server: a bout paid, a box opened, a buy, an upgrade.
    for (const char* p : {"protocolTrainingFinish", "protocolMemberSlotOpenU", "protocolMemberDataEquipBuyU",
                          "protocolMemberDataUpgradeEquipUActionPoint"})
        EXPECT_NE(std::find(answered.begin(), answered.end(), p), answered.end()) << p << " was never answered";
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().value("event", ""), "final");
    EXPECT_EQ(events.back().value("scene", ""), "MainScene");

    // The pictures are the window's: its size, and not one flat colour.
    ASSERT_FALSE(shots.empty());
    for (const std::string& file : shots) {
        const fs::path path = root / file;
        ASSERT_TRUE(fs::exists(path)) << file;
        SDL_Surface* raw = IMG_Load(path.c_str());
        ASSERT_NE(raw, nullptr) << file << ": " << IMG_GetError();
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 720) << file;
        EXPECT_EQ(s->h, 1280) << file;
        const auto* px = static_cast<const Uint32*>(s->pixels);
        bool varied = false;
        for (int y = 0; y < s->h && !varied; y += 16)
            for (int x = 0; x < s->w && !varied; x += 16)
                varied = (px[y * (s->pitch / 4) + x] & 0xFFFFFF) != (px[0] & 0xFFFFFF);
        SDL_FreeSurface(s);
        EXPECT_TRUE(varied) << file << " is one flat colour";
    }

    // The window build logs no error on the way.
    std::ifstream log(root / "client" / "hero.log");
    for (std::string line; std::getline(log, line);)
        EXPECT_EQ(line.find("[error]"), std::string::npos) << line;
}

} // namespace

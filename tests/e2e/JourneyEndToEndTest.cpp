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

#include "tests/support/HeadlessRun.h"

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
        root = hero::test::FreshTestFolder("hero_journey_e2e");
    }
    // HERO_JOURNEY_KEEP=1 keeps the folder (pictures, events, log) of a passing run too.
    void TearDown() override {
        const char* keep = std::getenv("HERO_JOURNEY_KEEP");
        if (!root.empty() && (HasFailure() || (keep && *keep && std::string(keep) != "0")))
            std::printf("journey: kept %s\n", root.c_str());
        else if (!root.empty())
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

TEST_F(JourneyEndToEnd, NewAccountFromTitleThroughEveryScreenInTheWindow) {
    std::vector<Json> events;
    const std::string script = std::string(HERO_SOURCE_DIR) + "/scripts/journey.json";
    const int status = Play(script, events);
    std::ifstream errIn(root / "err.txt");
    const std::string err((std::istreambuf_iterator<char>(errIn)), {});
    ASSERT_EQ(status, 0) << err;

    // Every tap found its target and every wait saw what it waited for: the script waits for the
    // node, text or scene a tap needs, so a miss is a fault even on a slow machine.
    std::vector<std::string> scenes, shots, faults, answered;
    size_t layoutChecks = 0;
    for (const Json& e : events) {
        const std::string type = e.value("event", "");
        if (type == "answer")
            answered.push_back(e.value("protocol", ""));
        else if (type == "scene_loaded")
            scenes.push_back(e.value("scene", ""));
        else if (type == "missed" || type == "wait_timeout")
            faults.push_back(e.dump());
        else if (type == "layout") {
            // Each screen as a player sees it: no text past its box, no control off the screen,
            // no label over another.
            ++layoutChecks;
            EXPECT_TRUE(e.contains("problems") && e["problems"].is_array() && e["problems"].empty())
                << "layout of " << e.value("scene", "") << " at frame " << e.value("frame", 0) << ": " << e.dump();
        }
        else if (type == "screenshot") {
            EXPECT_TRUE(e.value("ok", false)) << e.dump();
            shots.push_back(e.value("file", ""));
        }
    }
    for (const std::string& f : faults)
        ADD_FAILURE() << f;
    // The desktop signs in as its own account: no failure and no guest warning on the way in.
    for (const Json& e : events)
        if (e.value("event", "") == "popup")
            EXPECT_EQ(e.value("text", "").find("로그인에 실패"), std::string::npos) << e.dump();
    // A new account: the title, the tutorial, the hub, a battle, the boss, each back to the hub.
    const std::vector<std::string> expected = {"TitleScene", "TutorialScene", "MainScene", "BattleScene",
                                               "MainScene",  "BossScene",     "MainScene"};
    std::vector<std::string> seen;
    for (const std::string& s : scenes)
        if (seen.empty() || seen.back() != s)
            seen.push_back(s);
    EXPECT_EQ(seen, expected);
    // What the player did reached the server: the tutorial done, a bout paid, a box opened, a buy,
    // an upgrade, the boss started and claimed, a mail collected.
    for (const char* p : {"protocolMemberDataTutorialClearU", "protocolTrainingFinish", "protocolMemberSlotOpenU",
                          "protocolMemberDataEquipBuyU", "protocolMemberDataUpgradeEquipUActionPoint",
                          "protocolMemberBossStartU", "protocolMemberBossClearU", "protocolMemberMailU"})
        EXPECT_NE(std::find(answered.begin(), answered.end(), p), answered.end()) << p << " was never answered";
    // Every picture the script asks for was taken.
    std::ifstream scriptIn(script);
    const Json steps = Json::parse(scriptIn, nullptr, false);
    ASSERT_TRUE(steps.is_array());
    size_t asked = 0;
    for (const Json& step : steps)
        asked += step.contains("screenshot") ? 1 : 0;
    EXPECT_EQ(shots.size(), asked);
    // The layout is checked on every screen photographed.
    EXPECT_EQ(layoutChecks, asked);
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

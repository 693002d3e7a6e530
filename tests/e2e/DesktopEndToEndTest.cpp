// A desktop player's habits through the built program: keys for the hub's tabs, the field and
// the super power, the wheel over the ranking, and (in a real window under a virtual display)
// full screen and the window remembered between starts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "server/game/GameServer.h"
#include "tests/support/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using hero::test::Session;

// Frames let pass after a headless step that sends a request, so its answer is in before the next
// step. The windowed scripts don't use it: there the frames keep to real time, so they wait for a
// node or a scene instead.
constexpr int NET = 20000;
constexpr int FPS = 60;
// The same id goes into the server's developer accounts and onto the client's command line in both
// runners. The two must match for the login to land on the account nicknamed 용사.
const char* const DEVICE = "desktop-e2e-device";

// One step without a trailing comma, so the caller puts ", " between steps: Frames(10) gives
// {"wait_frames": 10}.
std::string Frames(int n) { return R"({"wait_frames": )" + std::to_string(n) + "}"; }
// The name is pasted into the JSON unescaped, so it must not hold a quote or a backslash.
std::string Key(const std::string& name) { return R"({"key": ")" + name + R"("})"; }

// The texts a read_node step printed, in order of the steps.
std::vector<std::vector<std::string>> Reads(const Session& run) {
    std::vector<std::vector<std::string>> out;
    for (const Json& e : run.Of("node_text"))
        out.push_back(e.value("texts", std::vector<std::string>{}));
    return out;
}

// The server runs inside the test process and the client as a program of its own, reaching it over
// loopback. Runs started by one test share the server and the client's data folder, so a later run
// sees what an earlier one left behind.
class DesktopEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        hero = std::string(HERO_BINARY_DIR) + "/hero";
        // A skip here also skips the test body, but gtest still calls TearDown: Stop then meets a
        // server that was not started, and root is an empty path.
        if (!fs::exists(hero))
            GTEST_SKIP() << "the hero program is not built";
        root = hero::test::FreshTestFolder("hero_desktop_e2e");
        options.dataDir = (root / "server").string();
        options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
        // The server's seed is fixed here and the client's on its command line, so that chance
        // does not vary from run to run.
        options.randomSeed = 3;
        options.devRequests = true;
        options.devAccounts = {{DEVICE, "용사"}};
        // The wheel tests need these rows: they expect a certain name at the top and enough
        // players to scroll through.
        options.seedRanking = true;
        std::string error;
        ASSERT_TRUE(server.Start(options, &error)) << error;
    }
    void TearDown() override {
        // The server stops first because its data folder lies under root, which is deleted next.
        server.Stop();
        // After a failure the folder stays, with the scripts, the client's data and any
        // screenshots to look into.
        if (!::testing::Test::HasFailure())
            fs::remove_all(root);
    }
    // SetUp names no port in the options, so the running server is asked for the one it has.
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(server.Port()); }
    // Joins the login and the test's steps into one JSON array. The steps must not be empty or end
    // in a comma. The counter gives each run its own file, script1.json and then script2.json.
    std::string WriteScript(const std::string& login, const std::string& steps) {
        std::string file = (root / ("script" + std::to_string(++runs) + ".json")).string();
        // The stream is a temporary, closed at the end of this statement, so the script is fully
        // written before the program opens it.
        std::ofstream(file) << "[" << login << ", " << steps << "]";
        return file;
    }
    Session Play(const std::string& steps) {
        hero::test::HeadlessRun run;
        run.program = hero;
        run.args = {"--headless", "--script", WriteScript(LoginSteps(), steps), "--data-dir", (root / "client").string(),
                    "--game-url", Url(), "--signin-outcome", "fail", "--device-id", DEVICE, "--seed", "5", "--mute",
                    "--log-level", "warn"};
        run.printWidth = 400;
        return hero::test::RunHeadless(run);
    }
    // The device's developer account, through the guest offer (the platform sign-in told to fail).
    static std::string LoginSteps() {
        // The login ends with a snapshot of its own. It comes first in the run's list, so a test's
        // own snapshots start at index 1.
        return Frames(NET) + R"(, {"wait_seconds": 4}, {"tap_node": "TitleBase"}, )" + Frames(NET) +
               R"(, {"tap_node": "PopupOkButton"}, )" + Frames(NET) + R"(, {"wait_seconds": 3}, {"snapshot": true})";
    }

    std::string hero;
    fs::path root;
    heroserver::GameServerOptions options;
    heroserver::GameServer server;
    int runs = 0;
};

TEST_F(DesktopEndToEnd, NumberKeysSwitchTheTabsAsTheirButtonsDo) {
    // Each piece ends in a comma, so the script below closes with Frames(1). The key for the
    // mailbox gets NET frames instead of 10 because that tab sends a request.
    auto keyThenSnap = [](const std::string& k, int wait) {
        return Key(k) + ", " + Frames(wait) + R"(, {"wait_frames": 5}, {"snapshot": true}, )";
    };
    Session run = Play(keyThenSnap("2", 10) + keyThenSnap("4", 10) + keyThenSnap("5", NET) + keyThenSnap("1", 10) +
                       keyThenSnap("3", 10) +
                       // Training hides the tab bar, so its keys are out of reach as its buttons are.
                       keyThenSnap("1", 10) + R"({"back": true}, {"wait_frames": 30}, {"snapshot": true}, )" +
                       // The quit question covers the tabs: a number key does nothing under it.
                       R"({"back": true}, {"wait_frames": 5}, )" + keyThenSnap("2", 10) + Frames(1));
    ASSERT_EQ(run.status, 0);
    auto snaps = run.Snapshots();
    // One snapshot from the login, seven from the keys and one after the first back press.
    ASSERT_EQ(snaps.size(), 9u);
    EXPECT_EQ(snaps[0].value("scene", ""), "MainScene");
    EXPECT_TRUE(Session::HasLabel(snaps[0], "전투 시작"));
    EXPECT_FALSE(Session::HasLabel(snaps[1], "전투 시작")) << "2: the inventory";
    EXPECT_TRUE(Session::HasLabel(snaps[1], "장착") || Session::HasLabel(snaps[1], "해제")) << snaps[1].dump();
    EXPECT_TRUE(Session::HasLabel(snaps[2], "지금 갱신")) << "4: the shop " << snaps[2].dump();
    // Counted over the whole run, so the later tab changes must not ask for the mail again.
    EXPECT_EQ(run.Requests("protocolMemberMailListR"), 1) << "5: the mailbox asks for the mail";
    EXPECT_FALSE(Session::HasLabel(snaps[3], "지금 갱신"));
    EXPECT_TRUE(Session::HasLabel(snaps[4], "전투 시작")) << "1: back on the main tab";
    // 용사 is the nickname SetUp gave the account, so its absence shows that the frame around the
    // tabs is gone.
    EXPECT_FALSE(Session::HasLabel(snaps[5], "용사")) << "3: training hides the frame";
    EXPECT_TRUE(Session::HasLabel(snaps[5], "나가기"));
    EXPECT_TRUE(Session::HasLabel(snaps[6], "나가기")) << "1 in training: still training";
    EXPECT_TRUE(Session::HasLabel(snaps[7], "전투 시작")) << "the back key left training";
    EXPECT_EQ(Session::OpenPopup(snaps[8]), "진짜 갈려고??");
    EXPECT_TRUE(Session::HasLabel(snaps[8], "전투 시작")) << "the key did not reach the tab under the popup";
    EXPECT_EQ(run.Missed(), 0);
}

TEST_F(DesktopEndToEnd, TheWheelScrollsTheRankingWithTheDragsClamping) {
    // The ranking list sits in the middle of the screen.
    const std::string read = R"({"read_node": "RankListRoot"})";
    // A negative wheel value scrolls down. The 500 notches go far beyond either end to reach the
    // clamping. The last wheel step starts from the top and turns downward, since an upward turn
    // there would change nothing even inside the list.
    Session run = Play(R"({"tap_node": "BtnRank"}, )" + Frames(NET) + ", " + Frames(5) + ", " + read +
                       R"(, {"wheel": [360, 640, -3]}, {"wait_frames": 3}, )" + read +
                       R"(, {"wheel": [360, 640, 1]}, {"wait_frames": 3}, )" + read +
                       R"(, {"wheel": [360, 640, -500]}, {"wait_frames": 3}, )" + read +
                       R"(, {"wheel": [360, 640, 500]}, {"wait_frames": 3}, )" + read +
                       // Outside the list the wheel moves nothing.
                       R"(, {"wheel": [360, 100, -3]}, {"wait_frames": 3}, )" + read);
    ASSERT_EQ(run.status, 0);
    auto reads = Reads(run);
    ASSERT_EQ(reads.size(), 6u);
    // Each row reads its player's name first: where a read starts tells how far the list is scrolled.
    const std::vector<std::string>& top = reads[0];
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top[0], "불꽃주먹") << "the first of the seeded ranking";
    // Finds where a read's first name stood in the first read. The result is an index into all the
    // texts, not a row number, but it grows with the row: if the top reads A, 10, B, 9, a read
    // starting with B gives 2. It is -1 for an empty read or a name that was not on the first
    // screen.
    auto rowOf = [&](const std::vector<std::string>& texts) {
        if (texts.empty())
            return -1;
        auto it = std::find(top.begin(), top.end(), texts[0]);
        return it == top.end() ? -1 : static_cast<int>(it - top.begin());
    };
    const int threeDown = rowOf(reads[1]), twoDown = rowOf(reads[2]);
    EXPECT_GT(threeDown, 0) << "three notches down start on a row further on: " << ::testing::PrintToString(reads[1]);
    // Above 0 rules out both the unscrolled list (0) and a name that was not found (-1).
    EXPECT_GT(twoDown, 0) << ::testing::PrintToString(reads[2]);
    EXPECT_LT(twoDown, threeDown) << "one notch up comes back a row";
    EXPECT_EQ(rowOf(reads[3]), -1) << "far down shows the end of the list, past the first screen";
    // An empty read would also give -1 above, so this check is what makes that result mean a
    // scrolled list.
    EXPECT_FALSE(reads[3].empty());
    EXPECT_EQ(reads[4], top) << "and far up the top again";
    EXPECT_EQ(reads[5], top) << "the wheel outside the list moves nothing";
}

TEST_F(DesktopEndToEnd, SpaceAttacksInTrainingAndInTheBossFight) {
    // Training: wind-up and strike alternate on Space as on clicks, until a bout is paid.
    Session training = Play(Key("3") + ", " + Frames(30) + R"(, {"repeat": {"times": 60, "steps": [)" + Key("Space") +
                            ", " + Frames(22) + "]}}, " + Frames(NET));
    ASSERT_EQ(training.status, 0);
    // At least one, because how many bouts 60 presses fill is not what is tested.
    EXPECT_GE(training.Requests("protocolTrainingFinish"), 1) << "a bout played with Space alone";

    // The boss: Space alone fights it down (S, pressed along, goes off only with a full gauge,
    // which the boss tests check; pressed early it changes nothing).
    Session boss = Play(R"({"tap_node": "BtnBoss"}, {"wait_frames": 5}, {"tap_text": "도전"}, )" + Frames(FPS) +
                        R"(, {"repeat": {"times": 300, "until_text": "보스 처치!", "steps": [)" + Key("Space") + ", " +
                        Key("S") + "]}}, " + Frames(7 * FPS) + R"(, {"snapshot": true})");
    ASSERT_EQ(boss.status, 0);
    // Exactly one start: the boss fell in a single fight, not on a second try.
    EXPECT_EQ(boss.Requests("protocolMemberBossStartU"), 1);
    auto snaps = boss.Snapshots();
    // Must stop the test here, as back() on an empty list is undefined.
    ASSERT_FALSE(snaps.empty());
    EXPECT_TRUE(Session::HasLabel(snaps.back(), "보스 처치!")) << snaps.back().dump();
    EXPECT_EQ(boss.Missed(), 0);
    EXPECT_EQ(boss.Of("wait_timeout").size(), 0u);
}

// ---------------------------------------------------------------- in a window

bool HaveProgram(const char* name) {
    // The shell's own lookup, with status 0 when the program is found. The name reaches the shell
    // unquoted, so pass plain literals.
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// Wraps a string in single quotes, where the shell expands nothing. A quote inside closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Stays 0 by 0 when the image can't be loaded, which fails a comparison with the screen's 800 by
// 1400.
struct PngSize {
    int w = 0, h = 0;
};
PngSize SizeOf(const std::string& file) {
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s)
        return {};
    PngSize out{s->w, s->h};
    SDL_FreeSurface(s);
    return out;
}

// Uses the same server and account, but runs the client through a shell under xvfb-run and gathers
// its events here.
class DesktopWindowEndToEnd : public DesktopEndToEnd {
protected:
    void SetUp() override {
        // Checked before the base SetUp, so no server is started for a test that will be skipped.
        if (!HaveProgram("xvfb-run"))
            GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
        DesktopEndToEnd::SetUp();
    }
    // The script in the game window on a virtual 800x1400 screen; the events as the headless
    // runner prints them.
    // The window keeps to real time: the login waits for what it needs rather than a count of frames.
    static std::string WindowLoginSteps() {
        return R"({"wait_node": "TitleBase"}, {"wait_seconds": 4}, {"tap_node": "TitleBase"},
            {"wait_node": "PopupOkButton"}, {"tap_node": "PopupOkButton"}, {"wait_scene": "MainScene"},
            {"wait_seconds": 3}, {"snapshot": true})";
    }
    Session PlayInWindow(const std::string& steps) {
        const std::string script = WriteScript(WindowLoginSteps(), steps);
        // WriteScript has already raised the counter, so these names carry the script's number:
        // script1.json goes with window1.jsonl and window1.err. Writing the script must stay
        // first.
        const std::string out = (root / ("window" + std::to_string(runs) + ".jsonl")).string();
        const std::string err = (root / ("window" + std::to_string(runs) + ".err")).string();
        // The run starts inside root, so files written to a relative path land in the test's
        // folder. The -a switch lets xvfb-run pick a free display number, and the dummy driver
        // spares the need for a sound device.
        const std::string cmd = "cd " + Quote(root.string()) + " && SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 800x1400x24' " +
                                Quote(hero) + " --script " + Quote(script) + " --data-dir " +
                                Quote((root / "client").string()) + " --game-url " + Quote(Url()) +
                                " --signin-outcome fail --device-id " +
                                DEVICE + " --seed 5 --mute --log-level info >" + Quote(out) + " 2>" + Quote(err);
        Session s;
        const int status = std::system(cmd.c_str());
        // -1 stands for a shell that did not exit normally, such as one ended by a signal.
        s.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);) {
            // Parsing without exceptions turns a line that is not JSON into a discarded value. It
            // is no object, so the line is skipped.
            Json j = Json::parse(line, nullptr, false);
            if (j.is_object())
                s.events.push_back(j);
        }
        // This failure does not end the test. The session is still returned, and the caller's
        // ASSERT on the status stops it, with the program's stderr already in the report.
        if (s.status != 0) {
            std::ifstream e(err);
            std::ostringstream text;
            text << e.rdbuf();
            ADD_FAILURE() << "the window run failed (" << s.status << "): " << text.str();
        }
        return s;
    }
    std::string Shot(const std::string& name) { return (root / name).string(); }
    // Reads the file afresh on each call. A missing file gives an empty string, in which the
    // searches below find nothing and so fail.
    std::string WindowState() const {
        std::ifstream in(root / "client" / "window.txt");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(DesktopWindowEndToEnd, WheelScrollsAndF11TogglesFullScreenWhichTheNextStartRemembers) {
    const std::string read = R"({"read_node": "RankListRoot"})";
    // Three toggles, on, off and on again, so the program ends in full screen for the second start
    // to find. The ranking is closed with the back key before the first screenshot.
    Session run = PlayInWindow(
        R"({"tap_node": "BtnRank"}, {"wait_node": "RankListRoot"}, {"wait_frames": 10}, )" + read +
        R"(, {"wheel": [360, 640, -3]}, {"wait_frames": 5}, )" + read + R"(, {"back": true}, {"wait_frames": 10}, )" +
        R"({"screenshot": ")" + Shot("windowed.png") + R"("}, )" + Key("F11") + ", " + Frames(30) +
        R"(, {"screenshot": ")" + Shot("fullscreen.png") + R"("}, )" + Key("Alt+Return") + ", " + Frames(30) +
        R"(, {"screenshot": ")" + Shot("back.png") + R"("}, )" + Key("F11") + ", " + Frames(30));
    ASSERT_EQ(run.status, 0);
    auto reads = Reads(run);
    ASSERT_EQ(reads.size(), 2u);
    ASSERT_FALSE(reads[0].empty());
    ASSERT_FALSE(reads[1].empty());
    EXPECT_EQ(reads[0][0], "불꽃주먹");
    // The new first name must be on the first read but not at its start: at the start nothing
    // scrolled, and at the end it was not found.
    const auto scrolledTo = std::find(reads[0].begin(), reads[0].end(), reads[1][0]);
    EXPECT_TRUE(scrolledTo != reads[0].end() && scrolledTo != reads[0].begin())
        << "the wheel went through the window's own events: " << ::testing::PrintToString(reads[1]);

    std::vector<bool> toggles;
    for (const Json& e : run.Of("window"))
        toggles.push_back(e.value("fullscreen", false));
    // The whole list is compared, so a further window event, say one at the start, would fail it
    // too.
    EXPECT_EQ(toggles, (std::vector<bool>{true, false, true})) << "F11, Alt+Enter, F11";
    const PngSize windowed = SizeOf(Shot("windowed.png")), full = SizeOf(Shot("fullscreen.png")),
                  back = SizeOf(Shot("back.png"));
    EXPECT_EQ(full.w, 800) << "full screen fills the virtual screen";
    EXPECT_EQ(full.h, 1400);
    EXPECT_LT(windowed.h, 1400);
    EXPECT_EQ(back.w, windowed.w) << "leaving full screen gives the window its size back";
    EXPECT_EQ(back.h, windowed.h);
    EXPECT_NE(WindowState().find("fullscreen=1"), std::string::npos) << WindowState();
    // The width kept while in full screen is that of the window, not the screen's 800. The line
    // break ends the number: without it, width=72 would also be found in width=720.
    EXPECT_NE(WindowState().find("width=" + std::to_string(windowed.w) + "\n"), std::string::npos) << WindowState();

    // The next start opens in full screen, as the window was left.
    Session again = PlayInWindow(R"({"screenshot": ")" + Shot("restart.png") + R"("}, )" + Key("F11") + ", " +
                                 Frames(30));
    ASSERT_EQ(again.status, 0);
    // The screenshot came before any key of the second run, so its size shows how the program
    // opened.
    const PngSize restart = SizeOf(Shot("restart.png"));
    EXPECT_EQ(restart.w, 800);
    EXPECT_EQ(restart.h, 1400);
    // F11 after that screenshot left full screen, and the saved state follows it.
    EXPECT_NE(WindowState().find("fullscreen=0"), std::string::npos) << WindowState();
}

} // namespace

// The game as a player runs it: the `hero` program in its scripted headless mode against a real
// hero-server on loopback. Each run prints one JSON event per line, which the tests read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/game/GameServer.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using hero::test::Session;

// Frames a script gives the network: the headless runner steps frames as fast as it can, so a
// wait for an answer is a generous number of frames rather than seconds.
constexpr int NET = 20000;

class TitleEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        hero = std::string(HERO_BINARY_DIR) + "/hero";
        if (!fs::exists(hero))
            GTEST_SKIP() << "the hero program is not built";
        root = hero::test::FreshTestFolder("hero_e2e");
        options.dataDir = (root / "server").string();
        options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
        options.randomSeed = 3;
    }
    void TearDown() override {
        if (server)
            server->Stop();
        fs::remove_all(root);
    }
    void StartServer() {
        server = std::make_unique<heroserver::GameServer>();
        std::string error;
        ASSERT_TRUE(server->Start(options, &error)) << error;
        options.port = server->Port();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(options.port); }

    // Runs one session; `onEvent` may return true to kill the game at that event.
    Session Play(const std::string& script, const std::function<bool(const Json&)>& onEvent = nullptr,
             const std::vector<std::string>& extra = {}) {
        std::string scriptFile = (root / ("script" + std::to_string(++runs) + ".json")).string();
        std::ofstream(scriptFile) << script;
        hero::test::HeadlessRun run;
        run.program = hero;
        run.args = {"--headless", "--script", scriptFile, "--data-dir", (root / "client").string(),
                    "--game-url", Url(), "--seed", "5", "--log-level", "warn"};
        run.args.insert(run.args.end(), signIn.begin(), signIn.end());
        run.args.insert(run.args.end(), extra.begin(), extra.end());
        run.killWhen = onEvent;
        return hero::test::RunHeadless(run);
    }

    // Title, touch, guest offer accepted.
    static std::string GuestLoginSteps() {
        return R"({"wait_frames": )" + std::to_string(NET) + R"(}, {"wait_seconds": 4}, {"tap_node": "TitleBase"},
            {"wait_frames": )" + std::to_string(NET) + R"(}, {"tap_node": "PopupOkButton"}, {"wait_frames": )" +
               std::to_string(NET) + "}";
    }

    // Plays the tutorial as a player does: presses that read the instructor's lines, taps on
    // the field, and the super power button once it takes touches. A tap on a control that is
    // not shown is only a miss, so the taps can run on past the tutorial into the hub.
    static std::string TutorialSteps(int taps = 900) {
        std::string steps = R"({"wait_seconds": 2.5})";
        for (int i = 0; i < taps; ++i)
            steps += R"(, {"tap_node": "InputArea"}, {"wait_frames": 3}, {"tap_node": "BtnSuperPower"}, {"wait_frames": 3})";
        return steps + R"(, {"wait_frames": )" + std::to_string(NET) + "}";
    }

    // Most walks here take the guest offer, so the platform sign-in fails; empty: the desktop's
    // own account, as a player's start has it.
    std::vector<std::string> signIn = {"--signin-outcome", "fail"};
    std::string hero;
    fs::path root;
    heroserver::GameServerOptions options;
    std::unique_ptr<heroserver::GameServer> server;
    int runs = 0;
};

// `--fast` steps game time as fast as frames go, far ahead of the clock: a slow answer must
// still be waited for, not given up after 30 seconds of game time that took a moment of real time.
TEST_F(TitleEndToEnd, FastRunsWaitForASlowServerInsteadOfTimingOut) {
    options.faults.push_back({"protocolDBR", heroserver::FaultKind::Delay, 200, 1});
    StartServer();
    const auto started = std::chrono::steady_clock::now();
    // Far more than 30 seconds of game time while the answer is held back, however quickly the
    // frames go: up to three million frames, until the title is ready.
    Session run = Play(R"([{"repeat": {"times": 3000, "until_text": "VERSION 1.0.1", "steps": [{"wait_frames": 1000}]}},
                           {"snapshot": true}])",
                       nullptr, {"--fast"});
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.Of("request_failed").empty()) << "the answer was given up on";
    ASSERT_GT(real, 0.2) << "the run ended before the held answer could come; nothing shown";
    EXPECT_TRUE(run.Of("wait_timeout").empty());
    EXPECT_GT(run.Last("snapshot").value("frame", 0), 30 * 60) << "game time did not run past the time-out";
    auto answers = run.Of("answer");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value("protocol", ""), "protocolDBR");
    EXPECT_EQ(answers[0].value("result", 0), 1);
    EXPECT_TRUE(Session::HasLabel(run.Last("snapshot"), "VERSION 1.0.1"));
}

TEST_F(TitleEndToEnd, FreshInstallToTheTutorialThenARestartFromTheCachedTables) {
    StartServer();
    std::string script = "[" + GuestLoginSteps() + R"(,
        {"snapshot": true}, {"tap_node": "InputNickname"}, {"type": "영"}, {"tap_node": "BtnInputNickname"},
        {"wait_frames": 60}, {"snapshot": true},
        {"tap_node": "InputNickname"}, {"type": "웅"}, {"tap_node": "BtnInputNickname"}, {"tap_node": "BtnInputNickname"},
        {"wait_frames": )" + std::to_string(NET) + R"(}, {"snapshot": true}])";
    Session first = Play(script);
    ASSERT_EQ(first.status, 0);
    EXPECT_TRUE(first.SawPopup("로그인에 실패하였습니다.\n게스트 로그인으로 진행하시겠습니까?\n\n!! 게스트 로그인은 데이터가 보존되지 않습니다 !!"));
    auto snaps = first.Of("snapshot");
    ASSERT_EQ(snaps.size(), 3u);
    EXPECT_TRUE(Session::HasLabel(snaps[0], "히어로 이름 정하기"));
    EXPECT_TRUE(Session::HasLabel(snaps[1], "2글자 이상 입력해주세요."));
    EXPECT_EQ(first.Requests("protocolLogin"), 1);
    EXPECT_EQ(first.Requests("protocolMemberDataNicknameGenderU"), 1); // one letter never went out, nor a second tap
    EXPECT_EQ(snaps[2].value("scene", ""), "TutorialScene");
    EXPECT_TRUE(Session::HasLabel(snaps[2], "영웅"));

    // Every table is in its cache file now.
    std::vector<fs::path> caches;
    for (const char* f : {"ConfigDB.dat", "EquipDB.dat", "ShopDB.dat", "BoxDB.dat", "ItemDB.dat"})
        caches.push_back(root / "client" / f);
    std::vector<fs::file_time_type> stamps;
    for (const auto& c : caches) {
        ASSERT_TRUE(fs::exists(c)) << c;
        stamps.push_back(fs::last_write_time(c));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // The next start sends the cached versions: the server answers no table again, so no cache
    // file is rewritten, and the game still has every table.
    Session second = Play("[" + GuestLoginSteps() + R"(, {"snapshot": true}])");
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(second.Requests("protocolDBR"), 1);
    Json s = second.Last("snapshot");
    EXPECT_EQ(s.value("scene", ""), "TutorialScene");
    for (size_t i = 0; i < caches.size(); ++i)
        EXPECT_EQ(fs::last_write_time(caches[i]), stamps[i]) << caches[i];
}

// A player's first start: the desktop signs in as its own account, with no failure and no guest
// warning, and the next start is the same account, straight to the hub.
TEST_F(TitleEndToEnd, ANewPlayerGoesThroughTheTutorialIntoTheHubWithItsRewardAndNextTimeStraightToTheHub) {
    signIn.clear();
    StartServer();
    const std::string touch = R"({"wait_frames": )" + std::to_string(NET) + R"(}, {"wait_seconds": 4},
        {"tap_node": "TitleBase"}, {"wait_frames": )" + std::to_string(NET) + "}";
    std::string script = "[" + touch + R"(, {"snapshot": true}, {"tap_node": "InputNickname"}, {"type": "신입"},
        {"tap_node": "BtnInputNickname"}, {"wait_frames": )" + std::to_string(NET) + R"(}, {"snapshot": true}, )" +
                         TutorialSteps() + R"(, {"snapshot": true}])";
    Session first = Play(script);
    ASSERT_EQ(first.status, 0);
    auto snaps = first.Of("snapshot");
    ASSERT_EQ(snaps.size(), 3u);
    EXPECT_TRUE(Session::HasLabel(snaps[0], "히어로 이름 정하기")) << "a new account names its hero";
    EXPECT_TRUE(snaps[0]["popups"].empty()) << snaps[0].dump();
    for (const Json& p : first.Of("popup"))
        EXPECT_EQ(p.value("text", "").find("로그인에 실패"), std::string::npos) << p.dump();
    snaps.erase(snaps.begin());
    EXPECT_EQ(snaps[0].value("scene", ""), "TutorialScene");
    EXPECT_TRUE(Session::HasLabel(snaps[0], "엘리트 히어로"));
    EXPECT_EQ(snaps[1].value("scene", ""), "MainScene");
    EXPECT_EQ(first.Requests("protocolMemberDataTutorialClearU"), 1);
    // The hub presents the tutorial's reward: the piece it hands out, with the player's totals.
    EXPECT_TRUE(Session::HasLabel(snaps[1], "Lv.1\n훈련 수료 모자"));
    EXPECT_TRUE(Session::HasLabel(snaps[1], "3,000"));

    Session second = Play("[" + touch + R"(, {"wait_seconds": 2}, {"snapshot": true}])");
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(second.Last("snapshot").value("scene", ""), "MainScene");
    EXPECT_EQ(second.Requests("protocolMemberDataTutorialClearU"), 0);
    for (const Json& p : second.Of("popup"))
        EXPECT_NE(p.value("kind", ""), "message") << "the hub opened with a popup: " << p.dump();
    EXPECT_TRUE(second.Last("snapshot")["popups"].empty()) << second.Last("snapshot").dump();
}

TEST_F(TitleEndToEnd, ReturnSubmitsTheNameAndTheBackKeyAsksBeforeQuitting) {
    StartServer();
    const std::string net = std::to_string(NET);
    // Back with nothing open asks; "아니" stays. Then a name submitted with Return.
    std::string script = R"([{"wait_frames": )" + net + R"(}, {"wait_seconds": 4}, {"back": true}, {"snapshot": true},
        {"tap_node": "PopupCloseButton"}, {"tap_node": "TitleBase"}, {"wait_frames": )" + net + R"(},
        {"tap_node": "PopupOkButton"}, {"wait_frames": )" + net + R"(}, {"tap_node": "InputNickname"},
        {"type": "리턴영웅\n"}, {"wait_frames": )" + net + R"(}, {"snapshot": true}])";
    Session named = Play(script);
    ASSERT_EQ(named.status, 0);
    auto snaps = named.Of("snapshot");
    ASSERT_EQ(snaps.size(), 2u);
    ASSERT_FALSE(snaps[0]["popups"].empty());
    EXPECT_EQ(snaps[0]["popups"][0].value("text", ""), "진짜 갈려고??");
    EXPECT_EQ(snaps[1].value("scene", ""), "TutorialScene");
    EXPECT_TRUE(Session::HasLabel(snaps[1], "리턴영웅"));
    EXPECT_EQ(named.Requests("protocolMemberDataNicknameGenderU"), 1);

    // "그래!" ends the game at once: the steps after it never run.
    Session quit = Play(R"([{"wait_frames": )" + net + R"(}, {"wait_seconds": 4}, {"back": true},
        {"tap_text": "그래!"}, {"wait_frames": 30}, {"snapshot": true}])");
    EXPECT_EQ(quit.status, 0);
    EXPECT_TRUE(quit.SawPopup("진짜 갈려고??"));
    EXPECT_TRUE(quit.Of("snapshot").empty());
}

TEST_F(TitleEndToEnd, ServerDownShowsTheRetryMessageAndTheRetryWorksOnceItIsBack) {
    StartServer();
    server->Stop();
    server.reset();
    // The running client keeps the address, so the server comes back on the same port: held
    // refusing meanwhile, or anything else on the machine could take it.
    hero::test::ClosedPort down(options.port);
    ASSERT_EQ(down.Port(), options.port) << "the stopped server's port could not be held";
    const std::string retry = "네트워크 접속 상태를 확인 후 다시 시도해주세요.";
    std::string script = R"([{"wait_frames": )" + std::to_string(NET) + R"(}, {"snapshot": true},
        {"wait_frames": 150000}, {"tap_node": "PopupOkButton"}, {"wait_frames": )" + std::to_string(NET) +
                         R"(}, {"wait_seconds": 4}, {"snapshot": true}])";
    bool started = false;
    Session run = Play(script, [&](const Json& e) {
        // Bring the server back while the player reads the message.
        if (!started && e.value("event", "") == "popup" && e.value("text", "") == retry) {
            started = true;
            down.Release();
            StartServer();
        }
        return false;
    });
    ASSERT_EQ(run.status, 0);
    ASSERT_TRUE(started);
    auto snaps = run.Of("snapshot");
    ASSERT_EQ(snaps.size(), 2u);
    ASSERT_FALSE(snaps[0]["popups"].empty());
    EXPECT_EQ(snaps[0]["popups"][0].value("text", ""), retry);
    EXPECT_EQ(run.Requests("protocolDBR"), 2);
    EXPECT_TRUE(snaps[1]["popups"].empty());
    EXPECT_TRUE(Session::HasLabel(snaps[1], "화면을 터치하여 출동!"));
}

} // namespace

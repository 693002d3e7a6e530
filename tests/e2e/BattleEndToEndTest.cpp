// The multiplayer battle as a player plays it: the built `hero` in its scripted headless mode
// against a real hero-server with its battle server and bot players, from the hub's battle
// button through the fight to the result popup and back, with the reward kept by the server; a
// battle server that goes away mid-fight; one that is not there when the button is pressed.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/battle/BattleServer.h"
#include "server/game/GameServer.h"
#include "server/store/AccountStore.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/HeadlessRun.h"
#include "tests/support/StoredAccount.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using hero::test::Session;

constexpr int NET = 20000;
const std::string DEVICE = "e2e-battle-device";
const char* CONNECT_FAILED = "전투 서버에 연결할 수 없습니다. 잠시 후 다시 시도해주세요.";

class BattleEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        hero = std::string(HERO_BINARY_DIR) + "/hero";
        if (!fs::exists(hero))
            GTEST_SKIP() << "the hero program is not built";
        root = hero::test::FreshTestFolder("hero_e2e_battle");
        options.dataDir = (root / "server").string();
        options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
        options.randomSeed = 31;
        options.devRequests = true;
        options.devAccounts = {{DEVICE, "전투왕"}};
    }
    void Start(bool withBattle) {
        options.battlePort = withBattle ? 0 : -1;
        server = std::make_unique<heroserver::GameServer>();
        std::string error;
        ASSERT_TRUE(server->Start(options, &error)) << error;
        battleAddr = "127.0.0.1:" + std::to_string(withBattle ? server->BattlePort() : noBattle.Port());
    }
    void TearDown() override {
        if (server)
            server->Stop();
        fs::remove_all(root);
    }
    int64_t MemberUid() {
        heroserver::AccountStore store;
        std::string error;
        EXPECT_TRUE(store.Open(options.dataDir, &error)) << error;
        int64_t uid = -1;
        if (auto found = store.FindByAccount(0, DEVICE))
            uid = static_cast<int64_t>(*found);
        store.Close();
        return uid;
    }
    int64_t Gold() {
        const auto a = hero::test::StoredAccount(options.dataDir, DEVICE);
        return a ? a->member.gold : -1;
    }

    // Runs the client on a script; `onEvent` sees each event as it comes.
    Session Play(const std::string& script, std::function<void(const Json&)> onEvent = nullptr) {
        std::string file = (root / "script.json").string();
        std::ofstream(file) << script;
        hero::test::HeadlessRun run;
        run.program = hero;
        run.args = {"--headless", "--script", file, "--data-dir", (root / "client").string(),
                    "--game-url", "http://127.0.0.1:" + std::to_string(server->Port()),
                    "--battle-addr", battleAddr, "--signin-outcome", "fail", "--device-id", DEVICE, "--seed", "5", "--log-level", "warn"};
        run.onEvent = std::move(onEvent);
        return hero::test::RunHeadless(run);
    }
    // Into the hub with the dev account, then the battle button.
    static std::string ToBattle() {
        return "[" + std::string(R"({"wait_frames": )") + std::to_string(NET) +
               R"(}, {"wait_seconds": 4}, {"tap_node": "TitleBase"}, {"wait_frames": )" + std::to_string(NET) +
               R"(}, {"tap_node": "PopupOkButton"}, {"wait_frames": )" + std::to_string(NET) +
               R"(}, {"snapshot": true}, {"tap_node": "BtnStart"})";
    }

    std::string hero;
    fs::path root;
    std::string battleAddr;
    heroserver::GameServerOptions options;
    std::unique_ptr<heroserver::GameServer> server;
    hero::test::ClosedPort noBattle; // where no battle server listens
};

TEST_F(BattleEndToEnd, AFullBattleFromTheHubButtonToTheResultsAndBack) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    const int64_t before = Gold();
    ASSERT_GE(before, 0) << "the dev account was not made";
    // Bots fill the room, READY and START follow; the player taps through the fight, waits for
    // the popup and leaves by its button.
    std::string s = ToBattle() + R"(, {"wait_seconds": 9}, {"snapshot": true})";
    for (int i = 0; i < 120; ++i)
        s += R"(, {"tap_node": "InputArea"}, {"wait_seconds": 0.25})";
    s += R"(, {"wait_seconds": 16}, {"snapshot": true}, {"tap_node": "BtnExit"}, {"wait_frames": )" +
         std::to_string(NET) + R"(}, {"wait_seconds": 2}, {"snapshot": true}])";
    Session run = Play(s);
    ASSERT_EQ(run.status, 0);
    auto snaps = run.Snapshots();
    ASSERT_GE(snaps.size(), 4u);
    EXPECT_EQ(snaps[0].value("scene", ""), "MainScene");
    EXPECT_EQ(snaps[1].value("scene", ""), "BattleScene");
    EXPECT_TRUE(Session::HasLabel(snaps[1], "전투왕")) << "the own seat is named";
    // The result popup: its title and the exit button.
    EXPECT_EQ(snaps[2].value("scene", ""), "BattleScene");
    EXPECT_TRUE(Session::HasLabel(snaps[2], "승리!") || Session::HasLabel(snaps[2], "패배..."));
    EXPECT_TRUE(Session::HasLabel(snaps[2], "나가기"));
    // The exit refreshed the profile once and came home.
    EXPECT_EQ(run.Requests("protocolMemberDataR"), 1);
    EXPECT_EQ(snaps[3].value("scene", ""), "MainScene");
    auto scenes = run.ScenesLoaded();
    ASSERT_GE(scenes.size(), 3u);
    EXPECT_EQ(scenes[scenes.size() - 2], "BattleScene");
    EXPECT_EQ(scenes.back(), "MainScene");
    // Every ranked player wins gold; the server credited it to the account.
    EXPECT_GT(Gold(), before);
}

// The battle server stops answering mid-fight (no heartbeats): the client gives up on it after
// its silence limit and takes the player home.
TEST_F(BattleEndToEnd, ALostConnectionMidFightReturnsToTheHub) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    heroserver::BattleServerOptions bo;
    bo.accounts = server->Accounts();
    bo.randomSeed = 5;
    bo.payouts.goldWin = {500, 400, 300, 200, 100};
    bo.payouts.goldLose = {100, 80, 60, 40, 20};
    bo.payouts.loaded = true;
    heroserver::BattleServer battle;
    std::string error;
    ASSERT_TRUE(battle.Start(0, bo, &error)) << error;
    battleAddr = "127.0.0.1:" + std::to_string(battle.Port());
    const int64_t uid = MemberUid();
    ASSERT_GT(uid, 0);

    // The server falls silent once the fight has started, whenever that is on this machine; the
    // player keeps tapping until the client gives up on it and goes home (its silence limit is
    // 20 s of real time, and frames keep to real time while the connection is open).
    const std::string s = ToBattle() + R"(, {"wait_scene": "BattleScene"}, )" +
                          R"({"repeat": {"times": 240, "until_scene": "MainScene", "steps": [)" +
                          R"({"tap_node": "InputArea"}, {"wait_seconds": 0.25}]}}, {"snapshot": true}])";
    bool silenced = false;
    Session run = Play(s, [&](const Json& e) {
        if (!silenced && e.value("event", "") == "battle" && e.value("call", "") == "start") {
            battle.SetSilent(uid, true);
            silenced = true;
        }
    });
    battle.Stop();
    ASSERT_TRUE(silenced) << "the fight never started, so the server was never silenced";
    EXPECT_TRUE(run.Of("wait_timeout").empty()) << "not home within a minute of the battle server falling silent";
    ASSERT_EQ(run.status, 0);
    auto scenes = run.ScenesLoaded();
    ASSERT_GE(scenes.size(), 3u);
    EXPECT_EQ(scenes[scenes.size() - 2], "BattleScene");
    EXPECT_EQ(scenes.back(), "MainScene");
    auto snaps = run.Snapshots();
    ASSERT_GE(snaps.size(), 2u);
    EXPECT_EQ(snaps.back().value("scene", ""), "MainScene");
}

TEST_F(BattleEndToEnd, NoBattleServerShowsTheUnreachableMessageInTheHub) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    Session run = Play(ToBattle() + R"(, {"wait_seconds": 6}, {"snapshot": true}])");
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(run.SawPopup(CONNECT_FAILED));
    auto snaps = run.Snapshots();
    ASSERT_GE(snaps.size(), 2u);
    EXPECT_EQ(snaps.back().value("scene", ""), "MainScene");
    for (const std::string& scene : run.ScenesLoaded())
        EXPECT_NE(scene, "BattleScene");
}

} // namespace

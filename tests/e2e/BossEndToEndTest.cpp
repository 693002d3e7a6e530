// The boss fight as a player meets it: the built `hero --headless --script` against a real
// hero-server on loopback with an account past the tutorial. From the hub's boss list, the first
// boss is started and beaten by tapping, the doubled reward is claimed after a video and presented
// in the hub, and the server's own store has the boss level raised and the reward paid once; a
// fight left untouched is lost on time and changes nothing. The fight runs on the real clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/game/GameServer.h"
#include "server/store/AccountStore.h"
#include "tests/support/HeadlessRun.h"
#include "tests/support/StoredAccount.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using hero::test::Session;

constexpr int NET = 20000;
const char* const DEVICE = "boss-e2e-device";
// Stage 1 as hero-server rules it: 400 health, gold = health, gems = 1 / 10 + 10.
constexpr int64_t STAGE1_GOLD = 400;
constexpr int64_t STAGE1_CASH = 10;
// Frames of the boss scene last their real 1/60 s each.
constexpr int FPS = 60;

std::string Frames(int n) { return R"({"wait_frames": )" + std::to_string(n) + "}"; }

class BossProgramEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        hero = std::string(HERO_BINARY_DIR) + "/hero";
        if (!fs::exists(hero))
            GTEST_SKIP() << "the hero program is not built";
        root = hero::test::FreshTestFolder("hero_boss_e2e");
        options.dataDir = (root / "server").string();
        options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
        options.randomSeed = 3;
        options.devAccounts = {{DEVICE, "보스킬러"}};
        server.emplace();
        std::string error;
        ASSERT_TRUE(server->Start(options, &error)) << error;
    }
    void TearDown() override {
        if (server)
            server->Stop();
        if (!::testing::Test::HasFailure())
            fs::remove_all(root);
    }

    Session Play(const std::string& steps) {
        const std::string script = (root / ("script" + std::to_string(++runs) + ".json")).string();
        std::ofstream(script) << "[" << LoginSteps() << ", " << steps << "]";
        hero::test::HeadlessRun run;
        run.program = hero;
        run.args = {"--headless", "--script", script, "--data-dir", (root / "client").string(), "--game-url",
                    "http://127.0.0.1:" + std::to_string(server->Port()), "--signin-outcome", "fail", "--device-id", DEVICE,
                    "--seed", "5", "--mute", "--log-level", "warn"};
        run.workDir = root.string();
        run.env = {{"HERO_AD_SECONDS", "1"}};
        run.stderrPath = (root / ("stderr" + std::to_string(runs) + ".txt")).string();
        run.printWidth = 600;
        return hero::test::RunHeadless(run);
    }
    static std::string LoginSteps() {
        return Frames(NET) + R"(, {"wait_seconds": 4}, {"tap_node": "TitleBase"}, )" + Frames(NET) +
               R"(, {"tap_node": "PopupOkButton"}, )" + Frames(NET) + R"(, {"wait_seconds": 3})";
    }
    // The hub's boss list, then the start button of the boss row. That button and the hub's
    // battle button are both named "BtnStart", so the row's is tapped by its text.
    static std::string StartTheBoss() {
        return R"({"tap_node": "BtnBoss"}, {"wait_frames": 5}, {"snapshot": true}, {"tap_text": "도전"}, )" +
               Frames(FPS) + R"(, {"snapshot": true})";
    }
    // A screenshot into HERO_SCREENSHOT_DIR when that is set (docs/screenshots come from there),
    // else into the test's folder.
    std::string Screenshot(const std::string& name) const {
        const char* dir = std::getenv("HERO_SCREENSHOT_DIR");
        return R"({"screenshot": ")" + (((dir && *dir) ? fs::path(dir) : root) / name).string() + R"("})";
    }

    std::optional<heroserver::Account> Stored() { return hero::test::StoredAccount(options.dataDir, DEVICE); }

    std::string hero;
    fs::path root;
    heroserver::GameServerOptions options;
    std::optional<heroserver::GameServer> server;
    int runs = 0;
};

// The tap on `target`, as the runner reported it.
Json TapOf(const Session& run, const std::string& target) {
    for (const Json& e : run.Of("tap"))
        if (e.value("target", "") == target)
            return e;
    return Json::object();
}

TEST_F(BossProgramEndToEnd, WinClaimTheDoubledRewardAfterAVideoSeeItInTheHubAndTheLevelRaised) {
    const auto before = Stored();
    ASSERT_TRUE(before.has_value()) << "the developer account was not made";
    ASSERT_EQ(before->member.bossLevel, 1);
    ASSERT_EQ(before->bosses.size(), 1u);

    // Taps as fast as the fight takes them (the input delay is 0.06 s, a tap takes 3 frames),
    // through the stuns, for 18 of the 30 seconds (the boss falls in about 7); taps after its
    // death are ignored.
    std::string steps = StartTheBoss();
    for (int i = 0; i < 18 * FPS / 5; ++i) {
        steps += R"(, {"tap_node": "InputArea"}, {"wait_frames": 2})";
        if (i == 6 * FPS / 5)
            steps += ", " + Screenshot("boss_fight.png") + R"(, {"snapshot": true})";
    }
    // The win panel comes 4.5 s after the death and its claim buttons 2 s later.
    steps += ", " + Frames(7 * FPS) + R"(, {"snapshot": true}, {"tap_node": "BtnGetRewardAD"}, )" + Frames(5 * FPS) +
             // The hub presents the reward: the box opens, a press skips the flight.
             R"(, {"wait_seconds": 1.2}, {"tap": [360, 300]}, {"wait_frames": 5}, )" +
             Screenshot("boss_reward_in_hub.png") + R"(, {"snapshot": true}, {"tap_node": "BtnExit"}, {"wait_frames": 10},
             {"snapshot": true})";
    Session run = Play(steps);
    ASSERT_EQ(run.status, 0);
    auto snaps = run.Snapshots();
    ASSERT_EQ(snaps.size(), 6u);

    // The boss list shows stage 1 with its rewards; the row's button, not the battle button, took the tap.
    EXPECT_TRUE(Session::HasLabel(snaps[0], "STAGE 1"));
    EXPECT_EQ(TapOf(run, "도전").value("hit", ""), "BtnStart");
    EXPECT_EQ(run.Requests("protocolMemberBossStartU"), 1);
    EXPECT_EQ(run.Count("scene_loaded", "scene", "BattleScene"), 0) << "the battle button was not pressed";
    EXPECT_EQ(snaps[1].value("scene", ""), "BossScene");
    EXPECT_TRUE(Session::HasLabel(snaps[1], "훈련소 교관 로봇"));
    EXPECT_TRUE(Session::HasLabel(snaps[1], "보스킬러")) << "the hero's seat is named";

    // Mid-fight: the clock runs down from 30.00 and the bar has lost health.
    EXPECT_EQ(snaps[2].value("scene", ""), "BossScene");
    EXPECT_FALSE(Session::HasLabel(snaps[2], "400/400"));
    EXPECT_FALSE(Session::HasLabel(snaps[2], "30.00"));

    // The win panel with the stage's rewards and both claims.
    for (const std::string& label : {std::string("보스 처치!"), std::to_string(STAGE1_GOLD), std::to_string(STAGE1_CASH),
                                    std::string("보상 받기"), std::string("광고 보고 2배")})
        EXPECT_TRUE(Session::HasLabel(snaps[3], label)) << label;
    EXPECT_FALSE(Session::HasLabel(snaps[3], "시간 초과..."));

    // The video, then the doubled claim, and the hub's box reward presentation of the doubled sums.
    EXPECT_EQ(run.Requests("protocolMemberBossClearUMulti"), 1);
    EXPECT_EQ(run.Requests("protocolMemberBossClearU"), 0);
    EXPECT_EQ(run.Answers("protocolMemberBossClearUMulti", 1), 1);
    EXPECT_EQ(snaps[4].value("scene", ""), "MainScene");
    for (const std::string& label : {std::string("상자 열기"), std::string("800"), std::to_string(2 * STAGE1_CASH),
                                    std::string("확인")})
        EXPECT_TRUE(Session::HasLabel(snaps[4], label)) << label;
    // Closed by the presentation's exit button, the hub shows the raised level and the paid gold.
    EXPECT_EQ(TapOf(run, "BtnExit").value("hit", ""), "BtnExit");
    EXPECT_FALSE(Session::HasLabel(snaps[5], "상자 열기"));
    EXPECT_TRUE(Session::HasLabel(snaps[5], "Lv2"));
    EXPECT_TRUE(Session::HasLabel(snaps[5], "3,800"));
    for (const Json& s : run.Of("screenshot"))
        EXPECT_TRUE(s.value("ok", false)) << s.dump();

    const auto after = Stored();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->member.bossLevel, 2);
    EXPECT_EQ(after->member.gold, before->member.gold + 2 * STAGE1_GOLD) << "paid doubled, once";
    EXPECT_EQ(after->member.cash, before->member.cash + 2 * STAGE1_CASH);
    ASSERT_EQ(after->bosses.size(), 2u);
    EXPECT_EQ(after->bosses[0].state, 1) << "stage 1 claimed";
    EXPECT_EQ(after->bosses[1].state, 0) << "stage 2 open";

    // A new process keeps what the server kept: stage 1 cleared, stage 2 waiting, nothing paid twice.
    Session again = Play(R"({"snapshot": true}, {"tap_node": "BtnBoss"}, {"wait_frames": 5}, {"snapshot": true})");
    ASSERT_EQ(again.status, 0);
    auto later = again.Snapshots();
    ASSERT_EQ(later.size(), 2u);
    EXPECT_TRUE(Session::HasLabel(later[0], "Lv2"));
    EXPECT_FALSE(Session::HasLabel(later[0], "상자 열기")) << "the reward is presented once";
    EXPECT_TRUE(Session::HasLabel(later[1], "STAGE 2"));
    EXPECT_TRUE(Session::HasLabel(later[1], "완료"));
    const auto last = Stored();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->member.gold, after->member.gold);
    EXPECT_EQ(last->member.bossLevel, 2);
}

TEST_F(BossProgramEndToEnd, LoseOnTimeWithoutATapAndTheAccountIsUnchanged) {
    const auto before = Stored();
    ASSERT_TRUE(before.has_value());
    // The ready second and the 30-second clock with no taps; the final hit, then the fail panel
    // 2.5 s later.
    Session run = Play(StartTheBoss() + ", " + Frames(31 * FPS) + R"(, {"snapshot": true}, )" + Frames(3 * FPS) +
                       R"(, {"snapshot": true}, {"tap_node": "BtnGetReward"}, {"tap_node": "BtnFailExit"}, )" +
                       Frames(NET) + R"(, {"snapshot": true})");
    ASSERT_EQ(run.status, 0);
    auto snaps = run.Snapshots();
    ASSERT_EQ(snaps.size(), 5u);
    EXPECT_EQ(snaps[1].value("scene", ""), "BossScene");
    EXPECT_EQ(snaps[2].value("scene", ""), "BossScene");
    EXPECT_TRUE(Session::HasLabel(snaps[2], "0.00")) << "the clock stops at zero";
    EXPECT_TRUE(Session::HasLabel(snaps[2], "400/400"));
    for (const char* label : {"시간 초과...", "나가기"})
        EXPECT_TRUE(Session::HasLabel(snaps[3], label)) << label;
    EXPECT_FALSE(Session::HasLabel(snaps[3], "보스 처치!"));
    EXPECT_EQ(run.Count("missed", "target", "BtnGetReward"), 1) << "a lost fight offers no claim";
    EXPECT_EQ(snaps[4].value("scene", ""), "MainScene");
    EXPECT_TRUE(Session::HasLabel(snaps[4], "Lv1"));
    EXPECT_FALSE(Session::HasLabel(snaps[4], "상자 열기")) << "nothing to present";
    EXPECT_EQ(run.Requests("protocolMemberBossClearU") + run.Requests("protocolMemberBossClearUMulti"), 0);

    const auto after = Stored();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->member.bossLevel, before->member.bossLevel);
    EXPECT_EQ(after->member.gold, before->member.gold);
    EXPECT_EQ(after->member.cash, before->member.cash);
    ASSERT_EQ(after->bosses.size(), 1u);
    EXPECT_EQ(after->bosses[0].state, 0);
}

} // namespace

// Training as a player plays it: the built `hero` in its scripted headless mode against a real
// hero-server, from the hub's training tab through a full bout and a health reset after a video;
// the account is then read from the server's own store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
// The server's dev account, the client's `--device-id` and the store lookup in Account() all use
// this one id. If they differed, the test would play one account and read back another.
const std::string DEVICE = "e2e-training-device";

class TrainingEndToEnd : public ::testing::Test {
protected:
    // A skip or a failed assertion here still leads to TearDown, so the server may be null there.
    void SetUp() override {
        hero = std::string(HERO_BINARY_DIR) + "/hero";
        if (!fs::exists(hero))
            GTEST_SKIP() << "the hero program is not built";
        root = hero::test::FreshTestFolder("hero_e2e_training");
        options.dataDir = (root / "server").string();
        options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
        options.randomSeed = 21;
        options.devRequests = true;
        // Start must leave this account in the store, because the test reads it before any client
        // has connected.
        options.devAccounts = {{DEVICE, "훈련왕"}};
        server = std::make_unique<heroserver::GameServer>();
        std::string error;
        ASSERT_TRUE(server->Start(options, &error)) << error;
    }
    // The server stops before the folder goes, since its data directory lies inside `root`.
    void TearDown() override {
        if (server)
            server->Stop();
        fs::remove_all(root);
    }

    // The account as the server keeps it.
    Json Account() {
        // Stays a JSON null when the store has no such account, which the test checks before it
        // uses a field.
        Json out;
        if (auto a = hero::test::StoredAccount(options.dataDir, DEVICE)) {
            const auto& m = a->member;
            out = {{"type", m.nextTrainingType},       {"robot", m.nextTrainingRobotType},
                   {"big", m.nextTrainingBigint},      {"frac", m.nextTrainingFloat},
                   {"health", m.trainingHealthCurrent}, {"max", m.trainingHealthMax},
                   {"count", m.trainingCount},         {"attack", m.attackPoint},
                   {"criticalAttack", m.criticalAttackPoint}, {"superPower", m.superPowerPoint},
                   {"defence", m.defencePoint},        {"evasion", m.evasionPoint},
                   {"criticalRate", m.criticalRatePoint}, {"gold", m.gold},
                   {"cash", m.cash},                   {"actionPoint", m.actionPoint}};
        }
        return out;
    }

    // The temporary stream closes at the end of its statement, so the whole script is on disk
    // before the game starts. A second call would overwrite the script but keep the client's data
    // folder.
    Session Play(const std::string& script) {
        std::string file = (root / "script.json").string();
        std::ofstream(file) << script;
        hero::test::HeadlessRun run;
        run.program = hero;
        // The failed sign-in brings up the guest offer, which the script accepts with
        // PopupOkButton.
        run.args = {"--headless", "--script", file, "--data-dir", (root / "client").string(),
                    "--game-url", "http://127.0.0.1:" + std::to_string(server->Port()),
                    "--signin-outcome", "fail", "--device-id", DEVICE, "--seed", "5", "--log-level", "warn"};
        run.env = {{"HERO_AD_SECONDS", "0.5"}};
        return hero::test::RunHeadless(run);
    }

    // Landed hits for a bout of a kind at full health, as the client sums them (single precision).
    static int Hits(int count) {
        // A count of 20 gives steps of 5 and so 20 hits. A step that is not exact in single
        // precision may leave the sum just short of 100 and need one hit more, so the hits are
        // counted by adding up rather than taken from `count`. A negative count would never end
        // the loop.
        float step = (100.f / static_cast<float>(count)) * (100.f / 100.f) * 1.f;
        float p = 0.f;
        int hits = 0;
        while (p < 100.f) {
            p += step;
            ++hits;
        }
        return hits;
    }
    // Looks up the hit count for a training type in config row 33, from the same folder the server
    // gets as `tablesDir`, so the number of taps follows the table when it is edited.
    static int CountFor(int type) {
        std::ifstream in(std::string(HERO_SOURCE_DIR) + "/server/data/configDB.json");
        Json d = Json::parse(in);
        for (const Json& row : d["configDB"])
            if (row["configID"] == 33)
                for (const Json& i : row["configString"]["info"])
                    if (i["type"] == type)
                        return i["count"];
        // Used when no entry matches the type; Hits(20) is 20, which makes 40 taps.
        return 20;
    }

    std::string hero;
    fs::path root;
    heroserver::GameServerOptions options;
    std::unique_ptr<heroserver::GameServer> server;
};

TEST_F(TrainingEndToEnd, AFullBoutFromTheHubTabThenAHealthResetAfterAVideo) {
    // Taken before the game runs, because the bout's type and reward must be known up front and
    // finishing it moves the account on to its next target.
    const Json before = Account();
    ASSERT_FALSE(before.is_null()) << "the dev account was not made";
    const int type = before["type"];
    // Each hit takes two taps, one to wind up and one to strike, so 20 hits need 40 taps.
    const int taps = 2 * Hits(CountFor(type));

    std::string s = "[" + std::string(R"({"wait_frames": )") + std::to_string(NET) +
                    R"(}, {"wait_seconds": 4}, {"tap_node": "TitleBase"}, {"wait_frames": )" + std::to_string(NET) +
                    R"(}, {"tap_node": "PopupOkButton"}, {"wait_frames": )" + std::to_string(NET) +
                    R"(}, {"snapshot": true}, {"tap_node": "BtnStateTraining"}, {"wait_frames": 30}, {"snapshot": true})";
    // Wind-up, strike, and time for the strike to land, as a player taps.
    for (int i = 0; i < taps; ++i)
        s += R"(, {"tap_node": "TrainingInputArea"}, {"wait_frames": 25})";
    // The third snapshot shows the finished bout and the fourth the refilled health. The popup is
    // closed before the back key, so that the key acts on the training tab, and the fifth snapshot
    // shows where it led.
    s += R"(, {"wait_frames": )" + std::to_string(NET) + R"(}, {"wait_seconds": 3}, {"snapshot": true},
        {"tap_node": "BtnTrainingHealthReset"}, {"wait_frames": 5}, {"tap_node": "TrainingHealthBtnReset"},
        {"wait_seconds": 2}, {"wait_frames": )" + std::to_string(NET) + R"(}, {"snapshot": true},
        {"tap_node": "PopupOkButton"}, {"wait_frames": 5}, {"back": true}, {"wait_frames": 30}, {"snapshot": true}])";
    Session run = Play(s);
    ASSERT_EQ(run.status, 0);
    auto snaps = run.Snapshots();
    // The checks below index up to `snaps[4]`, so a shorter run has to stop here.
    ASSERT_GE(snaps.size(), 5u);
    EXPECT_EQ(snaps[0].value("scene", ""), "MainScene") << "the dev account lands in the hub";
    EXPECT_TRUE(Session::HasLabel(snaps[1], "체력 100 / 100"));

    // One bout, one finish request; the next target is live and the health shows the cost.
    EXPECT_EQ(run.Requests("protocolTrainingFinish"), 1);
    // The bout costs 10 of the 100 health; the reset then has something to restore.
    EXPECT_TRUE(Session::HasLabel(snaps[2], "체력 90 / 100"));
    EXPECT_EQ(run.Requests("protocolTrainingHealthReset"), 1);
    EXPECT_TRUE(run.SawPopup("체력이 회복되었습니다!"));
    EXPECT_TRUE(Session::HasLabel(snaps[3], "체력 100 / 100"));
    // The back key left training for the main tab.
    EXPECT_TRUE(Session::HasLabel(snaps[4], "메인"));

    const Json after = Account();
    EXPECT_EQ(after["count"].get<int>(), before["count"].get<int>() + 1);
    EXPECT_FLOAT_EQ(after["health"].get<float>(), after["max"].get<float>()) << "the reset filled the health";
    // Whole-number rewards use G and fractional ones F, both from `before`, as `after` already
    // describes the next bout.
    const int64_t G = before["big"];
    const float F = before["frac"];
    // Type 0 raises all six stats, types 1 to 6 one each. With type 5 only the critical attack
    // grows by G, and the other five must be unchanged; types 7 to 9 leave all six alone.
    const bool all = type == 0;
    EXPECT_EQ(after["attack"].get<int64_t>(), before["attack"].get<int64_t>() + (all || type == 1 ? G : 0));
    EXPECT_EQ(after["criticalAttack"].get<int64_t>(), before["criticalAttack"].get<int64_t>() + (all || type == 5 ? G : 0));
    EXPECT_EQ(after["superPower"].get<int64_t>(), before["superPower"].get<int64_t>() + (all || type == 6 ? G : 0));
    EXPECT_FLOAT_EQ(after["defence"].get<float>(), before["defence"].get<float>() + (all || type == 2 ? F : 0.f));
    EXPECT_FLOAT_EQ(after["evasion"].get<float>(), before["evasion"].get<float>() + (all || type == 3 ? F : 0.f));
    EXPECT_FLOAT_EQ(after["criticalRate"].get<float>(), before["criticalRate"].get<float>() + (all || type == 4 ? F : 0.f));
    EXPECT_EQ(after["cash"].get<int64_t>(), before["cash"].get<int64_t>() + (type == 7 ? G : 0));
    EXPECT_EQ(after["actionPoint"].get<int64_t>(), before["actionPoint"].get<int64_t>() + (type == 9 ? G : 0));
    // Gold has a lower bound instead of an exact total, and is compared only when it is the bout's
    // reward.
    if (type == 8) {
        EXPECT_GE(after["gold"].get<int64_t>(), before["gold"].get<int64_t>() + G);
    }
}

} // namespace

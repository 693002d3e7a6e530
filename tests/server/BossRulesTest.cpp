// hero-server's boss ladder at its top and against stale stages, through the client's requests:
// one level per clear, each reward paid once, nothing past the last stage, kept across a restart.
#include <fstream>

#include <nlohmann/json.hpp>

#include "ServerFixture.h"
#include "state/BossList.h"

namespace heroserver::test {
namespace {

using Net = NetworkManager;

// The sample tables with a two-stage ladder.
class BossRulesTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        const auto tables = root / "tables";
        std::filesystem::copy(TABLES, tables, std::filesystem::copy_options::recursive);
        nlohmann::json rules;
        {
            std::ifstream in(tables / "serverRules.json");
            rules = nlohmann::json::parse(in);
        }
        rules["bossMaxLevel"] = 2;
        std::ofstream(tables / "serverRules.json") << rules.dump(1);
        options.tablesDir = tables.string();
        RestartServer();
        LoginAndName();
    }
    hero::UserDatas& me() { return net().UserData; }
    const hero::BossList::BossMember& current() { return *hero::BossList::Instance().GetCurrentBoss(); }
    void Refused(const std::function<void(Net&, Outcome&)>& send, const std::string& message) {
        Outcome o = Call(send);
        EXPECT_EQ(o.errors, 1) << message;
        EXPECT_EQ(o.message, message);
    }
    void StartAndClear() {
        Ok([](Net& n, Outcome& o) { n.RequestBossStart(HANDLERS); });
        server->AdvanceClock(FIGHT_MS);
        Ok([](Net& n, Outcome& o) { n.RequestBossClear(HANDLERS); });
    }
    // Long enough for any fight: its ready second and the win's ending.
    static constexpr std::int64_t FIGHT_MS = 8000;
};

TEST_F(BossRulesTest, TheLastStageIsPaidOnceAndOpensNothing) {
    const std::int64_t gold = me().gold;
    const std::int64_t first = current().hp;
    StartAndClear();
    ASSERT_EQ(me().bossLevel, 2);
    const std::int64_t second = current().hp;
    StartAndClear();
    EXPECT_EQ(me().bossLevel, 2) << "no stage past the last";
    ASSERT_EQ(hero::BossList::Instance().Bosses.size(), 2u);
    EXPECT_NE(current().state, 0);
    EXPECT_EQ(me().gold, gold + first + second);

    Refused([](Net& n, Outcome& o) { n.RequestBossStart(HANDLERS); }, "이미 보상을 받은 보스입니다.");
    Refused([](Net& n, Outcome& o) { n.RequestBossClearDoubleReward(HANDLERS); }, "이미 보상을 받은 보스입니다.");
    EXPECT_EQ(me().gold, gold + first + second);

    // The store keeps it.
    RestartServer();
    Ok([](Net& n, Outcome& o) { n.Login(Net::ACCOUNT_TYPE_DEVICE, DEVICE, HANDLERS); });
    EXPECT_EQ(me().bossLevel, 2);
    ASSERT_EQ(hero::BossList::Instance().Bosses.size(), 2u);
    EXPECT_NE(current().state, 0);
}

TEST_F(BossRulesTest, AStaleStageIsRefusedAndAStartIsUsedOnce) {
    StartAndClear();
    // A client that still shows the first stage.
    hero::BossList::Instance().Bosses.back().bossLevel = 1;
    Refused([](Net& n, Outcome& o) { n.RequestBossStart(HANDLERS); }, "도전할 수 없는 보스입니다.");
    Refused([](Net& n, Outcome& o) { n.RequestBossClear(HANDLERS); }, "도전할 수 없는 보스입니다.");
    Ok([](Net& n, Outcome& o) { n.RequestUserData(HANDLERS); });

    // One start pays one clear, whichever kind.
    Ok([](Net& n, Outcome& o) { n.RequestBossStart(HANDLERS); });
    Ok([](Net& n, Outcome& o) { n.RequestBossStart(HANDLERS); });
    server->AdvanceClock(FIGHT_MS);
    Ok([](Net& n, Outcome& o) { n.RequestBossClearDoubleReward(HANDLERS); });
    Refused([](Net& n, Outcome& o) { n.RequestBossClear(HANDLERS); }, "이미 보상을 받은 보스입니다.");
}

} // namespace
} // namespace heroserver::test

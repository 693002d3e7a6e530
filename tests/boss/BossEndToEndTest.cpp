// The boss fight as a player meets it, against a real hero-server: started the way the hub's boss
// row starts it (the start request, then "BossScene"), won by tapping, the doubled reward claimed
// after a video and handed to the hub's box reward presentation, the boss level raised in the
// server's own store; and a fight lost on time, which claims nothing.
#include "tests/boss/BossFixture.h"

#include "server/store/AccountStore.h"
#include "tests/support/StoredAccount.h"

namespace hero::test {
namespace {

class BossEndToEnd : public BossFixture {
protected:
    std::optional<heroserver::Account> StoredAccount() {
        StopServer();
        return hero::test::StoredAccount(options.dataDir, DEVICE);
    }
};

TEST_F(BossEndToEnd, WinClaimTheDoubledRewardAfterAVideoAndSeeItInTheHub) {
    ASSERT_EQ(BossList::Instance().Bosses.size(), 1u);
    const BossList::BossMember fought = CurrentBoss();
    const int64_t gold = NetworkManager::Instance().UserData.gold;
    ASSERT_NO_FATAL_FAILURE(StartBossAsTheHubDoes());
    UntilFight();
    EXPECT_EQ(Text("EnemyNameLabel"), MonsterDB::Instance().GetMonster(fought.monsterUID).monsterName);
    EXPECT_EQ(Text("HPLabel"), std::to_string(fought.hp) + "/" + std::to_string(fought.hp));

    // Tapping as fast as the input delay allows; a hit stuns and its taps count for nothing.
    for (int i = 0; i < 30 * 12 && boss->phase() == BossBattle::Phase::Fight; ++i)
        TapField();
    ASSERT_EQ(boss->phase(), BossBattle::Phase::Won) << "the boss still has " << solo->HP;
    RealSeconds(6.6f);
    ASSERT_TRUE(Shown("BtnResultReward"));
    EXPECT_EQ(Text("UILabelRewardGold"), std::to_string(fought.hp));

    Tap("BtnGetRewardAD");
    EXPECT_EQ(PopupText(), PopupManager::WAIT_MESSAGE);
    ASSERT_TRUE(StepUntil([&] { return InHub(); }, 20.f)) << "never back in the hub: " << PopupText();
    Frames(2);
    EXPECT_EQ(Requests("protocolMemberBossClearUMulti"), 1);
    EXPECT_EQ(Requests("protocolMemberBossClearU"), 0);

    // The hub's first frame presents the doubled reward with its box.
    BoxRewardManager* presentation = BoxRewardManager::Instance;
    ASSERT_NE(presentation, nullptr);
    EXPECT_TRUE(presentation->isOnReward());
    EXPECT_EQ(presentation->RewardGold, 2 * fought.hp);
    EXPECT_EQ(presentation->RewardCash, 2 * fought.rewardCash());
    EXPECT_FALSE(BoxRewardManager::RewardInfos.has_value()) << "presented once";
    EXPECT_EQ(Text("MainTxtBossLevel"), "Lv2");
    EXPECT_EQ(NetworkManager::Instance().UserData.gold, gold + 2 * fought.hp);
    ASSERT_EQ(BossList::Instance().Bosses.size(), 2u);
    EXPECT_NE(BossList::Instance().Bosses[0].state, 0);
    EXPECT_EQ(CurrentBoss().bossLevel, 2);
    EXPECT_EQ(Time::timeScale, 1.f);

    auto stored = StoredAccount();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->member.bossLevel, 2);
    EXPECT_EQ(stored->member.gold, gold + 2 * fought.hp);
    ASSERT_EQ(stored->bosses.size(), 2u);
    EXPECT_EQ(stored->bosses[0].state, 1);
}

TEST_F(BossEndToEnd, LoseOnTimeAndLeaveWithoutAClaim) {
    const int64_t gold = NetworkManager::Instance().UserData.gold;
    ASSERT_NO_FATAL_FAILURE(StartBossAsTheHubDoes());
    UntilFight();
    // A few taps, far too few for the boss.
    for (int i = 0; i < 5; ++i)
        TapField();
    RealSeconds(30.f);
    ASSERT_EQ(boss->phase(), BossBattle::Phase::Lost);
    EXPECT_EQ(Text("UILabelTimer"), "0.00");
    RealSeconds(2.6f);
    ASSERT_TRUE(Shown("FailBase"));
    EXPECT_FALSE(Shown("ResultBase"));
    Tap("BtnFailExit");
    Frames(2);
    EXPECT_TRUE(InHub());
    EXPECT_FALSE(BoxRewardManager::RewardInfos.has_value());
    EXPECT_EQ(Requests("protocolMemberBossClearU") + Requests("protocolMemberBossClearUMulti"), 0);
    EXPECT_EQ(Text("MainTxtBossLevel"), "Lv1");

    auto stored = StoredAccount();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->member.bossLevel, 1);
    EXPECT_EQ(stored->member.gold, gold);
    ASSERT_EQ(stored->bosses.size(), 1u);
    EXPECT_EQ(stored->bosses[0].state, 0);
}

} // namespace
} // namespace hero::test

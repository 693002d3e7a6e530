/*
 * Checks the state lists and the player's derived figures against small JSON tables written into
 * the tests. A test loads the tables its figures draw on, then fills a list or the shared user
 * data, and reads the result through the accessors. InitDB and InitList answer with an empty
 * optional on success and with a value when they refuse the input. The lists, tables and clock are
 * shared instances, so a test must load what it relies on. Time-dependent tests measure from the
 * fixture's now, and moving ServerTimeDepth moves the server clock they are compared with.
 */
#include <gtest/gtest.h>

#include "clock/ServerClock.h"
#include "tests/tables/TablesFixture.h"
#include "state/BossList.h"
#include "state/BoxList.h"
#include "state/BuffList.h"
#include "state/EquipList.h"
#include "state/MailList.h"
#include "state/UpgradeList.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"
#include "tables/UpgradeDB.h"

namespace hero::test {

namespace {

// Two pieces with every statistic, and a third the equipment table lacks.
const char* EQUIP_ROWS = R"({"equipDB":[
    {"equipID":101,"equipType":1,"equipAttackPoint":10,"addAttackPointPerLevel":3,"equipDefencePoint":1.5,
     "addDefencePointPerLevel":0.25,"equipEvasionPoint":2,"addEvasionPointPerLevel":0.5,"equipCriticalRatePoint":0.1,
     "addCriticalRatePointPerLevel":0.1,"equipCriticalAttackPoint":7,"addCriticalAttackPointPerLevel":2,
     "equipSuperPowerPoint":100,"addSuperPowerPointPerLevel":-10},
    {"equipID":402,"equipType":4,"equipAttackPoint":5000000000,"addAttackPointPerLevel":1,"equipDefencePoint":3,
     "equipCriticalRatePoint":0.5}],"dataVersion":[]})";

} // namespace

// Level 1 is the bare table value and later levels add level - 1 steps. At level 4 that is three
// steps: attack 10 + 3 x 3 = 19, statistic 5 is 7 + 3 x 2 = 13, and statistic 6 falls to 100 - 3 x
// 10 = 70 because its step is negative.
TEST_F(TablesTest, EquipmentMemberStatisticsGrowPerLevel) {
    ASSERT_EQ(EquipDB::Instance().InitDB(Parse(EQUIP_ROWS)), std::nullopt);
    EquipList::EquipMember fresh(1, 101, 1), grown(1, 101, 4), unknown(1, 999, 3);
    EXPECT_EQ(fresh.GetCurrentStatL(1), 10);
    EXPECT_EQ(fresh.GetCurrentStatF(2), 1.5f);
    EXPECT_EQ(fresh.GetCurrentStatL(6), 100);
    EXPECT_EQ(grown.GetCurrentStatL(1), 19);
    EXPECT_EQ(grown.GetCurrentStatL(5), 13);
    EXPECT_EQ(grown.GetCurrentStatL(6), 70);
    // The same three steps on the float statistics: 1.5 + 0.75, 2 + 1.5 and 0.1 + 0.3. The last
    // has no exact binary form, hence the tolerant comparison.
    EXPECT_FLOAT_EQ(grown.GetCurrentStatF(2), 2.25f);
    EXPECT_FLOAT_EQ(grown.GetCurrentStatF(3), 3.5f);
    EXPECT_FLOAT_EQ(grown.GetCurrentStatF(4), 0.4f);
    EXPECT_EQ(grown.GetCurrentStatL(2), 0); // a float statistic through the integer accessor
    EXPECT_EQ(grown.GetCurrentStatF(1), 0.f);
    // Piece 999 has no table row, so its statistics and its type read 0 instead of failing.
    EXPECT_EQ(unknown.GetCurrentStatL(1), 0);
    EXPECT_EQ(unknown.equipType(), 0);
    EXPECT_EQ(grown.equipType(), 1);
}

TEST_F(TablesTest, ProfileTotalsAddTheWornPieces) {
    ASSERT_EQ(EquipDB::Instance().InitDB(Parse(EQUIP_ROWS)), std::nullopt);
    // Levels 2 and 3 mean one and two steps on top of the table values. Piece 555 is in this
    // answer too, but the equipment table has no row for it.
    ASSERT_EQ(EquipList::Instance().InitList(Parse(R"([{"memberUID":1,"equipID":101,"level":2},
        {"memberUID":1,"equipID":402,"level":3},{"memberUID":1,"equipID":555,"level":9}])")), std::nullopt);
    UserDatas& user = NetworkManager::Instance().UserData;
    user.attackPoint = 1;
    user.defencePoint = 0.5f;
    user.criticalRatePoint = 0.25f;
    user.superPowerPoint = 4;
    // Statistics start from the player's own points; pieces in the collection add nothing until a
    // slot names them.
    EXPECT_EQ(user.GetCurrentStatL(1), 1);
    EXPECT_EQ(user.GetCurrentStatF(4), 0.25f); // nothing worn: the base value
    user.skinID = 101;
    user.hairID = 402;
    user.faceID = 555;  // worn, but not in the collection: adds nothing
    user.headID = -1;
    // Base 1, piece 101 at level 2 with 10 + 3, and piece 402 at level 3 with 5000000000 + 2. The
    // sum is beyond 32 bits, so it must stay in 64-bit integers throughout.
    EXPECT_EQ(user.GetCurrentStatL(1), 1 + 13 + 5000000002LL);
    // Piece 101 gives 1.5 + 0.25. Piece 402 has no defence step in its row, so the missing key
    // counts as 0 and it stays at 3 despite its level.
    EXPECT_FLOAT_EQ(user.GetCurrentStatF(2), 0.5f + 1.75f + 3.f);
    EXPECT_FLOAT_EQ(user.GetCurrentStatF(4), 0.25f + 0.2f + 0.5f);
    // Piece 101 at level 2 gives 100 - 10 = 90; piece 402 has no such statistic and adds nothing.
    EXPECT_EQ(user.GetCurrentStatL(6), 4 + 90);
    // Statistic 2 is a float and 1 an integer, so the wrong accessor reads 0, as does the unknown
    // statistic 7.
    EXPECT_EQ(user.GetCurrentStatL(2), 0);
    EXPECT_EQ(user.GetCurrentStatF(1), 0.f);
    EXPECT_EQ(user.GetCurrentStatL(7), 0);
}

TEST_F(TablesTest, FreeGiftWaitsCountFromTheReserveTimes) {
    // Rows 31 and 32 hold the two waits in milliseconds, one minute and one hour, while the time
    // left comes back in seconds.
    ASSERT_EQ(ConfigDB::Instance().InitDB(Parse(R"({"configDB":[{"configID":31,"configFloat":60000},
        {"configID":32,"configFloat":3600000}],"dataVersion":[]})")), std::nullopt);
    UserDatas& user = NetworkManager::Instance().UserData;
    user.reserveTime1 = now.AddMillis(-10'000);
    user.reserveTime2 = now.AddMillis(-3'600'000);
    // Ten seconds of the minute are gone, so 60 - 10 = 50 are left; the second wait ends exactly
    // now.
    EXPECT_FLOAT_EQ(user.GetLeftReserveTime1(), 50.f);
    EXPECT_FLOAT_EQ(user.GetLeftReserveTime2(), 0.f);
    // Puts the server clock 20 seconds ahead, which takes 20 seconds off both waits. The second
    // goes below zero, as the result is not clamped.
    ServerClock::Instance().ServerTimeDepth = std::chrono::milliseconds(20'000);
    EXPECT_FLOAT_EQ(user.GetLeftReserveTime1(), 30.f);
    EXPECT_LT(user.GetLeftReserveTime2(), 0.f);
}

TEST_F(TablesTest, BonusPowerSumsTheSlotsThatAreOn) {
    int64_t future = now.ToMillis() + 60'000, past = now.ToMillis() - 1;
    std::string slots = "[";
    // Appends one slot record to the array text. The comma is left out for slot 1 alone, so the
    // slots must be added starting with number 1.
    auto slot = [&](int no, int type, int64_t end) {
        slots += (no > 1 ? "," : "") + std::string("{\"buffSlotNo\":") + std::to_string(no) + ",\"buffType\":" +
                 std::to_string(type) + ",\"buffEndTime\":" + std::to_string(end) + "}";
    };
    slot(1, 2, future);
    slot(2, 2, future);
    slot(3, 1, now.ToMillis()); // ends right now: still on
    slot(4, 2, past);
    // An end time of -1 stands for no end at all: it is read as the minimum time, not as the
    // instant one millisecond before the base.
    slot(5, 1, -1);
    slot(6, -3, future);
    slot(7, 4, future);
    slot(8, 8, future);
    slots += "]";
    ASSERT_EQ(BuffList::Instance().InitList(Parse(slots)), std::nullopt);
    BuffList& buffs = BuffList::Instance();
    // The bonus is a sum of float steps, so it is compared within a small tolerance. Expired slot
    // 4 and unset slot 5 must not add to it.
    EXPECT_NEAR(buffs.GetBuffPower(1), 0.35f, 1e-6);
    EXPECT_NEAR(buffs.GetBuffPower(2), 0.15f, 1e-6);
    EXPECT_EQ(buffs.GetBuffPower(3), 0.f);
    EXPECT_EQ(buffs.GetBuffPower(4), 0.f);
    // The records were added in order, so index 2 is slot 3. Its end equals now, which fixes the
    // comparison as inclusive.
    EXPECT_TRUE(buffs.Buffs[2].isOnBuff());
    EXPECT_FALSE(buffs.Buffs[3].isOnBuff());
    EXPECT_FALSE(buffs.Buffs[4].isOnBuff());
    EXPECT_TRUE(buffs.Buffs[4].buffEndTime.IsMin());
}

TEST_F(TablesTest, FirePowerMultipliesBaseAndKind) {
    ASSERT_EQ(ConfigDB::Instance().InitDB(Parse(R"({"configDB":[{"configID":27,"configFloat":1.5},
        {"configID":23,"configFloat":2},{"configID":26,"configFloat":4}],"dataVersion":[]})")), std::nullopt);
    // Kinds outside 1 to 4 give the neutral factor 1, so damage multiplied by it stays unchanged.
    EXPECT_EQ(BuffList::GetFirePower(0), 1.f);
    EXPECT_EQ(BuffList::GetFirePower(5), 1.f);
    // Row 27 is the shared base and rows 23 and 26 belong to kinds 1 and 4: 1.5 x 2 = 3 and 1.5 x
    // 4 = 6.
    EXPECT_EQ(BuffList::GetFirePower(1), 3.f);
    EXPECT_EQ(BuffList::GetFirePower(4), 6.f);
    EXPECT_EQ(BuffList::GetFirePower(2), 0.f); // a multiplier the table lacks reads 0
}

TEST_F(TablesTest, BossLadderAndRewards) {
    BossList& bosses = BossList::Instance();
    // With no bosses loaded the current boss is null, so callers must check before using it.
    EXPECT_EQ(bosses.GetCurrentBoss(), nullptr);
    ASSERT_EQ(bosses.InitList(Parse(R"([{"bossLevel":9,"hp":1000},{"bossLevel":10,"monsterUID":8000000000},
        {"bossLevel":25,"hp":5000000000,"state":1}])")), std::nullopt);
    ASSERT_NE(bosses.GetCurrentBoss(), nullptr);
    EXPECT_EQ(bosses.GetCurrentBoss()->bossLevel, 25);
    EXPECT_EQ(bosses.GetCurrentBoss()->rewardCash(), 12);
    // The gold equals the boss's hp here, and at 5000000000 it needs 64 bits, as does the monster
    // id below.
    EXPECT_EQ(bosses.GetCurrentBoss()->rewardGold(), 5000000000LL);
    EXPECT_EQ(bosses.Bosses[0].rewardCash(), 10);
    EXPECT_EQ(bosses.Bosses[1].monsterUID, 8000000000LL);
    // An empty array is a valid answer: it replaces the bosses held before, unlike a damaged one,
    // which leaves a list as it was.
    ASSERT_EQ(bosses.InitList(Parse("[]")), std::nullopt);
    EXPECT_EQ(bosses.GetCurrentBoss(), nullptr);
}

TEST_F(TablesTest, SlotsAndUpgradesReadTheirRecords) {
    ASSERT_EQ(BoxList::Instance().InitList(Parse(R"([{"slotNo":1,"slotState":2,"boxType":3,"openableTime":1234},
        {"slotNo":2,"slotState":-1}])")), std::nullopt);
    BoxList::BoxMember* slot = BoxList::Instance().GetSlot(1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->openableTime, ServerTime::FromMillis(1234));
    // GetSlot hands out a pointer into the list itself, so the change made through it shows in
    // BoxSlot.
    slot->SetStateComplete();
    EXPECT_EQ(BoxList::Instance().BoxSlot[0].slotState, 4);

    ASSERT_EQ(UpgradeDB::Instance().InitDB(Parse(R"({"upgradeDB":[{"upgradeID":3,"defCost":100,"addPerCost":25}],
        "dataVersion":[]})")), std::nullopt);
    ASSERT_EQ(UpgradeList::Instance().InitList(Parse(R"([{"upgradeID":3,"level":4},{"upgradeID":9,"level":2}])")),
              std::nullopt);
    // The cost is 100 + 25 x 4 = 200, with the level counted in full. Upgrade 9 is held but has no
    // table row and costs 0; upgrade 1 is not held and reads level 0.
    EXPECT_EQ(UpgradeList::Instance().GetUpgrade(3)->GetCost(), 200);
    EXPECT_EQ(UpgradeList::Instance().GetUpgrade(9)->GetCost(), 0);
    EXPECT_EQ(UpgradeList::Instance().GetLevel(1), 0);
}

// An answer whose list is damaged (a null, a number, a nested array where a record belongs, or a
// repeated id) is refused whole; the members held before stay, rather than an all-zero member.
TEST_F(TablesTest, DamagedListAnswerKeepsTheMembersHeldBefore) {
    ASSERT_EQ(EquipList::Instance().InitList(Parse(R"([{"memberUID":1,"equipID":101,"level":2}])")), std::nullopt);
    ASSERT_EQ(MailList::Instance().InitList(Parse(R"([{"mailUID":5}])")), std::nullopt);
    const std::string good = R"({"memberUID":1,"equipID":402,"level":1})";
    // Several cases put a good record for piece 402 before the damage. If records were stored
    // while still being read, 402 would show up in the list or push out 101.
    const std::vector<std::string> damagedEquips = {
        "[null]", "[" + good + ",null]", "[7]", "[[" + good + "]]", "[\"x\"]", "[" + good + "," + good + "]"};
    for (const std::string& damaged : damagedEquips) {
        SCOPED_TRACE(damaged);
        EXPECT_NE(EquipList::Instance().InitList(Parse(damaged)), std::nullopt);
        // Stops before the index below could run past an empty list; the lookup by id is checked
        // as well, since it must still find the old member.
        ASSERT_EQ(EquipList::Instance().Equips.size(), 1u);
        EXPECT_EQ(EquipList::Instance().Equips[0].equipID, 101);
        ASSERT_NE(EquipList::Instance().GetEquip(101), nullptr);
        EXPECT_EQ(EquipList::Instance().GetEquip(101)->level, 2);
    }
    for (const char* damaged : {"[null]", "[{\"mailUID\":6},3]"}) {
        SCOPED_TRACE(damaged);
        EXPECT_NE(MailList::Instance().InitList(Parse(damaged)), std::nullopt);
        EXPECT_EQ(MailList::Instance().Mails.size(), 1u);
    }
}

} // namespace hero::test

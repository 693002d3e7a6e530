/*
 * Checks how the player profile and the quest are filled from JSON and read back, along with the
 * server time type they rely on. SetData on either takes a parsed value; the accessors then derive
 * labels, equipment slots and goods from the stored fields. The fire bonus also depends on the
 * server clock, which is the device clock plus ServerTimeDepth. Profile, quest and clock are
 * shared across the process, so the fixture resets that state around the tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "clock/ServerClock.h"
#include "platform/json/Json.h"
#include "clock/ServerTime.h"
#include "platform/process/ProcessState.h"
#include "protocol/NetworkManager.h"
#include "state/QuestData.h"
#include "state/UserDatas.h"

namespace hero::test {
namespace {

// A parse error is recorded as a failure but does not stop the test; the caller goes on with a
// default value.
JsonValue J(const std::string& text) {
    std::string error;
    auto v = JsonValue::Parse(text, &error);
    EXPECT_TRUE(v) << error;
    return v ? *v : JsonValue();
}

class ProfileTest : public ::testing::Test {
protected:
    // Resetting before as well as after keeps a test independent of what ran earlier in the
    // process, including a replaced local clock.
    void SetUp() override { ProcessState::Reset(); }
    void TearDown() override { ProcessState::Reset(); }
};

TEST_F(ProfileTest, FreshProfileAndQuest) {
    const UserDatas& u = NetworkManager::Instance().UserData;
    // These -1 values mark a profile that has had no data yet. They differ from the 0 that an
    // absent number reads once data is applied.
    EXPECT_EQ(u.memberUID, -1);
    EXPECT_EQ(u.nextTrainingType, -1);
    EXPECT_EQ(u.nextTrainingRewardType, -1);
    EXPECT_TRUE(u.label_level.empty());
    EXPECT_TRUE(u.label_cash.empty());
    EXPECT_TRUE(u.label_gold.empty());
    EXPECT_TRUE(u.label_actionPoint.empty());
    EXPECT_TRUE(u.fireEndTime.IsMin());
    EXPECT_EQ(u.fireType(), 0);
    EXPECT_TRUE(u.isOnTutorial());
    EXPECT_TRUE(NetworkManager::Instance().mQuestData.isEmpty());
}

// Every key is read on every application; absent numbers read 0 and absent times the base
// instant, so a later partial "memberData" clears what it leaves out.
TEST_F(ProfileTest, MemberDataOverwritesEveryField) {
    UserDatas u;
    u.SetData(J(R"({"memberUID":123456789012,"memberGrade":2,"nickname":"용사","level":17,"cash":1000,
        "gold":1234567,"actionPoint":999,"gender":1,"attackPoint":5000000000,"defencePoint":1.5,
        "evasionPoint":2.25,"criticalRatePoint":0.5,"criticalAttackPoint":7,"superPowerPoint":8,
        "skinID":1,"shirtsID":2,"pantsID":3,"hairID":4,"faceID":5,"headID":6,"decoID":7,
        "attendance":3,"attendanceReward":1,"nextTrainingType":4,"nextTrainingRobotType":2,
        "nextTrainingBigint":42,"nextTrainingFloat":0.75,"lastTrainingTime":1000,
        "trainingHealthCurrent":10.5,"trainingHealthMax":20,"reserveTime1":3600000,"reserveTime2":2,
        "reserveTime3":3,"reserveTime4":4,"reserveTime5":5,"bossLevel":9,"fireType":3,
        "fireEndTime":4102444800000})"));
    // This id and the attack points below do not fit 32 bits, so a narrowing read on the way would
    // show here.
    EXPECT_EQ(u.memberUID, 123456789012);
    EXPECT_EQ(u.memberGrade, 2);
    EXPECT_FALSE(u.isOnTutorial());
    EXPECT_EQ(u.nickname, "용사");
    EXPECT_EQ(u.attackPoint, 5000000000);
    EXPECT_FLOAT_EQ(u.evasionPoint, 2.25f);
    // The value comes from the key nextTrainingRobotType; the field and the key have different
    // names.
    EXPECT_EQ(u.nextTrainingRewardType, 2);
    EXPECT_EQ(u.nextTrainingBigint, 42);
    EXPECT_EQ(u.lastTrainingTime.ToMillis(), 1000);
    // 3600000 ms is one hour after the base instant, which is 09:00 on the server calendar, so the
    // time reads 10:00.
    EXPECT_EQ(u.reserveTime1.ToCalendar(), (CalendarTime{1970, 1, 1, 10, 0, 0, 0}));
    EXPECT_EQ(u.bossLevel, 9);
    EXPECT_EQ(u.StoredFireType(), 3);
    EXPECT_EQ(u.fireType(), 3); // ends in 2100
    std::vector<int> slots;
    // Slots 1 to 7 are skin, shirts, pants, hair, face, head and deco in that order. The loop goes
    // one past both ends, where the answer is -1.
    for (int t = 0; t <= 8; ++t)
        slots.push_back(u.GetCurrentEquip(t));
    EXPECT_EQ(slots, (std::vector<int>{-1, 1, 2, 3, 4, 5, 6, 7, -1}));
    // Goods 0 is gold and 1 is cash; kind 3 has no amount here and reads 0.
    EXPECT_EQ(u.GetCurrentGoods(0), 1234567);
    EXPECT_EQ(u.GetCurrentGoods(1), 1000);
    EXPECT_EQ(u.GetCurrentGoods(3), 0);
    // SetData also rebuilds the label texts, so they need no separate refresh after new data.
    EXPECT_EQ(u.label_level, "17");
    EXPECT_EQ(u.label_cash, "1,000");
    EXPECT_EQ(u.label_gold, "1,234,567");
    EXPECT_EQ(u.label_actionPoint, "999");

    // A value of the wrong type is treated like a missing one: the text for gold reads 0 and the
    // number for the nickname reads as an empty string. The label follows the new 0 rather than
    // keeping 1,234,567.
    u.SetData(J(R"({"memberUID":5,"gold":"lots","nickname":7})"));
    EXPECT_EQ(u.memberUID, 5);
    EXPECT_EQ(u.gold, 0);
    EXPECT_EQ(u.label_gold, "0");
    EXPECT_EQ(u.nickname, "");
    EXPECT_EQ(u.StoredFireType(), 0);
    EXPECT_EQ(u.nextTrainingType, 0);
    EXPECT_EQ(u.fireEndTime, ServerTime::Base());
    EXPECT_EQ(u.reserveTime1, NetworkManager::ServerBaseTime);
}

TEST_F(ProfileTest, NumberPattern) {
    struct Row {
        int64_t value;
        const char* text;
    };
    // The minus sign does not count towards the groups of three. INT64_MIN has no positive
    // counterpart in 64 bits, so simply negating the value first would overflow.
    for (Row r : {Row{0, "0"}, Row{7, "7"}, Row{999, "999"}, Row{1000, "1,000"}, Row{1234567, "1,234,567"},
                  Row{-1234, "-1,234"}, Row{INT64_MIN, "-9,223,372,036,854,775,808"}})
        EXPECT_EQ(UserDatas::FormatNumber(r.value), r.text);
}

// The fire bonus reads 0 once its end has passed on the server clock, whatever is stored.
TEST_F(ProfileTest, FireTypeFollowsServerClock) {
    NetworkManager& net = NetworkManager::Instance();
    const ServerTime deviceNow = ServerTime::FromCalendar({2024, 5, 1, 12, 0, 0, 0});
    // The time is captured by value, since the clock keeps the function after this statement. A
    // fixed clock makes the one-second margins below exact.
    ServerClock::Instance().localClock = [deviceNow] { return deviceNow; };
    ServerClock::Instance().ServerTimeDepth = std::chrono::hours(2); // the server is two hours ahead of the device
    UserDatas& u = net.UserData;
    u.SetFireType(2);
    // The server clock reads 14:00:00, so an end at 13:59:59 has passed although it is still ahead
    // of the device's 12:00. The stored type is left as it was.
    u.fireEndTime = deviceNow + std::chrono::hours(2) - std::chrono::seconds(1);
    EXPECT_EQ(u.fireType(), 0);
    EXPECT_EQ(u.StoredFireType(), 2);
    u.fireEndTime = deviceNow + std::chrono::hours(2) + std::chrono::seconds(1);
    EXPECT_EQ(u.fireType(), 2);
}

TEST_F(ProfileTest, ServerTimeCalendar) {
    // The base is the Unix epoch shown nine hours ahead of UTC.
    EXPECT_EQ(ServerTime::Base().ToCalendar(), (CalendarTime{1970, 1, 1, 9, 0, 0, 0}));
    // Times before the base must round down to the earlier second: -1 ms is 8:59:59.999, not
    // 9:00:00 with a negative remainder.
    EXPECT_EQ(ServerTime::FromMillis(-1).ToCalendar(), (CalendarTime{1970, 1, 1, 8, 59, 59, 999}));
    // 1700000000000 ms after the Unix epoch is 2023-11-14 22:13:20 UTC, 2023-11-15 07:13:20 on the server clock.
    EXPECT_EQ(ServerTime::FromMillis(1700000000000).ToString(), "2023-11-15 07:13:20");
    const CalendarTime leap{2024, 2, 29, 23, 59, 59, 500};
    // A leap day with milliseconds must survive the way to an instant and back unchanged.
    EXPECT_EQ(ServerTime::FromCalendar(leap).ToCalendar(), leap);
    EXPECT_EQ(ServerTime::FromCalendar({1970, 1, 1, 9, 0, 0, 0}), ServerTime::Base());
    EXPECT_DOUBLE_EQ(ServerTime::FromMillis(5500).SecondsFrom(ServerTime::FromMillis(1000)), 4.5);
    // The "none" value stays the earliest time under arithmetic.
    EXPECT_TRUE((ServerTime::MinValue() - std::chrono::hours(1)).IsMin());
    // Even the second smallest millisecond count is later, so no ordinary time can be taken for
    // the none value.
    EXPECT_LT(ServerTime::MinValue(), ServerTime::FromMillis(INT64_MIN + 1));
    EXPECT_EQ(ServerTime::MinValue().ToString(), "none");
}

// Records the arguments in the order they arrive. SetClientCharacter accepts this local type, so
// it needs no more from a figure than a matching SetCharacter.
struct Figure {
    std::vector<int> worn;
    void SetCharacter(int skin, int body, int leg, int face, int hair, int hat, int deco) {
        worn = {skin, body, leg, face, hair, hat, deco};
    }
};

TEST_F(ProfileTest, QuestAccessorsAndClient) {
    QuestData q;
    // A plain 0 is not a quest record: it is refused and the quest stays empty.
    EXPECT_FALSE(q.SetData(J("0")));
    EXPECT_TRUE(q.isEmpty());
    ASSERT_TRUE(q.SetData(J(R"({"questID":12,"progress":3,"questProgressMax":10,"questTitle":"T","questDesc":"D",
        "questTalkBoxBefore":"B","questTalkBoxAfter":"A","rewardGold":5000000000,"rewardCash":5,"rewardAP":6,
        "rewardEquipID":1201,"rewardItemID":3,"state":2,
        "script":{"clientInfo":{"clientName":"N","clientType":0,"skinID":1,"shirtsID":2,"pantsID":3,
        "faceID":5,"hairID":4,"headID":6,"decoID":7}}})")));
    EXPECT_FALSE(q.isEmpty());
    EXPECT_EQ(q.QuestID(), 12);
    EXPECT_EQ(q.Progress(), 3);
    EXPECT_EQ(q.ProgressMax(), 10);
    // Joining the four texts checks them in one go; any two swapped would change the order of the
    // letters.
    EXPECT_EQ(q.QuestTitle() + q.QuestDesc() + q.QuestMessageBefore() + q.QuestMessageAfter(), "TDBA");
    EXPECT_EQ(q.RewardMoney(), 5000000000);
    EXPECT_EQ(q.RewardCash(), 5);
    EXPECT_EQ(q.RewardAP(), 6);
    EXPECT_EQ(q.RewardEquipID(), 1201);
    EXPECT_EQ(q.RewardItemID(), 3);
    EXPECT_EQ(q.State(), QuestData::QUEST_STATE_COMPLETED);
    EXPECT_EQ(q.Scripts()["clientInfo"].GetText("clientName"), "N");

    // A random client is dressed slot by slot: face before hair, as the figure takes them.
    Figure f;
    q.SetClientCharacter(f);
    EXPECT_EQ(f.worn, (std::vector<int>{1, 2, 3, 5, 4, 6, 7}));

    // Other clients are shown by portrait and leave the figure alone.
    ASSERT_TRUE(q.SetData(J(R"({"questID":1,"script":{"clientInfo":{"clientType":1,"skinID":9}}})")));
    // A new figure, so an empty list proves that SetCharacter was not called for this client type.
    Figure g;
    q.SetClientCharacter(g);
    EXPECT_TRUE(g.worn.empty());

    // Unlike 0, the number -1 is accepted: it means that there is no quest, and it clears the one
    // held before along with its progress.
    EXPECT_TRUE(q.SetData(J("-1")));
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(q.Progress(), 0);
}

} // namespace
} // namespace hero::test

/*
 * Checks how BattleRoomInfo turns ROOM_IN, USER_IN, USER_OUT and GAMEOVER into the room the client
 * shows. The object is a singleton, so the fixture resets it around each test, and the tests send
 * packets in sequence to see what a later one replaces, keeps or leaves untouched. Players are
 * held both in a list, which keeps the order of arrival, and in a map by id, and the two must
 * agree. A packet that cannot be read must change nothing, even when its first part was readable.
 */
#include <gtest/gtest.h>

#include "LoopbackPeer.h"
#include "battle/BattleRoomInfo.h"

using namespace herotest;
using hero::BattleRoomInfo;

namespace {

struct RoomFixture : ::testing::Test {
    // The comma expression resets first and binds the reference second; the other way round, the
    // reference could be left on the discarded instance.
    RoomFixture() : room((BattleRoomInfo::ResetInstance(), BattleRoomInfo::Instance())) {}
    void TearDown() override { BattleRoomInfo::ResetInstance(); }
    BattleRoomInfo& room;
};

// Ids in list order, so comparing them checks the order of the players as well as who is present.
std::vector<int64_t> Ids(const BattleRoomInfo& r) {
    std::vector<int64_t> ids;
    for (const auto& p : r.Players)
        ids.push_back(p->MemberUID);
    return ids;
}

} // namespace

TEST_F(RoomFixture, RoomInFillsSeatMonsterAndPlayersByteExact) {
    Bytes hangul = S2C::PlayerRecord(21, "김철수", 3, 4);
    // 52 bytes are fixed: 8 for the id, 4 for the name length, 36 of other fields and 4 for the
    // seat. The name length counts UTF-8 bytes, not characters.
    EXPECT_EQ(hangul.size(), 52u + 9u) << "three Hangul syllables are nine bytes";
    ASSERT_TRUE(room.SetRoomIn(S2C::RoomIn(1700000000123, 2, 1004, 5, {hangul, S2C::PlayerRecord(22, "Ann", 4)})));
    EXPECT_EQ(room.MyTrackNo, 2);
    EXPECT_EQ(room.MonsterUID, 1004);
    EXPECT_EQ(room.BGID, 5);
    EXPECT_EQ(room.ReadyEndTime.ToMillis(), 1700000000123);
    ASSERT_EQ(Ids(room), (std::vector<int64_t>{21, 22}));
    const hero::RoomPlayerInfo& p = *room.Players[0];
    // The fields from 11 to 17 all differ, so two that were swapped while decoding would show. The
    // seat, 3, comes last in this constructor although PlayerRecord takes it third.
    EXPECT_EQ(p, hero::RoomPlayerInfo(21, "김철수", 11, 12, 13, 14, 15, 16, 17, 4, 4, 3));
    EXPECT_EQ(room.PlayersMap.at(21).get(), room.Players[0].get()) << "list and map hold the same object";
    EXPECT_EQ(room.PlayersMap.size(), 2u);
}

TEST_F(RoomFixture, RoomInWithNoPlayersStillSetsTheRoom) {
    ASSERT_TRUE(room.SetRoomIn(S2C::RoomIn(10, 1, 1001, 2, {S2C::PlayerRecord(9, "a", 2)})));
    // The second packet replaces the room instead of adding to it: player 9 must be gone from both
    // containers even though no new player takes the place.
    ASSERT_TRUE(room.SetRoomIn(S2C::RoomIn(20, 4, 1002, 3, {})));
    EXPECT_TRUE(room.Players.empty());
    EXPECT_TRUE(room.PlayersMap.empty());
    EXPECT_EQ(room.MyTrackNo, 4);
    EXPECT_EQ(room.MonsterUID, 1002);
    EXPECT_EQ(room.BGID, 3);
    EXPECT_EQ(room.ReadyEndTime.ToMillis(), 20);
}

// A record whose seat is outside 1 to 5 costs only that record; a packet that cannot be read
// (own seat outside 1 to 5, cut inside a record) leaves the old room whole.
TEST_F(RoomFixture, BadSeatSkipsItsRecordAndUnreadableRoomInKeepsTheOldRoom) {
    ASSERT_TRUE(room.SetRoomIn(S2C::RoomIn(10, 1, 1001, 2, {S2C::PlayerRecord(9, "a", 2)})));
    Bytes badSeats = S2C::RoomIn(30, 3, 1005, 1,
                                 {S2C::PlayerRecord(31, "b", 4), S2C::PlayerRecord(32, "잘린", 7),
                                  S2C::PlayerRecord(33, "z", 0), S2C::PlayerRecord(34, "d", 5)});
    EXPECT_TRUE(room.SetRoomIn(badSeats));
    // The record with seat 7 has a six-byte name, so it is 58 bytes long and must still be stepped
    // over in full for the next one to start in the right place.
    EXPECT_EQ(Ids(room), (std::vector<int64_t>{31, 34})) << "the records after a bad one are read in place";
    EXPECT_EQ(room.FindPlayer(34)->NickName, "d");
    EXPECT_EQ(room.FindPlayer(32), nullptr);
    EXPECT_EQ(room.MyTrackNo, 3);
    EXPECT_EQ(room.MonsterUID, 1005);

    struct Case {
        const char* name;
        Bytes packet;
    };
    Bytes cut = S2C::RoomIn(40, 2, 1009, 1, {S2C::PlayerRecord(41, "e", 4), S2C::PlayerRecord(42, "f", 5)});
    // Removes three of the last record's four seat bytes. The first record is still complete, so
    // this shows that nothing is stored until the whole packet has been read.
    cut.resize(cut.size() - 3);
    for (const Case& c : {Case{"own seat 0", S2C::RoomIn(40, 0, 1009, 1, {S2C::PlayerRecord(41, "e", 4)})},
                          Case{"own seat 6", S2C::RoomIn(40, 6, 1009, 1, {})},
                          Case{"cut inside its last record", cut}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(room.SetRoomIn(c.packet));
        EXPECT_EQ(Ids(room), (std::vector<int64_t>{31, 34}));
        EXPECT_EQ(room.MyTrackNo, 3);
        EXPECT_EQ(room.MonsterUID, 1005);
    }
}

TEST_F(RoomFixture, UserInTwiceKeepsTheFirstAndUserOutRemoves) {
    ASSERT_TRUE(room.SetRoomIn(S2C::RoomIn(10, 1, 1001, 2, {})));
    ASSERT_TRUE(room.SetUserIn(S2C::UserIn(S2C::PlayerRecord(5, "first", 2))));
    ASSERT_TRUE(room.SetUserIn(S2C::UserIn(S2C::PlayerRecord(6, "other", 3))));
    // The same id again, with another name and seat: neither may overwrite the first entry or add
    // a second one.
    room.SetUserIn(S2C::UserIn(S2C::PlayerRecord(5, "second", 4)));
    EXPECT_EQ(Ids(room), (std::vector<int64_t>{5, 6}));
    EXPECT_EQ(room.FindPlayer(5)->NickName, "first");
    EXPECT_EQ(room.FindPlayer(5)->TrackNo, 2);

    room.SetUserOut(5);
    // Removing an unknown id must leave the remaining player alone.
    room.SetUserOut(99); // not in the room
    EXPECT_EQ(Ids(room), (std::vector<int64_t>{6}));
    EXPECT_EQ(room.FindPlayer(5), nullptr);
    EXPECT_EQ(room.PlayersMap.size(), 1u);

    // With a single record there is nothing else to keep, so a bad seat fails the call here,
    // whereas ROOM_IN skips the record and succeeds.
    EXPECT_FALSE(room.SetUserIn(S2C::UserIn(S2C::PlayerRecord(7, "bad", 0))));
    EXPECT_EQ(Ids(room), (std::vector<int64_t>{6}));
}

TEST_F(RoomFixture, RoomInWithTheSameMemberTwiceSeatsThemOnce) {
    // The rule that the first entry wins also holds inside one packet: "a" in seat 2 stays and "b"
    // is left out.
    ASSERT_TRUE(room.SetRoomIn(S2C::RoomIn(10, 1, 1001, 2, {S2C::PlayerRecord(5, "a", 2), S2C::PlayerRecord(5, "b", 3)})));
    EXPECT_EQ(Ids(room), (std::vector<int64_t>{5}));
    EXPECT_EQ(room.FindPlayer(5)->NickName, "a");
}

TEST_F(RoomFixture, ResultsSortByRankStably) {
    ASSERT_TRUE(room.SetGameResult(S2C::GameOver(77, {{1, 3, 100, 1, 0, 10, 1},
                                                      {2, 1, 300, 2, 1, 30, 3},
                                                      {3, 2, 200, 0, 1, 20, 0},
                                                      {4, 2, 150, 1, 0, 15, 2}})));
    EXPECT_EQ(room.QuestItemID, 77);
    ASSERT_EQ(room.Results.size(), 4u);
    std::vector<int64_t> order;
    for (const auto& r : room.Results)
        order.push_back(r.MemberUID);
    // The ranks arrive as 3, 1, 2, 2 for members 1 to 4. Members 3 and 4 share rank 2 and keep
    // their order of arrival, which an unstable sort would not promise.
    EXPECT_EQ(order, (std::vector<int64_t>{2, 3, 4, 1}));
    // ResultInfo takes its values in another order than the packet: the gold of 30 moves up to
    // fourth place, and the 0 after it is not among the values given to GameOver.
    EXPECT_EQ(room.Results[0], hero::ResultInfo(2, 1, 300, 30, 0, 2, 1, 3));

    // A new room does not clear the last results; a bad GAMEOVER does not either.
    ASSERT_TRUE(room.SetRoomIn(S2C::RoomIn(10, 1, 1001, 2, {})));
    Bytes bad = S2C::GameOver(5, {{9, 1, 1, 1, 0, 1, 1}});
    // One byte short, so the last record is incomplete. The item id 5 ahead of it could be read,
    // but QuestItemID must stay 77.
    bad.resize(bad.size() - 1);
    EXPECT_FALSE(room.SetGameResult(bad));
    EXPECT_EQ(room.Results.size(), 4u);
    EXPECT_EQ(room.QuestItemID, 77);
}

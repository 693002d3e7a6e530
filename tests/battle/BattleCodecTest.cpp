/*
 * Checks the battle packet format in both directions: client packets against literal bytes, and
 * server packets through BattleStreamDecoder into a RecordingSink that turns them into text lines.
 * A packet is a 4-byte header, a little-endian int16 number and an int16 length that counts the
 * header too, followed by its body. Most stream tests build bytes with the S2C helpers, feed them
 * in pieces and compare the lines, so the result must not depend on where a read ends. The failure
 * tests separate two outcomes: a body that cannot be read costs one packet, while an impossible
 * length ends the stream for good.
 */
#include <gtest/gtest.h>

#include "LoopbackPeer.h"
#include "RecordingSink.h"
#include "battle/BattleProtocol.h"
#include "battle/BattleRoomInfo.h"
#include "battle/BattleStreamDecoder.h"
#include "platform/bytes/ByteStream.h"

using namespace herotest;
using hero::BattleProtocol;
using hero::BattleStreamDecoder;

namespace {

// Takes ints so that literals such as 0xFF and 8 can be mixed without narrowing errors; a value
// outside 0 to 255 would keep just its low byte.
Bytes Hex(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v)
        b.push_back(static_cast<uint8_t>(x));
    return b;
}

// A stretch of a battle as a server sends it: every packet kind the client handles, plus ones
// it ignores, with Hangul text and a Hangul nickname.
Bytes RecordedStream() {
    // The order here and in RECORDED_LINES must stay in step, one line per packet; adding a packet
    // means adding its line at the same place.
    return Concat({
        S2C::Login(),
        S2C::Heartbeat(),
        S2C::RoomIn(1700000000000, 2, 1003, 4,
                    {S2C::PlayerRecord(11, "철수", 1), S2C::PlayerRecord(12, "Bob", 3)}),
        S2C::UserIn(S2C::PlayerRecord(13, "영희야", 5)),
        S2C::Header(BattleProtocol::PACKET_BOTH_PROTOCOL_ECHO, {}),
        S2C::Header(BattleProtocol::PACKET_BOTH_PROTOCOL_PING, Hex({1, 2, 3})),
        S2C::Ready(1700000005000),
        S2C::Start(1700000035000, 90000),
        S2C::AttackReady(11, 1),
        S2C::Attack(11, 1380),
        S2C::SuperPower(12, 5000),
        S2C::MonsterHp(88620),
        S2C::Uid(BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_ATTACK, 12),
        S2C::Uid(BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_ATTACK_MISS, 11),
        S2C::Uid(BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_ATTACK_END, 12),
        S2C::Text(BattleProtocol::PACKET_BOTH_PROTOCOL_MESSAGE, "곧 점검이 있습니다"),
        S2C::Uid(BattleProtocol::PACKET_S2C_PROTOCOL_USER_OUT, 13),
        S2C::Header(BattleProtocol::PACKET_BOTH_PROTOCOL_FIXING, {}),
        S2C::GameOver(501, {{11, 2, 500, 1, 0, 300, 10}, {12, 1, 900, 2, 0, 500, 20}}),
        S2C::Text(BattleProtocol::PACKET_BOTH_PROTOCOL_ERROR, "서버 오류"),
    });
}

// IGNORED lines give the packet number and the whole length: the ping with three body bytes reads
// 7, which is 4 + 3, and the fixing packet with no body reads 4.
const std::vector<std::string> RECORDED_LINES = {
    "LOGIN",
    "HEARTBEAT",
    "ROOM_IN 2 1003 4 철수@1 Bob@3",
    "USER_IN 13 영희야@5",
    "ECHO",
    "IGNORED 1000 7",
    "READY 1700000005000",
    "START 1700000035000 90000",
    "READY_ATTACK 11 5 1",
    "ATTACK 11 5 1380",
    "SUPERPOWER 12 5000",
    "HP 88620",
    "MONSTER_ATTACK 12",
    "MONSTER_ATTACK_MISS 11",
    "MONSTER_ATTACK_END 12",
    "MESSAGE 곧 점검이 있습니다",
    "USER_OUT 13",
    "IGNORED 3000 4",
    "GAMEOVER 501 2 92",
    "ERROR 서버 오류",
};

// Cuts are absolute offsets in ascending order, none beyond the stream; the piece after the last
// cut is fed separately, so an empty list means one single Feed. With cuts {5, 10} the reads are
// bytes 0 to 4, 5 to 9 and the rest.
std::vector<std::string> Decode(const Bytes& stream, const std::vector<size_t>& cuts) {
    RecordingSink sink;
    BattleStreamDecoder d(sink);
    size_t from = 0;
    for (size_t cut : cuts) {
        d.Feed(stream.data() + from, cut - from);
        from = cut;
    }
    d.Feed(stream.data() + from, stream.size() - from);
    // The stream ends on a packet boundary, so leftover bytes would mean a length was miscounted.
    // EXPECT is needed here because ASSERT does not compile in a function that returns a value.
    EXPECT_EQ(d.Buffered(), 0u);
    return sink.lines;
}

} // namespace

TEST(BattlePackets, ClientPacketsByteForByte) {
    struct Case {
        const char* name;
        Bytes built;
        Bytes expected;
    };
    // Eight different byte values, so a swapped or shifted byte in the id shows up in the
    // comparison.
    const int64_t uid = 0x0102030405060708;
    // Lengths include the header: a login is 4 + 8 = 12 (0x0C), an attack 4 + 8 + 8 + 8 = 28
    // (0x1C). Numbers are little-endian, so damage 1380, which is 0x0564, goes out as 64 05 and
    // 5000, which is 0x1388, as 88 13.
    std::vector<Case> cases = {
        {"heartbeat", BattleProtocol::MakeHeartbeat(uid), Hex({0x01, 0x00, 0x0C, 0x00, 8, 7, 6, 5, 4, 3, 2, 1})},
        {"login", BattleProtocol::MakeLogin(uid), Hex({0xE9, 0x03, 0x0C, 0x00, 8, 7, 6, 5, 4, 3, 2, 1})},
        {"attack ready", BattleProtocol::MakeAttackReady(uid, 4),
         Hex({0xEB, 0x03, 0x18, 0x00, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0})},
        {"attack", BattleProtocol::MakeAttack(uid, 1380),
         Hex({0xEC, 0x03, 0x1C, 0x00, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x64, 0x05, 0, 0, 0, 0, 0, 0})},
        {"super power", BattleProtocol::MakeSuperPower(uid, 5000),
         Hex({0xED, 0x03, 0x14, 0x00, 8, 7, 6, 5, 4, 3, 2, 1, 0x88, 0x13, 0, 0, 0, 0, 0, 0})},
        {"negative id", BattleProtocol::MakeLogin(-2),
         Hex({0xE9, 0x03, 0x0C, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.built, c.expected) << c.name;
}

TEST(BattleStream, WholeStreamDecodesInOrder) {
    EXPECT_EQ(Decode(RecordedStream(), {}), RECORDED_LINES);
}

TEST(BattleStream, EverySplitPointGivesTheSameLines) {
    Bytes stream = RecordedStream();
    // Starts at 1 and stops before the size so that both reads hold at least one byte. ASSERT ends
    // the test at the first bad cut instead of repeating the failure for the following ones.
    for (size_t cut = 1; cut < stream.size(); ++cut)
        ASSERT_EQ(Decode(stream, {cut}), RECORDED_LINES) << "split at " << cut;
    // Three reads: every pair of cuts a packet-ish distance apart.
    for (size_t a = 1; a + 5 < stream.size(); a += 3)
        ASSERT_EQ(Decode(stream, {a, a + 5}), RECORDED_LINES) << "cuts at " << a;
}

TEST(BattleStream, OneByteAtATime) {
    Bytes stream = RecordedStream();
    std::vector<size_t> cuts;
    for (size_t i = 1; i < stream.size(); ++i)
        cuts.push_back(i);
    EXPECT_EQ(Decode(stream, cuts), RECORDED_LINES);
}

// An HP packet is 12 bytes, 4 of header and 8 of value, so the pair is 24 bytes. The reads of 15,
// 8 and 1 bytes leave 3, then 11, then 0 bytes waiting.
TEST(BattleStream, PacketWaitsForItsLastByteAndShortRemainderIsNoHeader) {
    RecordingSink sink;
    BattleStreamDecoder d(sink);
    Bytes two = Concat({S2C::MonsterHp(5), S2C::MonsterHp(4)});
    // The first packet and three bytes of the second: one decoded, the rest waits unread.
    d.Feed(two.data(), 12 + 3);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"HP 5"}));
    EXPECT_EQ(d.Buffered(), 3u);
    d.Feed(two.data() + 15, 8);
    // Now 11 of the second packet's 12 bytes are there: the header is readable, but the packet
    // must not be decoded yet.
    EXPECT_EQ(sink.lines.size(), 1u);
    d.Feed(two.data() + 23, 1);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"HP 5", "HP 4"}));
    EXPECT_EQ(d.Buffered(), 0u);
}

TEST(BattleStream, MalformedPacketsAreDroppedWholeAndTheStreamGoesOn) {
    // Changes the length field and the real size together, so the framing still holds and just the
    // body is too short for its layout. The length must not be negative, since it is also used as
    // the new size.
    auto withLength = [](Bytes p, int16_t length) {
        p[2] = static_cast<uint8_t>(length & 0xFF);
        p[3] = static_cast<uint8_t>((length >> 8) & 0xFF);
        p.resize(static_cast<size_t>(length));
        return p;
    };
    // Overwrites a little-endian int32 at an offset counted from the start of the packet, header
    // included. The value is shifted as unsigned, so -1 becomes four FF bytes. The packet's length
    // stays as it was, which makes the patched count or text length disagree with it.
    auto patchInt = [](Bytes p, size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            p[at + static_cast<size_t>(i)] = static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return p;
    };
    Bytes room = S2C::RoomIn(1, 2, 1003, 1, {S2C::PlayerRecord(11, "철수", 1)});
    struct Case {
        const char* name;
        Bytes packet;
    };
    // Offsets follow the layouts. In ROOM_IN the own seat is at 20, the player count at 36 and the
    // first record at 40, so its nickname length is at 48, after the 8-byte id. In USER_IN the
    // record starts at 4, which puts the nickname length at 12 and, with a one-byte name, the seat
    // at 4 + 12 + 1 + 36 = 53.
    std::vector<Case> cases = {
        {"attack shorter than its layout", withLength(S2C::Attack(11, 5), 20)},
        {"start shorter than its layout", withLength(S2C::Start(1, 2), 12)},
        {"user out without its id", withLength(S2C::Uid(2022, 11), 8)},
        {"error text longer than the packet", patchInt(S2C::Text(4000, "abc"), 4, 50)},
        {"message text of negative length", patchInt(S2C::Text(5000, "abc"), 4, -1)},
        {"room with a player count beyond the packet", patchInt(room, 36, 3)},
        {"room with a negative player count", patchInt(room, 36, -1)},
        {"room own seat 0", patchInt(room, 20, 0)},
        {"room own seat 6", patchInt(room, 20, 6)},
        {"room nickname longer than the record", patchInt(room, 48, 40)},
        {"user in seat 0", patchInt(S2C::UserIn(S2C::PlayerRecord(5, "x", 1)), 4 + 12 + 1 + 36, 0)},
        {"user in nickname beyond the packet", patchInt(S2C::UserIn(S2C::PlayerRecord(5, "x", 1)), 12, 100)},
        {"game over count beyond the packet", patchInt(S2C::GameOver(0, {{1, 1, 1, 1, 0, 1, 1}}), 8, 2)},
        {"game over negative count", patchInt(S2C::GameOver(0, {}), 8, -5)},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        BattleStreamDecoder d(sink);
        // The good packet behind the bad one proves that the decoder moved on by the declared
        // length and not by what it managed to read.
        Bytes stream = Concat({S2C::MonsterHp(9), c.packet, S2C::MonsterHp(8)});
        // A dropped packet is no stream failure, so Feed still returns true.
        EXPECT_TRUE(d.Feed(stream)) << c.name;
        ASSERT_EQ(sink.lines.size(), 3u) << c.name;
        EXPECT_EQ(sink.lines[0], "HP 9") << c.name;
        // rfind with position 0 can match at the start alone, so this is a prefix test that leaves
        // the reason after DROPPED open.
        EXPECT_EQ(sink.lines[1].rfind("DROPPED", 0), 0u) << c.name << ": " << sink.lines[1];
        EXPECT_EQ(sink.lines[2], "HP 8") << c.name;
    }
}

// A player record with a seat outside 1 to 5 is left out of the room, not the room itself.
TEST(BattleStream, RoomWithABadPlayerSeatKeepsTheOtherPlayers) {
    // Calls the decoder function directly, because the skipped records are part of its result:
    // seat 6 puts the pair {11, 6} in skipped, and player 12 behind it is still read.
    Bytes room = S2C::RoomIn(1, 2, 1003, 1, {S2C::PlayerRecord(11, "철수", 6), S2C::PlayerRecord(12, "영희", 3)});
    auto d = hero::BattleRoomInfo::DecodeRoomIn(room.data(), room.size());
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->players.size(), 1u);
    EXPECT_EQ(d->players[0].MemberUID, 12);
    EXPECT_EQ(d->players[0].NickName, "영희");
    ASSERT_EQ(d->skipped.size(), 1u);
    EXPECT_EQ(d->skipped[0], (std::pair<int64_t, int>{11, 6}));
}

TEST(BattleStream, LongerBodiesAreAcceptedAndUnknownNumbersSkipped) {
    Bytes longer = S2C::Header(2026, Concat({S2C::MonsterHp(7), Hex({9, 9, 9})}));
    // The body starts with MonsterHp's header bytes, so hp reads as that header; what matters is
    // that the extra bytes neither fail the packet nor leak into the next one.
    RecordingSink sink;
    BattleStreamDecoder d(sink);
    // Negative and unlisted numbers are skipped by their length: -5 with one body byte reports 5,
    // and 31000 without a body reports 4.
    d.Feed(Concat({longer, S2C::Header(-5, Hex({1})), S2C::Header(31000, {}), S2C::MonsterHp(3)}));
    ASSERT_EQ(sink.lines.size(), 4u);
    EXPECT_EQ(sink.lines[0].rfind("HP ", 0), 0u);
    EXPECT_EQ(sink.lines[1], "IGNORED -5 5");
    EXPECT_EQ(sink.lines[2], "IGNORED 31000 4");
    EXPECT_EQ(sink.lines[3], "HP 3");
}

TEST(BattleStream, UnframableLengthStopsTheStream) {
    // 0 and 3 are smaller than the 4-byte header, and the other two are negative; with such a
    // length there is no way to tell where the next packet begins.
    for (int16_t length : {int16_t{0}, int16_t{3}, int16_t{-1}, int16_t{-32768}}) {
        RecordingSink sink;
        BattleStreamDecoder d(sink);
        Bytes bad = Hex({0x1A, 0x07, static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>((length >> 8) & 0xFF)});
        // Split so the bad header arrives while a packet is being completed too.
        Bytes stream = Concat({S2C::MonsterHp(1), bad, S2C::MonsterHp(2)});
        // These 14 bytes are the whole first packet and half of the bad header. The length has not
        // arrived yet, so Feed has no reason to fail until the next read.
        EXPECT_TRUE(d.Feed(stream.data(), 14)) << length;
        EXPECT_FALSE(d.Feed(stream.data() + 14, stream.size() - 14)) << length;
        EXPECT_TRUE(d.Broken());
        EXPECT_EQ(sink.framingErrors, 1);
        EXPECT_EQ(sink.lines.front(), "HP 1");
        EXPECT_EQ(sink.lines.back().rfind("FRAMING", 0), 0u);
        EXPECT_FALSE(d.Feed(S2C::MonsterHp(3))) << "nothing is decoded after the stream broke";
        // Still HP 1 and the FRAMING line: neither the packet behind the bad header nor the one
        // fed later was decoded.
        EXPECT_EQ(sink.lines.size(), 2u);
    }
}

TEST(BattleStream, LargestPacketOverSeveralReads) {
    // 32767 is the largest int16 length; 8 of those bytes are the header and the int32 text
    // length, which leaves 32759 characters.
    std::string text(32767 - 8, 'x');
    Bytes big = S2C::Text(5000, text);
    ASSERT_EQ(big.size(), 32767u);
    RecordingSink sink;
    BattleStreamDecoder d(sink);
    Bytes stream = Concat({big, S2C::MonsterHp(1)});
    // The stream is 32779 bytes, so there are four reads of 8142 and a last one of 211, cut down
    // by min. That last read completes the text and also brings the whole HP packet.
    for (size_t at = 0; at < stream.size(); at += 8142)
        d.Feed(stream.data() + at, std::min<size_t>(8142, stream.size() - at));
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0], "MESSAGE " + text);
    EXPECT_EQ(sink.lines[1], "HP 1");
}

/*
 * Cuts the battle server's byte stream into packets and hands each handled one, decoded, to a
 * sink. Feed first completes a packet left over from earlier chunks, then organizeData walks the
 * rest of the chunk in place, and both pass whole packets to DecodePacket. That finds the rule for
 * the protocol number, checks the minimum length and runs the rule's decode function, which calls
 * the sink. A body that does not fit costs only its own packet, while a header length below 4 sets
 * broken and stops the stream until Clear.
 */
#include "battle/BattleStreamDecoder.h"

#include <array>
#include <cstring>

#include "battle/BattleProtocol.h"

namespace hero {

namespace {

using P = BattleProtocol;

// Little-endian: bytes 2C 01 give 0x012C = 300. A length of 0x8000 or more comes out negative, so
// the framing test against the header size rejects it as well.
int16_t Short(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

// Each decoder reads its fields in one chain and checks the reader once.
using Decode = bool (*)(const uint8_t* packet, size_t size, BattlePacketSink& sink, std::string* why);

// minLength is checked before decode runs, so a decoder with a fixed layout may read without
// asking the reader. One with a text or a counted list must still check, and return false with a
// reason.
struct PacketRule {
    int16_t protocol;
    int16_t minLength; // header included
    Decode decode;
};

// The sink method is a template argument, so each instantiation is a plain function that fits the
// Decode pointer. The rule's minimum of 8 covers the header and the 4-byte text length; the text
// itself can still claim more bytes than the packet has.
template <void (BattlePacketSink::*Call)(const std::string&)>
bool Text(const uint8_t* p, size_t n, BattlePacketSink& s, std::string* why) {
    ByteReader r(p + 4, n - 4);
    std::string text = r.String();
    if (!r.Ok()) {
        *why = "text length does not fit the packet";
        return false;
    }
    (s.*Call)(text);
    return true;
}

// Needs no Ok() check: the rules using it ask for 12 bytes, the header's 4 plus 8 for the value.
template <void (BattlePacketSink::*Call)(int64_t)>
bool OneLong(const uint8_t* p, size_t n, BattlePacketSink& s, std::string*) {
    ByteReader r(p + 4, n - 4);
    (s.*Call)(r.Long());
    return true;
}

// The order of entries does not matter, but each protocol number must lie in 0 to 5000, because
// RuleIndex uses it unchecked as an array index, and must appear once, because a later entry would
// hide an earlier one. minLength follows from the fields read: ROOM_IN without players is 4 + 8 +
// 8 + 4 + 8 + 4 + 4 = 40.
const PacketRule RULES[] = {
    {P::PACKET_BOTH_PROTOCOL_HEARTBEAT, 4,
     [](const uint8_t*, size_t, BattlePacketSink& s, std::string*) { s.OnHeartbeat(); return true; }},
    {P::PACKET_BOTH_PROTOCOL_ECHO, 4,
     [](const uint8_t*, size_t, BattlePacketSink& s, std::string*) { s.OnEcho(); return true; }},
    {P::PACKET_S2C_PROTOCOL_LOGIN, 4,
     [](const uint8_t*, size_t, BattlePacketSink& s, std::string*) { s.OnLoginPrompt(); return true; }},
    {P::PACKET_BOTH_PROTOCOL_ERROR, 8, Text<&BattlePacketSink::OnError>},
    {P::PACKET_BOTH_PROTOCOL_MESSAGE, 8, Text<&BattlePacketSink::OnMessage>},
    {P::PACKET_S2C_PROTOCOL_READY, 12, OneLong<&BattlePacketSink::OnReady>},
    {P::PACKET_S2C_PROTOCOL_START, 20,
     [](const uint8_t* p, size_t n, BattlePacketSink& s, std::string*) {
         // The values are read into locals first because C++ does not fix the order in which call
         // arguments are evaluated; reading inside the call could swap them.
         ByteReader r(p + 4, n - 4);
         int64_t end = r.Long();
         int64_t hp = r.Long();
         s.OnStart(end, hp);
         return true;
     }},
    {P::PACKET_S2C_PROTOCOL_GAMEOVER, 12,
     [](const uint8_t* p, size_t n, BattlePacketSink& s, std::string* why) {
         auto d = BattleRoomInfo::DecodeGameResult(p, n, why);
         if (d)
             s.OnGameOver(p, n, *d);
         return d.has_value();
     }},
    {P::PACKET_S2C_PROTOCOL_ROOM_IN, 40,
     [](const uint8_t* p, size_t n, BattlePacketSink& s, std::string* why) {
         auto d = BattleRoomInfo::DecodeRoomIn(p, n, why);
         if (d)
             s.OnRoomIn(p, n, *d);
         return d.has_value();
     }},
    {P::PACKET_S2C_PROTOCOL_USER_IN, 4 + BattleRoomInfo::PLAYER_RECORD_FIXED_SIZE,
     [](const uint8_t* p, size_t n, BattlePacketSink& s, std::string* why) {
         auto d = BattleRoomInfo::DecodeUserIn(p, n, why);
         if (d)
             s.OnUserIn(p, n, *d);
         return d.has_value();
     }},
    {P::PACKET_S2C_PROTOCOL_USER_OUT, 12, OneLong<&BattlePacketSink::OnUserOut>},
    {P::PACKET_S2C_PROTOCOL_USER_ATTACK_READY, 24,
     [](const uint8_t* p, size_t n, BattlePacketSink& s, std::string*) {
         ByteReader r(p + 4, n - 4);
         int64_t uid = r.Long();
         int64_t time = r.Long();
         int32_t count = r.Int();
         s.OnUserAttackReady(uid, time, count);
         return true;
     }},
    {P::PACKET_S2C_PROTOCOL_USER_ATTACK, 28,
     [](const uint8_t* p, size_t n, BattlePacketSink& s, std::string*) {
         ByteReader r(p + 4, n - 4);
         int64_t uid = r.Long();
         int64_t time = r.Long();
         int64_t damage = r.Long();
         s.OnUserAttack(uid, time, damage);
         return true;
     }},
    {P::PACKET_S2C_PROTOCOL_USER_SUPERPOWER, 20,
     [](const uint8_t* p, size_t n, BattlePacketSink& s, std::string*) {
         ByteReader r(p + 4, n - 4);
         int64_t uid = r.Long();
         int64_t time = r.Long();
         s.OnUserSuperPower(uid, time);
         return true;
     }},
    {P::PACKET_S2C_PROTOCOL_MONSTER_HP, 12, OneLong<&BattlePacketSink::OnMonsterHp>},
    {P::PACKET_S2C_PROTOCOL_MONSTER_ATTACK, 12, OneLong<&BattlePacketSink::OnMonsterAttack>},
    {P::PACKET_S2C_PROTOCOL_MONSTER_ATTACK_END, 12, OneLong<&BattlePacketSink::OnMonsterAttackEnd>},
    {P::PACKET_S2C_PROTOCOL_MONSTER_ATTACK_MISS, 12, OneLong<&BattlePacketSink::OnMonsterAttackMiss>},
};

constexpr size_t RULE_COUNT = sizeof(RULES) / sizeof(RULES[0]);
constexpr int INDEX_SPAN = 5001; // protocol numbers 0..5000

// Protocol number to rule, built once; 0xFF = not handled.
const std::array<uint8_t, INDEX_SPAN>& RuleIndex() {
    // An index fits its byte only while the table has at most 255 rules, since 0xFF marks an empty
    // slot. The static is initialised once even if several threads make the first lookup.
    static const std::array<uint8_t, INDEX_SPAN> index = [] {
        std::array<uint8_t, INDEX_SPAN> a;
        a.fill(0xFF);
        for (size_t i = 0; i < RULE_COUNT; ++i)
            a[static_cast<size_t>(RULES[i].protocol)] = static_cast<uint8_t>(i);
        return a;
    }();
    return index;
}

const PacketRule* FindRule(int16_t protocol) {
    // The number comes straight from the stream and can be anything from -32768 to 32767, so it is
    // bounded before it becomes an index.
    if (protocol < 0 || protocol >= INDEX_SPAN)
        return nullptr;
    uint8_t i = RuleIndex()[static_cast<size_t>(protocol)];
    return i == 0xFF ? nullptr : &RULES[i];
}

} // namespace

void BattleStreamDecoder::DecodePacket(const uint8_t* packet, size_t size, BattlePacketSink& sink) {
    if (size < static_cast<size_t>(BattleProtocol::HEADER_SIZE))
        return;
    int16_t protocol = Short(packet);
    int16_t length = Short(packet + 2);
    // Comes before the rule lookup, so the sink also sees packets that are then ignored or
    // dropped.
    sink.OnPacket(packet, size);
    const PacketRule* rule = FindRule(protocol);
    if (!rule) {
        sink.OnIgnored(protocol, length);
        return;
    }
    if (size < static_cast<size_t>(rule->minLength)) {
        sink.OnDropped(protocol, length, "shorter than its layout");
        return;
    }
    std::string why;
    if (!rule->decode(packet, size, sink, &why))
        sink.OnDropped(protocol, length, why);
}

// Stops at the first header or packet that is incomplete and leaves it to Feed to keep. For 30
// bytes holding a packet of 12 and the start of one of 24, the first is decoded, the 18 bytes left
// are too few for the second, and 12 is returned.
size_t BattleStreamDecoder::organizeData(const uint8_t* data, size_t size) {
    size_t offset = 0;
    while (size - offset >= static_cast<size_t>(BattleProtocol::HEADER_SIZE)) {
        int16_t protocol = Short(data + offset);
        int16_t length = Short(data + offset + 2);
        sink.OnFramed(protocol, length);
        // A length of 0 would leave offset where it is and loop forever. Nothing else in the
        // stream marks where the next packet starts, so there is no way to resume after a bad
        // length.
        if (length < BattleProtocol::HEADER_SIZE) {
            broken = true;
            sink.OnFramingError(protocol, length);
            return offset;
        }
        if (size - offset < static_cast<size_t>(length))
            break;
        DecodePacket(data + offset, static_cast<size_t>(length), sink);
        offset += static_cast<size_t>(length);
    }
    return offset;
}

// Between calls listBytes holds less than one packet: under 4 bytes, or a header with part of its
// body. With 3 bytes held and a 20-byte chunk, 1 byte completes the header; if that says 12, 8
// more finish the packet and the remaining 11 are walked in place.
bool BattleStreamDecoder::Feed(const uint8_t* data, size_t size) {
    if (broken)
        return false;
    size_t pos = 0;
    // Complete the unfinished packet from the front of this chunk.
    while (!listBytes.empty() && pos < size) {
        size_t have = listBytes.size();
        if (have < static_cast<size_t>(BattleProtocol::HEADER_SIZE)) {
            size_t take = std::min(static_cast<size_t>(BattleProtocol::HEADER_SIZE) - have, size - pos);
            listBytes.insert(listBytes.end(), data + pos, data + pos + take);
            pos += take;
            if (listBytes.size() < static_cast<size_t>(BattleProtocol::HEADER_SIZE))
                return true;
            have = listBytes.size();
        }
        int16_t protocol = Short(listBytes.data());
        int16_t length = Short(listBytes.data() + 2);
        // A packet split after its header was already reported by organizeData, and is reported
        // again for each further chunk until it is complete, so OnFramed counts header reads, not
        // packets.
        sink.OnFramed(protocol, length);
        if (length < BattleProtocol::HEADER_SIZE) {
            broken = true;
            listBytes.clear();
            sink.OnFramingError(protocol, length);
            return false;
        }
        // The subtraction cannot wrap: have is either 4, just checked against length, or the size
        // of a tail kept because it was shorter than length.
        size_t take = std::min(static_cast<size_t>(length) - have, size - pos);
        listBytes.insert(listBytes.end(), data + pos, data + pos + take);
        pos += take;
        if (listBytes.size() < static_cast<size_t>(length))
            return true;
        // The sink gets pointers into listBytes, which is cleared straight after. It must copy
        // what it wants to keep and must not feed or clear this decoder from a callback.
        DecodePacket(listBytes.data(), listBytes.size(), sink);
        listBytes.clear();
    }
    pos += organizeData(data + pos, size - pos);
    if (broken)
        return false;
    // Either listBytes is empty by now or the chunk has nothing left, so the tail always begins at
    // a packet's first byte.
    listBytes.insert(listBytes.end(), data + pos, data + size);
    return true;
}

// Needed before the decoder takes a new stream: leftover bytes would be joined to that stream's
// first packet, and broken would make Feed refuse all of it.
void BattleStreamDecoder::Clear() {
    listBytes.clear();
    broken = false;
}

} // namespace hero

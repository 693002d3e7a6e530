/*
 * Builds the packets the client sends to the battle server and translates packet numbers into
 * names. Each Make method passes its number and body values to one template, which computes the
 * size and then writes header and fields in argument order. The C++ type of each argument decides
 * its width on the wire, so changing a type changes the packet.
 */
#include "battle/BattleProtocol.h"

namespace hero {

namespace {

// Header, then the fields, measured first so the length field is the measured total.
template <class... Fields>
Bytes MakePacket(int16_t protocol, Fields... fields) {
    // Both passes must cover the same fields in the same order, or the buffer would not match what
    // is written. For a login that is 2 + 2 + 8 = 12 bytes.
    int size = bytestream::Size(0, protocol);
    size = bytestream::Size(size, int16_t{0});
    ((size = bytestream::Size(size, fields)), ...);
    Bytes bytes(static_cast<size_t>(size));
    int seek = bytestream::Write(bytes, protocol, 0);
    // The length field is 16 bits wide; the largest packet built here has 28 bytes.
    seek = bytestream::Write(bytes, static_cast<int16_t>(size), seek);
    ((seek = bytestream::Write(bytes, fields, seek)), ...);
    return bytes;
}

} // namespace

Bytes BattleProtocol::MakeHeartbeat(int64_t memberUID) {
    return MakePacket(PACKET_BOTH_PROTOCOL_HEARTBEAT, memberUID);
}

Bytes BattleProtocol::MakeLogin(int64_t memberUID) { return MakePacket(PACKET_C2S_PROTOCOL_LOGIN, memberUID); }

// The middle value is spelled int64_t{0} because a plain 0 would be a 4-byte int and shift the
// count. Total: 4 + 8 + 8 + 4 = 24.
Bytes BattleProtocol::MakeAttackReady(int64_t memberUID, int32_t count) {
    return MakePacket(PACKET_C2S_PROTOCOL_USER_ATTACK_READY, memberUID, int64_t{0}, count);
}

// Laid out like the ready packet, but the last field takes 8 bytes, which makes 28.
Bytes BattleProtocol::MakeAttack(int64_t memberUID, int64_t point) {
    return MakePacket(PACKET_C2S_PROTOCOL_USER_ATTACK, memberUID, int64_t{0}, point);
}

// Sends the caller's time, where the two attack packets send zero.
Bytes BattleProtocol::MakeSuperPower(int64_t memberUID, int64_t time) {
    return MakePacket(PACKET_C2S_PROTOCOL_USER_SUPERPOWER, memberUID, time);
}

// Returns string literals, so the result is never null and must not be freed. The C2S_ prefix
// tells requests from server packets: 1004 is C2S_USER_ATTACK, 2024 is USER_ATTACK.
const char* BattleProtocol::Name(int16_t protocol) {
    switch (protocol) {
    case PACKET_BOTH_PROTOCOL_HEARTBEAT: return "HEARTBEAT";
    case PACKET_BOTH_PROTOCOL_PING: return "PING";
    case PACKET_BOTH_PROTOCOL_ECHO: return "ECHO";
    case PACKET_BOTH_PROTOCOL_FIXING: return "FIXING";
    case PACKET_BOTH_PROTOCOL_ERROR: return "ERROR";
    case PACKET_BOTH_PROTOCOL_MESSAGE: return "MESSAGE";
    case PACKET_C2S_PROTOCOL_LOGIN: return "C2S_LOGIN";
    case PACKET_C2S_PROTOCOL_USER_ATTACK_READY: return "C2S_USER_ATTACK_READY";
    case PACKET_C2S_PROTOCOL_USER_ATTACK: return "C2S_USER_ATTACK";
    case PACKET_C2S_PROTOCOL_USER_SUPERPOWER: return "C2S_USER_SUPERPOWER";
    case PACKET_S2C_PROTOCOL_LOGIN: return "LOGIN";
    case PACKET_S2C_PROTOCOL_READY: return "READY";
    case PACKET_S2C_PROTOCOL_START: return "START";
    case PACKET_S2C_PROTOCOL_GAMEOVER: return "GAMEOVER";
    case PACKET_S2C_PROTOCOL_ROOM_IN: return "ROOM_IN";
    case PACKET_S2C_PROTOCOL_USER_IN: return "USER_IN";
    case PACKET_S2C_PROTOCOL_USER_OUT: return "USER_OUT";
    case PACKET_S2C_PROTOCOL_USER_ATTACK_READY: return "USER_ATTACK_READY";
    case PACKET_S2C_PROTOCOL_USER_ATTACK: return "USER_ATTACK";
    case PACKET_S2C_PROTOCOL_USER_SUPERPOWER: return "USER_SUPERPOWER";
    case PACKET_S2C_PROTOCOL_MONSTER_HP: return "MONSTER_HP";
    case PACKET_S2C_PROTOCOL_MONSTER_ATTACK: return "MONSTER_ATTACK";
    case PACKET_S2C_PROTOCOL_MONSTER_ATTACK_END: return "MONSTER_ATTACK_END";
    case PACKET_S2C_PROTOCOL_MONSTER_ATTACK_MISS: return "MONSTER_ATTACK_MISS";
    default: return "UNKNOWN";
    }
}

} // namespace hero

#pragma once
#include <cstdint>

#include "platform/bytes/ByteStream.h"

namespace hero {

// The battle server's packet numbers and the client's packet layouts. Every packet is a header
// of int16 protocol and int16 total length (header included), then the body; little-endian.
struct BattleProtocol {
    static constexpr int16_t PACKET_BOTH_PROTOCOL_HEARTBEAT = 1;   // C2S: long memberUID (12); S2C: header only
    static constexpr int16_t PACKET_BOTH_PROTOCOL_PING = 1000;     // neither sent nor handled
    static constexpr int16_t PACKET_BOTH_PROTOCOL_ECHO = 2000;     // S2C: header only, logged
    static constexpr int16_t PACKET_BOTH_PROTOCOL_FIXING = 3000;   // neither sent nor handled
    static constexpr int16_t PACKET_BOTH_PROTOCOL_ERROR = 4000;    // S2C: string text; ends the connection
    static constexpr int16_t PACKET_BOTH_PROTOCOL_MESSAGE = 5000;  // S2C: string text for the popup
    static constexpr int16_t PACKET_C2S_PROTOCOL_LOGIN = 1001;             // long memberUID (12)
    static constexpr int16_t PACKET_C2S_PROTOCOL_USER_ATTACK_READY = 1003; // long uid, long time 0, int count (24)
    static constexpr int16_t PACKET_C2S_PROTOCOL_USER_ATTACK = 1004;       // long uid, long time 0, long point (28)
    static constexpr int16_t PACKET_C2S_PROTOCOL_USER_SUPERPOWER = 1005;   // long uid, long time ms (20)
    static constexpr int16_t PACKET_S2C_PROTOCOL_LOGIN = 2001;             // header only: the login prompt
    static constexpr int16_t PACKET_S2C_PROTOCOL_READY = 2002;             // long time
    static constexpr int16_t PACKET_S2C_PROTOCOL_START = 2004;             // long end time (epoch ms), long hp
    static constexpr int16_t PACKET_S2C_PROTOCOL_GAMEOVER = 2009;          // int quest item, int N, N x 40-byte results
    static constexpr int16_t PACKET_S2C_PROTOCOL_ROOM_IN = 2020;           // long -, long ready end, int track, long monster, int bg, int N, N players
    static constexpr int16_t PACKET_S2C_PROTOCOL_USER_IN = 2021;           // one player record
    static constexpr int16_t PACKET_S2C_PROTOCOL_USER_OUT = 2022;          // long uid
    static constexpr int16_t PACKET_S2C_PROTOCOL_USER_ATTACK_READY = 2023; // long uid, long time, int count
    static constexpr int16_t PACKET_S2C_PROTOCOL_USER_ATTACK = 2024;       // long uid, long time, long damage
    static constexpr int16_t PACKET_S2C_PROTOCOL_USER_SUPERPOWER = 2025;   // long uid, long time ms
    static constexpr int16_t PACKET_S2C_PROTOCOL_MONSTER_HP = 2026;        // long hp
    static constexpr int16_t PACKET_S2C_PROTOCOL_MONSTER_ATTACK = 2027;    // long attacked uid
    static constexpr int16_t PACKET_S2C_PROTOCOL_MONSTER_ATTACK_END = 2028;  // long attacked uid
    static constexpr int16_t PACKET_S2C_PROTOCOL_MONSTER_ATTACK_MISS = 2029; // long attacked uid

    static constexpr int HEADER_SIZE = 4;

    // Client packets, built with the measure-then-write pairs of the byte stream.
    static Bytes MakeHeartbeat(int64_t memberUID);
    static Bytes MakeLogin(int64_t memberUID);
    static Bytes MakeAttackReady(int64_t memberUID, int32_t count);
    static Bytes MakeAttack(int64_t memberUID, int64_t point);
    static Bytes MakeSuperPower(int64_t memberUID, int64_t time);

    // A readable name for logs and the probe tool ("ROOM_IN"), or "UNKNOWN".
    static const char* Name(int16_t protocol);
};

} // namespace hero

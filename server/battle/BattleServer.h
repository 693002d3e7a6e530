#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/battle/BattlePayouts.h"

namespace heroserver {

class BattleAccounts;

struct BattleServerOptions {
    std::string host = "127.0.0.1";
    // The account store (required; not owned; must outlive the server).
    BattleAccounts* accounts = nullptr;
    // A room waits this long for players after it opened; then bots take the free seats.
    int fillWaitMs = 3000;
    // The ready end time sent in ROOM_IN: this long after the room opened (at least fillWaitMs).
    int readyMs = 5000;
    // From READY (at the ready end time) to START.
    int startDelayMs = 1500;
    // The battle clock from START to its end.
    int battleMs = 30000;
    // A monster attack every min..max ms on a random seat; a hit ends this long later (>= 600).
    int monsterAttackMinMs = 2500;
    int monsterAttackMaxMs = 4000;
    int monsterAttackEndMs = 800;
    // Every bot attacks about this often.
    int botAttackMs = 600;
    int heartbeatMs = 1000;
    // A client that sends nothing for this long is dropped; one that does not log in within
    // loginTimeoutMs too.
    int silenceLimitMs = 20000;
    int loginTimeoutMs = 5000;
    // Open connections from one address and in all. At a cap the connection that has waited
    // longest without logging in makes room; when every one is logged in the newcomer is closed.
    // The total stays well below the process's descriptors, which the game port shares.
    int maxConnectionsPerPeer = 32;
    int maxConnections = 512;
    // Attack reports beyond this many per second from one player are ignored.
    int maxAttacksPerSecond = 20;
    // Monsters a room may fight (battle monsters of the monster table).
    std::vector<std::int64_t> monsters = {1001, 1002, 1003, 1004, 1005};
    // Fixed monster hit points (tests); 0 = derived from the room's statistics.
    std::int64_t monsterHp = 0;
    // Protocol time now: ms since 1970-01-01 09:00:00 without zone. Empty = the system clock.
    std::function<std::int64_t()> nowMs;
    std::uint64_t randomSeed = 0; // 0 = seeded from the system
    // Gold, boxes and ranking points by rank (required: from the rules file).
    BattlePayouts payouts;
    // Costume pieces bots dress in, equipment ids by slot (skin, shirts, pants, hair, face, head,
    // decoration); an empty slot leaves a bot in the first human's piece.
    std::vector<std::vector<int>> botWardrobe;
};

// The stand-in battle server: the binary battle protocol over TCP on its own thread. Start and
// Stop are called from one thread; the fault calls from any thread (each waits until the
// server's thread has carried it out).
class BattleServer {
public:
    // Protocol numbers as the client speaks them.
    static constexpr std::int16_t PACKET_BOTH_PROTOCOL_HEARTBEAT = 1;
    static constexpr std::int16_t PACKET_BOTH_PROTOCOL_ECHO = 2000;
    static constexpr std::int16_t PACKET_BOTH_PROTOCOL_ERROR = 4000;
    static constexpr std::int16_t PACKET_BOTH_PROTOCOL_MESSAGE = 5000;
    static constexpr std::int16_t PACKET_C2S_PROTOCOL_LOGIN = 1001;
    static constexpr std::int16_t PACKET_C2S_PROTOCOL_USER_ATTACK_READY = 1003;
    static constexpr std::int16_t PACKET_C2S_PROTOCOL_USER_ATTACK = 1004;
    static constexpr std::int16_t PACKET_C2S_PROTOCOL_USER_SUPERPOWER = 1005;
    static constexpr std::int16_t PACKET_S2C_PROTOCOL_LOGIN = 2001;
    static constexpr std::int16_t PACKET_S2C_PROTOCOL_READY = 2002;
    static constexpr std::int16_t PACKET_S2C_PROTOCOL_START = 2004;
    static constexpr std::int16_t PACKET_S2C_PROTOCOL_GAMEOVER = 2009;
    static constexpr std::int16_t PACKET_S2C_PROTOCOL_ROOM_IN = 2020;
    static constexpr std::int16_t PACKET_S2C_PROTOCOL_USER_IN = 2021;
    static constexpr std::int16_t PACKET_S2C_PROTOCOL_USER_OUT = 2022;
    static constexpr std::int16_t PACKET_S2C_PROTOCOL_USER_ATTACK_READY = 2023;
    static constexpr std::int16_t PACKET_S2C_PROTOCOL_USER_ATTACK = 2024;
    static constexpr std::int16_t PACKET_S2C_PROTOCOL_USER_SUPERPOWER = 2025;
    static constexpr std::int16_t PACKET_S2C_PROTOCOL_MONSTER_HP = 2026;
    static constexpr std::int16_t PACKET_S2C_PROTOCOL_MONSTER_ATTACK = 2027;
    static constexpr std::int16_t PACKET_S2C_PROTOCOL_MONSTER_ATTACK_END = 2028;
    static constexpr std::int16_t PACKET_S2C_PROTOCOL_MONSTER_ATTACK_MISS = 2029;

    static constexpr int DEFAULT_PORT = 8749;
    static constexpr int ROOM_SIZE = 5;
    // Largest packet a client may send; a longer header is a framing error.
    static constexpr int MAX_CLIENT_PACKET = 256;
    static constexpr int MIN_MONSTER_ATTACK_END_MS = 600;
    // Bots carry member ids from here on, far above any account number.
    static constexpr std::int64_t BOT_UID_BASE = 900000000000LL;

    // Player texts of the server's refusals.
    static constexpr const char* TEXT_UNKNOWN_MEMBER = "계정 정보를 찾을 수 없습니다.";
    static constexpr const char* TEXT_ALREADY_IN_BATTLE = "이미 전투에 참가 중인 계정입니다.";
    static constexpr const char* TEXT_LOGIN_NOT_CONFIRMED = "계정을 확인할 수 없습니다. 게임을 다시 시작한 뒤 시도해주세요.";

    BattleServer();
    ~BattleServer();
    BattleServer(const BattleServer&) = delete;
    BattleServer& operator=(const BattleServer&) = delete;

    // Binds host:port (0 = a free port) and starts serving on its own thread. False with a
    // message in `error` when it cannot (nothing is left running then).
    bool Start(int port, const BattleServerOptions& options, std::string* error = nullptr);
    int Port() const;
    bool IsRunning() const;
    // Closes every connection and joins the thread; safe to call twice.
    void Stop();

    // ---- faults on demand (tests); each returns false when the member is not connected ----
    // Sends ERROR or MESSAGE with that text.
    bool SendError(std::int64_t memberUID, const std::string& text);
    bool SendMessage(std::int64_t memberUID, const std::string& text);
    // Stops (true) or resumes the server's heartbeats to the member.
    bool SetSilent(std::int64_t memberUID, bool silent);
    // Writes these bytes to the member's connection as they are (malformed packets).
    bool SendRaw(std::int64_t memberUID, const std::vector<std::uint8_t>& bytes);
    // Closes the member's connection without a word.
    bool Drop(std::int64_t memberUID);

    // ---- observation (tests, logs) ----
    struct Stats {
        int connections = 0;       // open connections
        int loggedIn = 0;          // of which logged in
        int rooms = 0;             // rooms not yet over
        int battlesFinished = 0;   // GAMEOVERs sent (per room)
        int refusedPackets = 0;    // packets carrying another member id, or sent before login
        int refusedLogins = 0;     // a member number not confirmed for the address it came from
        int malformedPackets = 0;  // shorter than their layout, or with an unframable length
        int cappedAttacks = 0;     // attack reports lowered to what the statistics allow
        int ignoredAttacks = 0;    // over the rate limit or outside the battle
        std::uint64_t droppedLogLines = 0; // per-connection log lines held back by the rate limit
        int refusedConnections = 0; // at a cap with every connection logged in
        int displacedConnections = 0; // not logged in, closed to make room at a cap
        int acceptFailures = 0;     // each followed by a pause before the next accept
    };
    Stats GetStats() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace heroserver

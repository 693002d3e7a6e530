#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace herotest {

using Bytes = std::vector<std::uint8_t>;

// A plain TCP socket on 127.0.0.1 for playing either side of the battle protocol by hand.
// Blocking calls with time-outs; one thread at a time.
class LoopbackPeer {
public:
    LoopbackPeer() = default;
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    // Server side: listens on a free port (or `port`) and accepts one connection at a time.
    bool Listen(int port = 0);
    int Port() const { return port; }
    bool Accept(int timeoutMs = 3000);
    // True when a further connection is waiting within the time.
    bool HasPendingConnection(int timeoutMs);
    // Client side.
    bool Connect(int port);

    bool Send(const Bytes& bytes);
    // One whole packet (header by its length), or nullopt on time-out or close.
    std::optional<Bytes> ReadPacket(int timeoutMs = 3000);
    // Reads packets until one of that protocol arrives (others are skipped).
    std::optional<Bytes> ReadUntil(int16_t protocol, int timeoutMs = 3000);
    // True once the other side has closed (read returns 0) within the time.
    bool WaitClosed(int timeoutMs = 3000);
    void CloseConnection();
    void CloseListener();

private:
    bool ReadExact(std::uint8_t* out, size_t n, int timeoutMs);
    int listenFd = -1;
    int fd = -1;
    int port = 0;
};

// Packet builders for the server side of the tests.
struct S2C {
    static Bytes Header(int16_t protocol, const Bytes& body);
    static Bytes Login();
    static Bytes Heartbeat();
    static Bytes Text(int16_t protocol, const std::string& text);
    static Bytes Ready(int64_t time);
    static Bytes Start(int64_t endTime, int64_t hp);
    static Bytes PlayerRecord(int64_t uid, const std::string& nick, int track, int fireType = 1);
    static Bytes RoomIn(int64_t readyEnd, int track, int64_t monster, int bg, const std::vector<Bytes>& records);
    static Bytes UserIn(const Bytes& record);
    static Bytes Uid(int16_t protocol, int64_t uid);
    static Bytes Attack(int64_t uid, int64_t damage);
    static Bytes AttackReady(int64_t uid, int32_t count);
    static Bytes SuperPower(int64_t uid, int64_t time);
    static Bytes MonsterHp(int64_t hp);
    struct Result {
        int64_t uid;
        int rank;
        int64_t point;
        int box;
        int taken;
        int64_t gold;
        int rankPoint;
    };
    static Bytes GameOver(int quest, const std::vector<Result>& results);
};

Bytes Concat(const std::vector<Bytes>& parts);

} // namespace herotest

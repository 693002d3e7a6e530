/*
 * Holds the state the server thread works on: one Client per TCP connection, Rooms with a fixed
 * array of Seats, and the Impl that keeps both alive through shared pointers. A client points to
 * its room and a seat points back to its client, so that cycle has to be cut before either can be
 * freed. Outgoing bytes are built by Packet into a shared constant buffer. Impl declares no mutex;
 * a caller on another thread goes through Run, which posts its work to io and waits for the
 * result.
 */
#pragma once
// Internals of the battle server shared by its two halves: the connections
// (BattleConnections.cpp) and the room rules (BattleRoomRules.cpp).
#include <asio.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "platform/bytes/ByteStream.h"
#include "platform/log/LogLimiter.h"
#include "server/battle/BattleAccounts.h"
#include "server/battle/BattleServer.h"

namespace heroserver {

namespace battle {

using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Bytes = hero::Bytes;
using S = BattleServer;

constexpr int TICK_MS = 50;
constexpr int READ_CHUNK = 4096;
constexpr std::int64_t MAX_SUPERPOWER_MS = 60000;
constexpr int MAX_EVASION = 60; // percent

inline const char* const BOT_NAMES[] = {"용감한 전사", "번개 주먹", "강철 방패", "불꽃 검객", "그림자 궁수", "바람의 기사"};

// Cuts toward zero, so 1.9 ms gives 1. NowMs passes a system_clock duration, which compiles only
// where that converts to the steady clock's duration without loss.
inline std::int64_t Ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// A server packet: header with the measured length, then the fields.
class Packet {
public:
    explicit Packet(std::int16_t protocol) { w.Short(protocol).Short(0); }
    Packet& Long(std::int64_t v) { w.Long(v); return *this; }
    Packet& Int(std::int32_t v) { w.Int(v); return *this; }
    Packet& String(const std::string& v) { w.String(v); return *this; }
    Packet& Raw(const Bytes& b) { w.Raw(b.data(), b.size()); return *this; }
    // Fills in the length that the constructor left as zero in bytes 2 and 3. It counts the whole
    // packet, header included, low byte first: 300 bytes give 0x2C, 0x01. The field has 16 bits,
    // so a packet must stay within 65535 bytes.
    std::shared_ptr<const Bytes> Done() {
        Bytes b = w.Take();
        auto n = static_cast<std::uint16_t>(b.size());
        b[2] = static_cast<std::uint8_t>(n & 0xFF);
        b[3] = static_cast<std::uint8_t>(n >> 8);
        return std::make_shared<const Bytes>(std::move(b));
    }

private:
    hero::ByteWriter w;
};

struct Room;

struct Client {
    explicit Client(tcp::socket s, std::uint64_t id, std::string peer)
        : sock(std::move(s)), id(id), peer(std::move(peer)), readBuf(READ_CHUNK) {}
    tcp::socket sock;
    std::uint64_t id;
    std::string peer; // the remote address
    Bytes readBuf;
    Bytes pending;          // bytes of an unfinished packet
    // Holds shared pointers, so one finished packet can wait in several clients' queues without
    // being copied.
    std::deque<std::shared_ptr<const Bytes>> sendQueue;
    bool writing = false;
    bool closing = false;   // close once the queue has left
    bool closed = false;
    bool silent = false;
    std::int64_t memberUID = -1; // bound at login
    bool loggedIn = false;
    BattleMember member;
    Clock::time_point connectedAt = Clock::now();
    // Starts at construction, so the silence of a client that has sent nothing is measured from
    // its connection.
    Clock::time_point lastHeard = Clock::now();
    std::deque<Clock::time_point> attackTimes;
    std::shared_ptr<Room> room;
    int track = 0;
};

struct Seat {
    bool taken = false;
    bool bot = false;
    std::shared_ptr<Client> client; // humans
    BattleMember member;
    std::int64_t totalPoint = 0;
    Clock::time_point nextBotAttack;
};

struct Room {
    enum class Phase { Waiting, Ready, Game, Over };
    explicit Room(asio::io_context& io, std::uint64_t id) : id(id), tick(io) {}
    std::uint64_t id;
    Phase phase = Phase::Waiting;
    bool closed = false;
    Clock::time_point openedAt = Clock::now();
    // These start at the clock's epoch, not at now, so each must be set before comparing it with
    // the current time means anything.
    Clock::time_point fillAt, readyAt, startAt, endAt, nextMonsterAttack;
    bool filled = false;
    std::int64_t readyEndMs = 0;
    std::int64_t monsterUID = 0;
    int bgID = 1;
    std::int64_t hp = 0, maxHp = 0;
    bool hpDirty = false;
    std::array<Seat, S::ROOM_SIZE> seats;
    std::vector<std::pair<Clock::time_point, std::int64_t>> attackEnds; // uid whose hit ends then
    asio::steady_timer tick;

    int Humans() const {
        int n = 0;
        for (const auto& s : seats)
            n += s.taken && !s.bot;
        return n;
    }
    // The lowest free index, or -1 when the room is full. A bot's seat counts as taken; with seats
    // 0, 1 and 3 taken the result is 2.
    int FreeSeat() const {
        for (int i = 0; i < S::ROOM_SIZE; ++i)
            if (!seats[i].taken)
                return i;
        return -1;
    }
};

// The order of the writes is the record's byte layout. It carries no packet header, so it has to
// be put inside a Packet, which Raw allows.
inline Bytes PlayerRecord(const BattleMember& m, int track) {
    hero::ByteWriter w;
    w.Long(m.memberUID).String(m.nickname);
    w.Int(m.skinID).Int(m.shirtsID).Int(m.pantsID).Int(m.hairID).Int(m.faceID).Int(m.headID).Int(m.decoID);
    w.Int(m.bossLevel).Int(m.fireType).Int(track);
    return w.Take();
}

} // namespace battle

struct BattleServer::Impl {
    using tcp = battle::tcp;
    using Clock = battle::Clock;
    using Bytes = battle::Bytes;
    using Client = battle::Client;
    using Room = battle::Room;
    using Seat = battle::Seat;

    // Declared first and therefore destroyed last: the acceptor, timers and sockets held by the
    // members below refer to it.
    asio::io_context io;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
    BattleServerOptions opt;
    int port = 0;
    bool running = false;
    std::mt19937_64 rng;
    asio::steady_timer heartbeat{io};
    std::uint64_t nextClientId = 1;
    std::uint64_t nextRoomId = 1;
    std::int64_t nextBotUid = BOT_UID_BASE;
    std::map<std::uint64_t, std::shared_ptr<Client>> clients;
    std::map<std::string, int> connectionsOf; // open connections by remote address
    asio::steady_timer acceptPause{io};
    int acceptPauseMs = 0;
    std::map<std::int64_t, std::shared_ptr<Client>> members;
    std::vector<std::shared_ptr<Room>> rooms;
    Stats stats;
    // Lines written once per connection: a flood of hostile connections must not flood the log.
    hero::LogLimiter log;

    // Wall-clock time for the protocol, which can jump when the system clock is set. Room and
    // client times use the steady Clock instead, and the two must not be compared.
    std::int64_t NowMs() const {
        if (opt.nowMs)
            return opt.nowMs();
        return battle::Ms(std::chrono::system_clock::now().time_since_epoch());
    }
    // Both ends are included. A range given backwards collapses to lo, so Rand(5, 3) is 5; the
    // distribution itself requires lo <= hi.
    int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, std::max(lo, hi))(rng); }
    double Rand01() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }

    // Runs fn on the server thread and waits for it.
    template <class F>
    auto Run(F fn) -> decltype(fn()) {
        // The task stays in this stack frame and is posted by reference, so the frame must last
        // until get() returns. An exception from fn is rethrown to the caller. A call from the
        // server thread itself, or while nothing runs io, would wait forever.
        std::packaged_task<decltype(fn())()> task(std::move(fn));
        auto result = task.get_future();
        asio::post(io, [&task] { task(); });
        return result.get();
    }

    void Accept();
    // Makes room for one more connection from `peer`; false when every candidate is logged in.
    bool MakeRoom(const std::string& peer);
    void StartRead(const std::shared_ptr<Client>& c);
    void OnRead(const std::shared_ptr<Client>& c, const asio::error_code& ec, size_t n);
    bool HandlePacket(const std::shared_ptr<Client>& c, const std::uint8_t* p, size_t n);
    void Send(const std::shared_ptr<Client>& c, std::shared_ptr<const Bytes> data);
    void WriteNext(const std::shared_ptr<Client>& c);
    void CloseAfterFlush(const std::shared_ptr<Client>& c);
    void Close(const std::shared_ptr<Client>& c, const char* why);
    void Heartbeat();

    void OnLogin(const std::shared_ptr<Client>& c, std::int64_t uid);
    void Place(const std::shared_ptr<Client>& c);
    void Leave(const std::shared_ptr<Client>& c);
    // The default for except differs from both the unbound id -1 and the bot ids, which start at
    // BOT_UID_BASE.
    void Broadcast(Room& r, const std::shared_ptr<const Bytes>& data, std::int64_t except = INT64_MIN);
    void ScheduleTick(const std::shared_ptr<Room>& r);
    void Tick(const std::shared_ptr<Room>& r);
    void FillWithBots(Room& r);
    // A name no seat of the room has yet, and a costume from the wardrobe unlike the others'.
    std::string PickBotName(const Room& r);
    void DressBot(const Room& r, BattleMember& m);
    void StartBattle(Room& r);
    void RunBots(Room& r, Clock::time_point now);
    void RunMonster(Room& r, Clock::time_point now);
    void Damage(Room& r, Seat& s, std::int64_t point);
    void GameOver(const std::shared_ptr<Room>& r);
    void CloseRoom(const std::shared_ptr<Room>& r);
    std::int64_t MaxDamage(const BattleMember& m) const;
};

} // namespace heroserver



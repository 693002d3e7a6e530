/*
 * Runs the battle server: it accepts connections, binds each to one member at login, seats members
 * in rooms and plays the battles. Bytes travel from OnRead through HandlePacket to the room, and
 * answers leave through Send, which queues them per client. Rooms advance by their own timer in
 * Tick, from waiting to ready to the battle to the payout in GameOver. One thread runs the io
 * context and owns clients, members and rooms without locks; the public methods post their work
 * there with Run and wait. Start has to succeed before those methods have an effect, and Stop
 * closes the connections and joins the thread.
 */
#include "server/battle/BattleServer.h"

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
#include "platform/log/Log.h"
#include "server/battle/BattleAccounts.h"

namespace heroserver {

namespace {

using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Bytes = hero::Bytes;
using S = BattleServer;

// Deadlines and hit points are looked at once per tick, so both can lag by about this long.
constexpr int TICK_MS = 50;
// Limits one read and not one packet: a longer packet is joined in Client::pending over several
// reads.
constexpr int READ_CHUNK = 4096;
// Upper limit for the duration a client names in its super power packet.
constexpr std::int64_t MAX_SUPERPOWER_MS = 60000;
constexpr int MAX_EVASION = 60; // percent

// Rewards by rank (index rank - 1) for a killed monster; a battle lost pays the loss tables.
constexpr std::array<std::int64_t, 5> GOLD_WIN = {500, 400, 300, 200, 100};
// Half the gold of the same rank after a win: 250 against 500 for the first.
constexpr std::array<std::int64_t, 5> GOLD_LOSE = {250, 200, 150, 100, 50};
constexpr std::array<int, 5> BOX_WIN = {3, 2, 1, 1, 1};
// 0 means no box, so after a loss the first rank alone gets one.
constexpr std::array<int, 5> BOX_LOSE = {1, 0, 0, 0, 0};
constexpr std::array<int, 5> RANK_POINT_WIN = {30, 20, 15, 10, 5};
constexpr std::array<int, 5> RANK_POINT_LOSE = {10, 5, 3, 2, 1};

// Names are drawn independently, so two bots in a room can share one; their uids tell them apart.
const char* const BOT_NAMES[] = {"용감한 전사", "번개 주먹", "강철 방패", "불꽃 검객", "그림자 궁수", "바람의 기사"};

// Drops the fraction: 1.9 ms becomes 1.
std::int64_t Ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// A server packet: header with the measured length, then the fields.
class Packet {
public:
    // The second Short holds the place of the length, which is unknown until Done.
    explicit Packet(std::int16_t protocol) { w.Short(protocol).Short(0); }
    Packet& Long(std::int64_t v) { w.Long(v); return *this; }
    Packet& Int(std::int32_t v) { w.Int(v); return *this; }
    Packet& String(const std::string& v) { w.String(v); return *this; }
    Packet& Raw(const Bytes& b) { w.Raw(b.data(), b.size()); return *this; }
    // Writes the length, header included, into bytes 2 and 3, low byte first: 300 bytes give 0x2C,
    // 0x01. Call it once, after the last field. The field has 16 bits, so a packet must stay below
    // 65536 bytes. The result is shared and constant, so one buffer can sit in many send queues.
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

// Declared early because a client points to its room while the room's seats point back to clients.
// That circle of shared pointers is broken by Leave, or by GameOver when the battle ends.
struct Room;

// One connection. The clients map and the handlers still in flight share ownership, so the object
// outlives its removal from the map until the last handler has run.
struct Client {
    explicit Client(tcp::socket s, std::uint64_t id) : sock(std::move(s)), id(id), readBuf(READ_CHUNK) {}
    tcp::socket sock;
    std::uint64_t id;
    Bytes readBuf;
    Bytes pending;          // bytes of an unfinished packet
    // The front entry stays here while it is being written and is removed when the write has
    // succeeded.
    std::deque<std::shared_ptr<const Bytes>> sendQueue;
    // At most one write may run per socket; a second one could mix its bytes into the first.
    bool writing = false;
    bool closing = false;   // close once the queue has left
    // Handlers that finish after Close test this and return.
    bool closed = false;
    // Stops the heartbeats to this client; other packets still go out.
    bool silent = false;
    std::int64_t memberUID = -1; // bound at login
    bool loggedIn = false;
    BattleMember member;
    Clock::time_point connectedAt = Clock::now();
    // Starts at the connect time. Logins and valid packets of the bound member renew it; refused,
    // unknown and too short packets do not.
    Clock::time_point lastHeard = Clock::now();
    // Times of the attacks accepted within the last second, oldest first.
    std::deque<Clock::time_point> attackTimes;
    std::shared_ptr<Room> room;
    // Seat index + 1, or 0 without a seat.
    int track = 0;
};

// One place in a room. Assigning Seat{} frees it and clears the damage total with it.
struct Seat {
    bool taken = false;
    bool bot = false;
    std::shared_ptr<Client> client; // humans
    // A copy: for a human the values from login, for a bot the ones FillWithBots made up.
    BattleMember member;
    std::int64_t totalPoint = 0;
    Clock::time_point nextBotAttack;
};

// Phases only move forward, from Waiting to Over, and an Over room is not used again. Time points
// are on the steady clock, which drives the server; readyEndMs is on the NowMs clock and is meant
// for clients.
struct Room {
    enum class Phase { Waiting, Ready, Game, Over };
    explicit Room(asio::io_context& io, std::uint64_t id) : id(id), tick(io) {}
    std::uint64_t id;
    Phase phase = Phase::Waiting;
    bool closed = false;
    Clock::time_point openedAt = Clock::now();
    // Place sets fillAt and readyAt, Tick sets startAt on entering Ready, StartBattle sets the
    // other two. Each is valid only from then on.
    Clock::time_point fillAt, readyAt, startAt, endAt, nextMonsterAttack;
    // Set once the bots are in; keeps Place from seating more humans.
    bool filled = false;
    std::int64_t readyEndMs = 0;
    std::int64_t monsterUID = 0;
    int bgID = 1;
    std::int64_t hp = 0, maxHp = 0;
    // Lets Tick send one hit point packet for any number of hits.
    bool hpDirty = false;
    std::array<Seat, S::ROOM_SIZE> seats;
    std::vector<std::pair<Clock::time_point, std::int64_t>> attackEnds; // uid whose hit ends then
    asio::steady_timer tick;

    // Tells Leave whether anyone is left to play for; bots do not count.
    int Humans() const {
        int n = 0;
        for (const auto& s : seats)
            n += s.taken && !s.bot;
        return n;
    }
    // The lowest free index, or -1 when the room is full.
    int FreeSeat() const {
        for (int i = 0; i < S::ROOM_SIZE; ++i)
            if (!seats[i].taken)
                return i;
        return -1;
    }
};

// One player as clients read it, in both ROOM_IN and USER_IN. The order of the fields is the wire
// format, so a change here must be matched by the client.
Bytes PlayerRecord(const BattleMember& m, int track) {
    hero::ByteWriter w;
    w.Long(m.memberUID).String(m.nickname);
    w.Int(m.skinID).Int(m.shirtsID).Int(m.pantsID).Int(m.hairID).Int(m.faceID).Int(m.headID).Int(m.decoID);
    w.Int(m.bossLevel).Int(m.fireType).Int(track);
    return w.Take();
}

} // namespace

// All state of one run. Once the thread is started, the maps, rooms, random generator and counters
// belong to it; other threads reach them through Run.
struct BattleServer::Impl {
    asio::io_context io;
    std::optional<tcp::acceptor> acceptor;
    // Keeps io.run() from returning when no handler is waiting.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
    BattleServerOptions opt;
    int port = 0;
    bool running = false;
    std::mt19937_64 rng;
    asio::steady_timer heartbeat{io};
    std::uint64_t nextClientId = 1;
    std::uint64_t nextRoomId = 1;
    // Counts up for all rooms, so no two bots of a run share a uid.
    std::int64_t nextBotUid = BOT_UID_BASE;
    // Open connections by connection id, logged in or not.
    std::map<std::uint64_t, std::shared_ptr<Client>> clients;
    // Logged-in connections by member uid; this is what limits a member to one connection.
    std::map<std::int64_t, std::shared_ptr<Client>> members;
    std::vector<std::shared_ptr<Room>> rooms;
    Stats stats;

    // The time put into packets. opt.nowMs replaces the system clock when it is set; deadlines use
    // the steady clock and are not affected.
    std::int64_t NowMs() const {
        if (opt.nowMs)
            return opt.nowMs();
        return Ms(std::chrono::system_clock::now().time_since_epoch());
    }
    // Both ends are included. If hi is below lo the result is lo, so swapped option values do not
    // break the distribution.
    int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, std::max(lo, hi))(rng); }
    double Rand01() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }

    // Runs fn on the server thread and waits for it.
    template <class F>
    auto Run(F fn) -> decltype(fn()) {
        std::packaged_task<decltype(fn())()> task(std::move(fn));
        auto result = task.get_future();
        // Must not be reached from the server thread: get() would wait for a task that the same
        // thread has yet to run. It also needs a running loop. An exception from fn passes through
        // the future to the caller.
        asio::post(io, [&task] { task(); });
        return result.get();
    }

    void Accept();
    void StartRead(const std::shared_ptr<Client>& c);
    void OnRead(const std::shared_ptr<Client>& c, const asio::error_code& ec, size_t n);
    // Returns false once the connection is closed, which tells OnRead to stop; a packet that is
    // merely dropped returns true.
    bool HandlePacket(const std::shared_ptr<Client>& c, const std::uint8_t* p, size_t n);
    void Send(const std::shared_ptr<Client>& c, std::shared_ptr<const Bytes> data);
    void WriteNext(const std::shared_ptr<Client>& c);
    void CloseAfterFlush(const std::shared_ptr<Client>& c);
    void Close(const std::shared_ptr<Client>& c, const char* why);
    void Heartbeat();

    void OnLogin(const std::shared_ptr<Client>& c, std::int64_t uid);
    void Place(const std::shared_ptr<Client>& c);
    void Leave(const std::shared_ptr<Client>& c);
    void Broadcast(Room& r, const std::shared_ptr<const Bytes>& data, std::int64_t except = INT64_MIN);
    void ScheduleTick(const std::shared_ptr<Room>& r);
    void Tick(const std::shared_ptr<Room>& r);
    void FillWithBots(Room& r);
    void StartBattle(Room& r);
    void RunBots(Room& r, Clock::time_point now);
    void RunMonster(Room& r, Clock::time_point now);
    void Damage(Room& r, Seat& s, std::int64_t point);
    void GameOver(const std::shared_ptr<Room>& r);
    void CloseRoom(const std::shared_ptr<Room>& r);
    std::int64_t MaxDamage(const BattleMember& m) const;
};

// ---- connections ----

void BattleServer::Impl::Accept() {
    // One accept waits at a time and the handler starts the next. After an error it goes on while
    // the acceptor is open; operation_aborted comes from closing it and ends the chain.
    acceptor->async_accept([this](const asio::error_code& ec, tcp::socket sock) {
        if (ec) {
            if (ec != asio::error::operation_aborted && acceptor && acceptor->is_open())
                Accept();
            return;
        }
        auto c = std::make_shared<Client>(std::move(sock), nextClientId++);
        asio::error_code ignored;
        // Turns off the delay that gathers small writes, so short battle packets leave at once.
        c->sock.set_option(tcp::no_delay(true), ignored);
        clients[c->id] = c;
        // The server speaks first: this empty packet goes out before the client has named its
        // member.
        Send(c, Packet(PACKET_S2C_PROTOCOL_LOGIN).Done());
        StartRead(c);
        Accept();
    });
}

// The handler holds c, so the client stays alive while the read is pending. A read is started once
// and OnRead starts the next. An exception closes this one connection and leaves the others
// running.
void BattleServer::Impl::StartRead(const std::shared_ptr<Client>& c) {
    c->sock.async_read_some(asio::buffer(c->readBuf), [this, c](const asio::error_code& ec, size_t n) {
        try {
            OnRead(c, ec, n);
        } catch (const std::exception& e) {
            hero::Log::Error(std::string("battle server: ") + e.what());
            Close(c, "handler failed");
        }
    });
}

// Cuts the byte stream into packets. TCP keeps no packet borders, so a read can bring part of a
// packet or several at once.
void BattleServer::Impl::OnRead(const std::shared_ptr<Client>& c, const asio::error_code& ec, size_t n) {
    if (c->closed)
        return;
    if (ec || n == 0) {
        Close(c, "connection ended");
        return;
    }
    c->pending.insert(c->pending.end(), c->readBuf.begin(), c->readBuf.begin() + static_cast<long>(n));
    size_t offset = 0;
    // Taken after the insert, which may move the buffer.
    const std::uint8_t* d = c->pending.data();
    while (c->pending.size() - offset >= 4) {
        std::int16_t protocol = static_cast<std::int16_t>(d[offset] | (d[offset + 1] << 8));
        // Read as signed, so a length of 32768 or more turns negative and fails the test below.
        std::int16_t length = static_cast<std::int16_t>(d[offset + 2] | (d[offset + 3] << 8));
        // Without a usable length the start of the next packet cannot be found, so the stream is
        // given up.
        if (length < 4 || length > MAX_CLIENT_PACKET) {
            ++stats.malformedPackets;
            hero::Log::Warn("battle server: unframable header " + std::to_string(protocol) + " / " +
                            std::to_string(length) + " from client " + std::to_string(c->id));
            Close(c, "unframable header");
            return;
        }
        // With 30 bytes waiting, a 12-byte packet is handled first; if the next says 28 and 18 are
        // there, those 18 stay for the next read.
        if (c->pending.size() - offset < static_cast<size_t>(length))
            break;
        if (!HandlePacket(c, d + offset, static_cast<size_t>(length)))
            return; // the connection was closed
        offset += static_cast<size_t>(length);
    }
    // The buffer holds at most one small unfinished packet, so erasing its front stays cheap.
    c->pending.erase(c->pending.begin(), c->pending.begin() + static_cast<long>(offset));
    // A client that is being refused is not read again; its connection closes when the queue has
    // left.
    if (!c->closed && !c->closing)
        StartRead(c);
}

// Queues a packet and starts writing if no write is running. Once closing is set nothing more is
// accepted, so a refusal text must be queued before CloseAfterFlush.
void BattleServer::Impl::Send(const std::shared_ptr<Client>& c, std::shared_ptr<const Bytes> data) {
    if (c->closed || c->closing)
        return;
    c->sendQueue.push_back(std::move(data));
    if (!c->writing)
        WriteNext(c);
}

// Needs a non-empty queue and no running write. The handler writes the next entry itself, so
// packets leave in the order of the Send calls.
void BattleServer::Impl::WriteNext(const std::shared_ptr<Client>& c) {
    c->writing = true;
    // The handler's copy keeps the bytes alive until the write is over.
    auto data = c->sendQueue.front();
    asio::async_write(c->sock, asio::buffer(*data), [this, c, data](const asio::error_code& ec, size_t) {
        c->writing = false;
        if (c->closed)
            return;
        if (ec) {
            Close(c, "send failed");
            return;
        }
        c->sendQueue.pop_front();
        if (!c->sendQueue.empty())
            WriteNext(c);
        else if (c->closing)
            Close(c, "refused");
    });
}

// Lets queued packets leave before closing. If a write is running, its handler closes the
// connection once the queue is empty.
void BattleServer::Impl::CloseAfterFlush(const std::shared_ptr<Client>& c) {
    if (c->closed)
        return;
    c->closing = true;
    if (!c->writing && c->sendQueue.empty())
        Close(c, "refused");
}

void BattleServer::Impl::Close(const std::shared_ptr<Client>& ref, const char* why) {
    // A copy: `ref` may be the very map entry erased below.
    std::shared_ptr<Client> c = ref;
    if (c->closed)
        return;
    // Set before anything else, so a repeated Close returns at once and the broadcast in Leave
    // cannot write to this socket.
    c->closed = true;
    asio::error_code ignored;
    // Errors are ignored because the peer may already be gone.
    c->sock.shutdown(tcp::socket::shutdown_both, ignored);
    c->sock.close(ignored);
    clients.erase(c->id);
    if (c->loggedIn) {
        // Removes the entry only if it still belongs to this connection.
        auto it = members.find(c->memberUID);
        if (it != members.end() && it->second == c)
            members.erase(it);
        hero::Log::Info("battle server: member " + std::to_string(c->memberUID) + " left (" + why + ")");
    }
    // Frees the seat last, when the client can no longer be found in the maps; the others in the
    // room are told there.
    Leave(c);
}

void BattleServer::Impl::Heartbeat() {
    auto now = Clock::now();
    // Works on a copy because Close erases from clients, which would disturb the loop.
    std::vector<std::shared_ptr<Client>> all;
    for (auto& [id, c] : clients)
        all.push_back(c);
    for (auto& c : all) {
        if (Ms(now - c->lastHeard) >= opt.silenceLimitMs) {
            Close(c, "silent");
            continue;
        }
        // A connection that does not log in is dropped after loginTimeoutMs, counted from the
        // connect time.
        if (!c->loggedIn && Ms(now - c->connectedAt) >= opt.loginTimeoutMs) {
            Close(c, "no login");
            continue;
        }
        if (!c->silent)
            Send(c, Packet(PACKET_BOTH_PROTOCOL_HEARTBEAT).Done());
    }
    // Counts from the planned time and not from now, so delays do not add up: with 1000 ms and a
    // run 30 ms late, the next comes 970 ms later.
    heartbeat.expires_at(heartbeat.expiry() + std::chrono::milliseconds(opt.heartbeatMs));
    heartbeat.async_wait([this](const asio::error_code& ec) {
        if (!ec)
            Heartbeat();
    });
}

// ---- packets from a client ----

bool BattleServer::Impl::HandlePacket(const std::shared_ptr<Client>& c, const std::uint8_t* p, size_t n) {
    hero::ByteReader r(p, n);
    std::int16_t protocol = r.Short();
    // Skips the length, which OnRead has already checked.
    r.Short();
    // Sizes here include the 4-byte header. A short packet is counted and dropped, but the
    // connection stays, because its length still led to the next packet.
    auto minLength = [&](size_t need) {
        if (n >= need)
            return true;
        ++stats.malformedPackets;
        return false;
    };
    // Sorts out unknown protocols before the uid is read, so they are not counted as malformed.
    switch (protocol) {
    case PACKET_BOTH_PROTOCOL_HEARTBEAT:
    case PACKET_C2S_PROTOCOL_LOGIN:
    case PACKET_C2S_PROTOCOL_USER_ATTACK_READY:
    case PACKET_C2S_PROTOCOL_USER_ATTACK:
    case PACKET_C2S_PROTOCOL_USER_SUPERPOWER:
        break;
    default:
        return true; // not for us: skipped
    }
    // 4 bytes of header and 8 of uid.
    if (!minLength(12))
        return true;
    std::int64_t uid = r.Long();
    if (protocol == PACKET_C2S_PROTOCOL_LOGIN) {
        // A repeated login for the same member changes nothing; one for another member is counted
        // as refused and the binding stays.
        if (c->loggedIn) {
            if (uid != c->memberUID)
                ++stats.refusedPackets;
            return true;
        }
        c->lastHeard = Clock::now();
        OnLogin(c, uid);
        return !c->closed;
    }
    // Every other packet speaks for the member bound to this connection, and only for them.
    if (!c->loggedIn || uid != c->memberUID) {
        // The connection stays open, but lastHeard is not renewed, so a client that sends nothing
        // else is dropped as silent.
        ++stats.refusedPackets;
        hero::Log::Warn("battle server: refused packet " + std::to_string(protocol) + " for member " +
                        std::to_string(uid) + " on client " + std::to_string(c->id));
        return true;
    }
    c->lastHeard = Clock::now();
    if (protocol == PACKET_BOTH_PROTOCOL_HEARTBEAT)
        return true;

    Room* room = c->room.get();
    // Attacks count in the Game phase only; before and after it the packets below are counted as
    // ignored.
    bool inBattle = room && room->phase == Room::Phase::Game;
    switch (protocol) {
    case PACKET_C2S_PROTOCOL_USER_ATTACK_READY: {
        // Header 4, uid 8, a skipped field 8, count 4.
        if (!minLength(24))
            return true;
        // Skipped: the others get the server's own time instead.
        r.Long();
        std::int32_t count = r.Int();
        if (!inBattle) {
            ++stats.ignoredAttacks;
            return true;
        }
        // The count is held between 0 and 5. The sender is left out because it made the move
        // itself.
        Broadcast(*room,
                  Packet(PACKET_S2C_PROTOCOL_USER_ATTACK_READY).Long(uid).Long(NowMs()).Int(std::clamp(count, 0, 5)).Done(),
                  uid);
        return true;
    }
    case PACKET_C2S_PROTOCOL_USER_ATTACK: {
        // Header 4, uid 8, a skipped field 8, point 8.
        if (!minLength(28))
            return true;
        r.Long();
        std::int64_t point = r.Long();
        auto now = Clock::now();
        // A window that slides over the last second. With a limit of 3 and attacks at 0, 300 and
        // 600 ms, one at 900 is ignored and one at 1000 is accepted, because the first has dropped
        // out.
        while (!c->attackTimes.empty() && now - c->attackTimes.front() >= std::chrono::seconds(1))
            c->attackTimes.pop_front();
        if (!inBattle || point <= 0 || static_cast<int>(c->attackTimes.size()) >= opt.maxAttacksPerSecond) {
            ++stats.ignoredAttacks;
            return true;
        }
        // Ignored attacks are not recorded, so tapping too fast does not lengthen the block.
        c->attackTimes.push_back(now);
        std::int64_t cap = MaxDamage(c->member);
        // Too large a hit is cut and not refused; the others and the totals get the same cut
        // value.
        if (point > cap) {
            ++stats.cappedAttacks;
            point = cap;
        }
        // While c->room is set the track is at least 1, so the index is valid.
        Seat& seat = room->seats[static_cast<size_t>(c->track - 1)];
        Broadcast(*room, Packet(PACKET_S2C_PROTOCOL_USER_ATTACK).Long(uid).Long(NowMs()).Long(point).Done(), uid);
        Damage(*room, seat, point);
        return true;
    }
    case PACKET_C2S_PROTOCOL_USER_SUPERPOWER: {
        if (!minLength(20))
            return true;
        // A time of 90000 becomes 60000 and a negative one 0. The packet is only passed on; damage
        // comes in through USER_ATTACK.
        std::int64_t time = std::clamp<std::int64_t>(r.Long(), 0, MAX_SUPERPOWER_MS);
        if (!inBattle) {
            ++stats.ignoredAttacks;
            return true;
        }
        Broadcast(*room, Packet(PACKET_S2C_PROTOCOL_USER_SUPERPOWER).Long(uid).Long(time).Done(), uid);
        return true;
    }
    default:
        return true;
    }
}

// Binds the connection to a member and seats it. An unknown member, or one already connected, gets
// an error text and is closed after it has left; the older connection is not touched.
void BattleServer::Impl::OnLogin(const std::shared_ptr<Client>& c, std::int64_t uid) {
    std::optional<BattleMember> m = opt.accounts ? opt.accounts->LookupMember(uid) : std::nullopt;
    if (!m) {
        hero::Log::Warn("battle server: login of unknown member " + std::to_string(uid));
        Send(c, Packet(PACKET_BOTH_PROTOCOL_ERROR).String(TEXT_UNKNOWN_MEMBER).Done());
        CloseAfterFlush(c);
        return;
    }
    if (members.count(uid)) {
        hero::Log::Warn("battle server: member " + std::to_string(uid) + " is already connected");
        Send(c, Packet(PACKET_BOTH_PROTOCOL_ERROR).String(TEXT_ALREADY_IN_BATTLE).Done());
        CloseAfterFlush(c);
        return;
    }
    // The binding must be complete before Place, which uses the uid to leave the newcomer out of
    // the broadcast.
    c->loggedIn = true;
    c->memberUID = uid;
    c->member = *m;
    // The uid from the login counts, whatever the account record holds, so seat, map and packet
    // checks agree.
    c->member.memberUID = uid;
    members[uid] = c;
    Place(c);
}

// ---- rooms ----

std::int64_t BattleServer::Impl::MaxDamage(const BattleMember& m) const {
    // A positive limit from the account replaces the computed one.
    if (m.maxAttackDamage > 0)
        return m.maxAttackDamage;
    // Fire power, buffs and the critical and super power additions stay below this bound.
    std::int64_t sum = std::max<std::int64_t>(m.attackPoint, 0) + std::max<std::int64_t>(m.criticalAttackPoint, 0) +
                       std::max<std::int64_t>(m.superPowerPoint, 0);
    // Points of 200, 50 and 0 give 750. The minimum of 1 leaves room for a hit even without any
    // points.
    return std::max<std::int64_t>(1, sum * 3);
}

// Shares one buffer among the human seats. The default for except is the lowest 64-bit value,
// meant to leave nobody out.
void BattleServer::Impl::Broadcast(Room& r, const std::shared_ptr<const Bytes>& data, std::int64_t except) {
    for (auto& s : r.seats)
        if (s.taken && !s.bot && s.client && s.member.memberUID != except)
            Send(s.client, data);
}

// Takes the first waiting room with a free seat, so rooms fill one after another before a new one
// opens.
void BattleServer::Impl::Place(const std::shared_ptr<Client>& c) {
    auto now = Clock::now();
    std::shared_ptr<Room> room;
    for (auto& r : rooms)
        if (r->phase == Room::Phase::Waiting && !r->filled && r->FreeSeat() >= 0) {
            room = r;
            break;
        }
    if (!room) {
        room = std::make_shared<Room>(io, nextRoomId++);
        room->openedAt = now;
        room->fillAt = now + std::chrono::milliseconds(opt.fillWaitMs);
        // Keeps readyAt from falling before fillAt, so the bots are seated before the room turns
        // ready.
        int readyMs = std::max(opt.readyMs, opt.fillWaitMs);
        room->readyAt = now + std::chrono::milliseconds(readyMs);
        room->readyEndMs = NowMs() + readyMs;
        room->monsterUID = opt.monsters.empty() ? 1001 : opt.monsters[static_cast<size_t>(Rand(0, static_cast<int>(opt.monsters.size()) - 1))];
        room->bgID = Rand(1, 5);
        rooms.push_back(room);
        // Starts the room's clock; from here Tick keeps it going.
        ScheduleTick(room);
    }
    int index = room->FreeSeat();
    Seat& seat = room->seats[static_cast<size_t>(index)];
    seat = Seat{};
    seat.taken = true;
    seat.client = c;
    seat.member = c->member;
    c->room = room;
    c->track = index + 1;

    Packet in(PACKET_S2C_PROTOCOL_ROOM_IN);
    in.Long(static_cast<std::int64_t>(room->id)).Long(room->readyEndMs).Int(c->track).Long(room->monsterUID).Int(room->bgID);
    int others = 0;
    Bytes records;
    for (int i = 0; i < ROOM_SIZE; ++i) {
        const Seat& s = room->seats[static_cast<size_t>(i)];
        if (!s.taken || i == index)
            continue;
        Bytes rec = PlayerRecord(s.member, i + 1);
        records.insert(records.end(), rec.begin(), rec.end());
        ++others;
    }
    // The count must come before the records, so they were collected in a separate buffer.
    in.Int(others).Raw(records);
    Send(c, in.Done());
    Broadcast(*room, Packet(PACKET_S2C_PROTOCOL_USER_IN).Raw(PlayerRecord(c->member, c->track)).Done(), c->memberUID);
    hero::Log::Info("battle server: member " + std::to_string(c->memberUID) + " seated on track " +
                    std::to_string(c->track) + " of room " + std::to_string(room->id));
}

void BattleServer::Impl::Leave(const std::shared_ptr<Client>& c) {
    // Takes the pointer from the client, which makes a second call harmless. After GameOver it is
    // already empty, so nothing is announced for a finished room.
    std::shared_ptr<Room> room = std::move(c->room);
    if (!room || c->track < 1)
        return;
    Seat& seat = room->seats[static_cast<size_t>(c->track - 1)];
    if (seat.client == c) {
        std::int64_t uid = seat.member.memberUID;
        // Cleared before the broadcast and the head count, so the leaver is in neither. The damage
        // total goes too, so there is no rank or payout for this member.
        seat = Seat{};
        if (room->phase != Room::Phase::Over)
            Broadcast(*room, Packet(PACKET_S2C_PROTOCOL_USER_OUT).Long(uid).Done());
    }
    c->track = 0;
    if (room->Humans() == 0 && room->phase != Room::Phase::Over)
        CloseRoom(room);
}

// Stops the timer and takes the room off the list. The caller must hold a pointer of its own and
// not pass an element of rooms, because erase moves elements while still comparing with r.
void BattleServer::Impl::CloseRoom(const std::shared_ptr<Room>& r) {
    // Needed besides cancel(), which cannot stop a handler that is already queued.
    r->closed = true;
    r->tick.cancel();
    std::erase(rooms, r);
}

void BattleServer::Impl::ScheduleTick(const std::shared_ptr<Room>& r) {
    // Set anew after each tick, so the time a tick takes adds to the interval.
    r->tick.expires_after(std::chrono::milliseconds(TICK_MS));
    // The pending wait does not own the room; if the room is gone, lock() fails and the handler
    // returns.
    std::weak_ptr<Room> weak = r;
    r->tick.async_wait([this, weak](const asio::error_code& ec) {
        auto room = weak.lock();
        if (ec || !room || room->closed)
            return;
        try {
            Tick(room);
        } catch (const std::exception& e) {
            hero::Log::Error(std::string("battle server: room failed: ") + e.what());
            CloseRoom(room);
        }
    });
}

// Puts a bot in each free seat and announces it. Runs once per room, so a seat freed later stays
// empty.
void BattleServer::Impl::FillWithBots(Room& r) {
    r.filled = true;
    BattleMember model;
    int humans = 0;
    std::int64_t attack = 0;
    for (const auto& s : r.seats)
        if (s.taken && !s.bot) {
            if (humans == 0)
                model = s.member;
            attack += s.member.attackPoint;
            ++humans;
        }
    // The average of the human attack points in whole numbers, at least 10: 30 and 41 give 35.
    attack = std::max<std::int64_t>(10, humans ? attack / humans : 10);
    for (int i = 0; i < ROOM_SIZE; ++i) {
        Seat& s = r.seats[static_cast<size_t>(i)];
        if (s.taken)
            continue;
        s = Seat{};
        s.taken = true;
        s.bot = true;
        s.member = model;
        // A uid of its own is needed because attacks, hits and results name players by uid.
        s.member.memberUID = nextBotUid++;
        s.member.nickname = BOT_NAMES[static_cast<size_t>(Rand(0, static_cast<int>(std::size(BOT_NAMES)) - 1))];
        s.member.fireType = Rand(1, 4);
        s.member.attackPoint = attack;
        s.member.evasionPoint = 10;
        Broadcast(r, Packet(PACKET_S2C_PROTOCOL_USER_IN).Raw(PlayerRecord(s.member, i + 1)).Done());
    }
}

void BattleServer::Impl::StartBattle(Room& r) {
    auto now = Clock::now();
    r.phase = Room::Phase::Game;
    if (opt.monsterHp > 0) {
        r.maxHp = opt.monsterHp;
    } else {
        // About what the seats deal in the battle's time at a steady pace, so a room that keeps
        // tapping wins.
        double seconds = opt.battleMs / 1000.0;
        double perSecond = 0;
        for (const auto& s : r.seats)
            if (s.taken)
                perSecond += s.bot ? s.member.attackPoint * 1000.0 / std::max(1, opt.botAttackMs)
                                   : std::max<std::int64_t>(1, s.member.attackPoint) * 2.5;
        // Humans are reckoned at 2.5 hits a second and bots at one per botAttackMs. Two humans
        // with 40 points in a 30 s battle: 200 * 30 * 0.8, about 4800. Weak rooms still face 1000.
        r.maxHp = std::max<std::int64_t>(1000, static_cast<std::int64_t>(perSecond * seconds * 0.8));
    }
    r.hp = r.maxHp;
    // endAt drives the server; the packet below carries the same end on the NowMs clock for
    // clients.
    r.endAt = now + std::chrono::milliseconds(opt.battleMs);
    r.nextMonsterAttack = now + std::chrono::milliseconds(Rand(opt.monsterAttackMinMs, opt.monsterAttackMaxMs));
    for (auto& s : r.seats)
        if (s.bot)
            s.nextBotAttack = now + std::chrono::milliseconds(Rand(opt.botAttackMs / 2, opt.botAttackMs * 3 / 2));
    Broadcast(r, Packet(PACKET_S2C_PROTOCOL_START).Long(NowMs() + opt.battleMs).Long(r.maxHp).Done());
}

// The one place where the monster loses hit points. The battle is not ended here but at the next
// tick, so hits until then still add to the totals.
void BattleServer::Impl::Damage(Room& r, Seat& s, std::int64_t point) {
    s.totalPoint += point;
    r.hp = std::max<std::int64_t>(0, r.hp - point);
    r.hpDirty = true;
}

void BattleServer::Impl::RunBots(Room& r, Clock::time_point now) {
    for (auto& s : r.seats) {
        if (!s.bot || now < s.nextBotAttack)
            continue;
        // With botAttackMs 1000 the next hit comes after 500 to 1500 ms.
        s.nextBotAttack = now + std::chrono::milliseconds(Rand(opt.botAttackMs / 2, opt.botAttackMs * 3 / 2));
        // Between 80 and 120 percent: 100 attack points hit for 80 to 119.
        auto point = static_cast<std::int64_t>(s.member.attackPoint * (0.8 + 0.4 * Rand01()));
        point = std::max<std::int64_t>(1, point);
        Broadcast(r, Packet(PACKET_S2C_PROTOCOL_USER_ATTACK).Long(s.member.memberUID).Long(NowMs()).Long(point).Done());
        Damage(r, s, point);
    }
}

// Ends hits that are over, then starts at most one new attack. A hit lowers nothing on the server;
// it is announced and later ended.
void BattleServer::Impl::RunMonster(Room& r, Clock::time_point now) {
    for (auto it = r.attackEnds.begin(); it != r.attackEnds.end();) {
        if (now >= it->first) {
            Broadcast(r, Packet(PACKET_S2C_PROTOCOL_MONSTER_ATTACK_END).Long(it->second).Done());
            it = r.attackEnds.erase(it);
        } else {
            ++it;
        }
    }
    if (now < r.nextMonsterAttack)
        return;
    // Drawn before the target, so a miss or a hero still being hit costs the monster its turn.
    r.nextMonsterAttack = now + std::chrono::milliseconds(Rand(opt.monsterAttackMinMs, opt.monsterAttackMaxMs));
    std::vector<Seat*> targets;
    for (auto& s : r.seats)
        if (s.taken)
            targets.push_back(&s);
    if (targets.empty())
        return;
    Seat& target = *targets[static_cast<size_t>(Rand(0, static_cast<int>(targets.size()) - 1))];
    std::int64_t uid = target.member.memberUID;
    for (const auto& e : r.attackEnds)
        if (e.second == uid)
            return; // that hero is still being hit
    // Evasion is a chance in percent, held between 0 and 60: a value of 25 makes a quarter of the
    // attacks miss.
    double evasion = std::clamp<double>(target.member.evasionPoint, 0, MAX_EVASION);
    if (Rand01() * 100.0 < evasion) {
        Broadcast(r, Packet(PACKET_S2C_PROTOCOL_MONSTER_ATTACK_MISS).Long(uid).Done());
        return;
    }
    Broadcast(r, Packet(PACKET_S2C_PROTOCOL_MONSTER_ATTACK).Long(uid).Done());
    // The option can lengthen a hit but not shorten it below the minimum.
    int endMs = std::max(opt.monsterAttackEndMs, MIN_MONSTER_ATTACK_END_MS);
    r.attackEnds.emplace_back(now + std::chrono::milliseconds(endMs), uid);
}

void BattleServer::Impl::Tick(const std::shared_ptr<Room>& r) {
    auto now = Clock::now();
    switch (r->phase) {
    case Room::Phase::Waiting:
        // Bots may join well before the room turns ready, so players see them arrive while they
        // wait.
        if (!r->filled && now >= r->fillAt)
            FillWithBots(*r);
        if (now >= r->readyAt) {
            if (!r->filled)
                FillWithBots(*r);
            r->phase = Room::Phase::Ready;
            r->startAt = now + std::chrono::milliseconds(opt.startDelayMs);
            Broadcast(*r, Packet(PACKET_S2C_PROTOCOL_READY).Long(r->readyEndMs).Done());
        }
        break;
    case Room::Phase::Ready:
        if (now >= r->startAt)
            StartBattle(*r);
        break;
    case Room::Phase::Game:
        RunBots(*r, now);
        RunMonster(*r, now);
        if (r->hpDirty) {
            r->hpDirty = false;
            Broadcast(*r, Packet(PACKET_S2C_PROTOCOL_MONSTER_HP).Long(r->hp).Done());
        }
        // Checked after the hits of this tick. If the monster dies in the tick in which time runs
        // out, GameOver counts it as killed.
        if (r->hp <= 0 || now >= r->endAt) {
            GameOver(r);
            // Leaves without rearming, because the room has just been closed.
            return;
        }
        break;
    case Room::Phase::Over:
        return;
    }
    ScheduleTick(r);
}

// Ranks the seats, credits the humans, sends the results and closes the room. Clients stay
// connected but lose their room, so later attacks are ignored and Leave has nothing to do.
void BattleServer::Impl::GameOver(const std::shared_ptr<Room>& r) {
    r->phase = Room::Phase::Over;
    bool killed = r->hp <= 0;
    // Ends open hits now, because no further tick will do it.
    for (const auto& e : r->attackEnds)
        Broadcast(*r, Packet(PACKET_S2C_PROTOCOL_MONSTER_ATTACK_END).Long(e.second).Done());
    r->attackEnds.clear();

    std::vector<Seat*> order;
    for (auto& s : r->seats)
        if (s.taken)
            order.push_back(&s);
    // Most damage first; equal damage keeps the seat order.
    std::stable_sort(order.begin(), order.end(), [](const Seat* a, const Seat* b) { return a->totalPoint > b->totalPoint; });

    struct Line {
        Seat* seat;
        int rank;
        std::int64_t gold;
        int boxType;
        int isSuccessTakeBox;
        int rankPoint;
    };
    std::vector<Line> lines;
    std::map<std::int64_t, int> questItems;
    int players = static_cast<int>(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        Seat& s = *order[i];
        // Seats after the fifth use the last row of the tables.
        size_t k = std::min<size_t>(i, 4);
        // Third place with the monster killed gets 300 gold, box 1 and 15 rank points; after a
        // loss 150, no box and 3.
        Line line{&s, static_cast<int>(i + 1), killed ? GOLD_WIN[k] : GOLD_LOSE[k], killed ? BOX_WIN[k] : BOX_LOSE[k], 1,
                  killed ? RANK_POINT_WIN[k] : RANK_POINT_LOSE[k]};
        if (s.bot) {
            // A bot has no account, so its box counts as taken whenever there is one; 0 stands for
            // taken.
            line.isSuccessTakeBox = line.boxType > 0 ? 0 : 1;
        } else {
            BattleCredit credit;
            credit.memberUID = s.member.memberUID;
            credit.monsterUID = r->monsterUID;
            credit.monsterKilled = killed;
            credit.playerCount = players;
            credit.rank = line.rank;
            credit.totalPoint = s.totalPoint;
            credit.rewardGold = line.gold;
            credit.boxType = line.boxType;
            credit.rankPoint = line.rankPoint;
            // Called on the server thread, so all rooms and connections wait for it.
            BattleCreditOutcome out = opt.accounts ? opt.accounts->CreditResult(credit) : BattleCreditOutcome{};
            if (!out.credited) {
                // Nothing reached the account, so nothing is announced as won.
                hero::Log::Error("battle server: result of member " + std::to_string(credit.memberUID) +
                                 " not credited: " + out.error);
                line.gold = 0;
                line.rankPoint = 0;
                line.isSuccessTakeBox = 1;
            } else {
                // Credited does not mean the box was taken; the account store reports that
                // separately.
                line.isSuccessTakeBox = (line.boxType > 0 && out.boxTaken) ? 0 : 1;
                questItems[credit.memberUID] = out.questItemID;
            }
        }
        lines.push_back(line);
    }

    Bytes records;
    for (const auto& l : lines) {
        hero::ByteWriter w;
        w.Long(l.seat->member.memberUID).Int(l.rank).Long(l.seat->totalPoint).Int(l.boxType).Int(l.isSuccessTakeBox);
        w.Long(l.gold).Int(l.rankPoint);
        const Bytes& b = w.Data();
        records.insert(records.end(), b.begin(), b.end());
    }
    for (auto& s : r->seats) {
        if (!s.taken || s.bot || !s.client)
            continue;
        // Members without a credited result get 0.
        int quest = questItems.count(s.member.memberUID) ? questItems[s.member.memberUID] : 0;
        Send(s.client, Packet(PACKET_S2C_PROTOCOL_GAMEOVER).Int(quest).Int(static_cast<std::int32_t>(lines.size())).Raw(records).Done());
    }
    ++stats.battlesFinished;
    hero::Log::Info("battle server: room " + std::to_string(r->id) + (killed ? " won" : " lost") + " with " +
                    std::to_string(players) + " seats");
    // Players stay connected until they leave; the room is done.
    for (auto& s : r->seats)
        if (s.client)
            s.client->room.reset();
    CloseRoom(r);
}

// ---- BattleServer ----

BattleServer::BattleServer() : impl_(std::make_unique<Impl>()) {}

// Joins the thread before Impl is destroyed; destroying a joinable std::thread would end the
// process.
BattleServer::~BattleServer() { Stop(); }

// Opens the port and starts the server thread. On failure it returns false with a reason in error,
// if given, and the server is not running.
bool BattleServer::Start(int port, const BattleServerOptions& options, std::string* error) {
    if (impl_->running) {
        if (error)
            *error = "already running";
        return false;
    }
    if (!options.accounts) {
        if (error)
            *error = "no account store";
        return false;
    }
    // Each start begins with fresh state: counters and ids start over, and the io context stopped
    // by an earlier Stop is not used again.
    impl_ = std::make_unique<Impl>();
    Impl& m = *impl_;
    m.opt = options;
    // A seed other than 0 gives a repeatable sequence of random numbers; 0 takes one from the
    // system.
    m.rng.seed(options.randomSeed ? options.randomSeed : std::random_device{}());
    try {
        tcp::endpoint ep(asio::ip::make_address(options.host), static_cast<unsigned short>(port));
        m.acceptor.emplace(m.io);
        m.acceptor->open(ep.protocol());
        m.acceptor->set_option(tcp::acceptor::reuse_address(true));
        m.acceptor->bind(ep);
        m.acceptor->listen();
        // Read back because port 0 lets the system choose a free one.
        m.port = m.acceptor->local_endpoint().port();
    } catch (const std::exception& e) {
        if (error)
            *error = std::string("battle server cannot listen on ") + options.host + ":" + std::to_string(port) + ": " +
                     e.what();
        m.acceptor.reset();
        return false;
    }
    m.work.emplace(asio::make_work_guard(m.io));
    // Work is queued before the thread starts; no handler runs until it calls io.run().
    m.Accept();
    m.heartbeat.expires_after(std::chrono::milliseconds(m.opt.heartbeatMs));
    m.heartbeat.async_wait([&m](const asio::error_code& ec) {
        if (!ec)
            m.Heartbeat();
    });
    m.running = true;
    m.thread = std::thread([&m] {
        // An exception that leaves a handler also leaves run(), so the loop enters it again. A
        // normal return means the context was stopped.
        for (;;) {
            try {
                m.io.run();
                return;
            } catch (const std::exception& e) {
                hero::Log::Error(std::string("battle server: ") + e.what());
            }
        }
    });
    hero::Log::Info("battle server listening on " + options.host + ":" + std::to_string(m.port));
    return true;
}

int BattleServer::Port() const { return impl_->running ? impl_->port : 0; }

bool BattleServer::IsRunning() const { return impl_->running; }

// Shuts down in order: connections and rooms on the server thread, then the loop, then the thread.
// A second call returns at once. It must not be called from the server thread, because Run would
// wait for itself.
void BattleServer::Stop() {
    Impl& m = *impl_;
    if (!m.running)
        return;
    m.Run([&m] {
        asio::error_code ignored;
        m.acceptor->close(ignored);
        m.heartbeat.cancel();
        std::vector<std::shared_ptr<Client>> all;
        for (auto& [id, c] : m.clients)
            all.push_back(c);
        for (auto& c : all)
            m.Close(c, "server stopped");
        // Loops over a copy because CloseRoom removes entries from rooms.
        for (auto& r : std::vector<std::shared_ptr<Room>>(m.rooms))
            m.CloseRoom(r);
        return 0;
    });
    m.work.reset();
    // Ends the loop without waiting for handlers that are still queued.
    m.io.stop();
    if (m.thread.joinable())
        m.thread.join();
    m.running = false;
}

namespace {
template <class F>
bool WithMember(BattleServer::Impl& m, bool running, std::int64_t uid, F fn) {
    // Tested first, because without the thread Run would wait forever.
    if (!running)
        return false;
    return m.Run([&m, uid, &fn] {
        auto it = m.members.find(uid);
        if (it == m.members.end() || it->second->closed)
            return false;
        // Keeps the client alive while fn runs, even if fn closes it and the map entry goes.
        std::shared_ptr<Client> c = it->second;
        fn(c);
        return true;
    });
}
} // namespace

// True means the member was found, not that the text arrived. The connection stays open, unlike
// after a refused login.
bool BattleServer::SendError(std::int64_t memberUID, const std::string& text) {
    return WithMember(*impl_, impl_->running, memberUID, [&](const std::shared_ptr<Client>& c) {
        impl_->Send(c, Packet(PACKET_BOTH_PROTOCOL_ERROR).String(text).Done());
    });
}

bool BattleServer::SendMessage(std::int64_t memberUID, const std::string& text) {
    return WithMember(*impl_, impl_->running, memberUID, [&](const std::shared_ptr<Client>& c) {
        impl_->Send(c, Packet(PACKET_BOTH_PROTOCOL_MESSAGE).String(text).Done());
    });
}

// The member still gets other packets, and its own silence limit still applies.
bool BattleServer::SetSilent(std::int64_t memberUID, bool silent) {
    return WithMember(*impl_, impl_->running, memberUID, [&](const std::shared_ptr<Client>& c) { c->silent = silent; });
}

// Sends the bytes as they are: no header or length is added, so the caller has to supply the whole
// packet.
bool BattleServer::SendRaw(std::int64_t memberUID, const std::vector<std::uint8_t>& bytes) {
    return WithMember(*impl_, impl_->running, memberUID, [&](const std::shared_ptr<Client>& c) {
        impl_->Send(c, std::make_shared<const Bytes>(bytes));
    });
}

// Closes at once; packets still in the queue are lost.
bool BattleServer::Drop(std::int64_t memberUID) {
    return WithMember(*impl_, impl_->running, memberUID,
                      [&](const std::shared_ptr<Client>& c) { impl_->Close(c, "dropped on demand"); });
}

BattleServer::Stats BattleServer::GetStats() const {
    Impl& m = *impl_;
    // Without the thread the counters are read directly and the three current counts below are not
    // filled in. They last until the next Start.
    if (!m.running)
        return m.stats;
    return m.Run([&m] {
        Stats s = m.stats;
        s.connections = static_cast<int>(m.clients.size());
        s.loggedIn = static_cast<int>(m.members.size());
        s.rooms = static_cast<int>(m.rooms.size());
        return s;
    });
}

} // namespace heroserver

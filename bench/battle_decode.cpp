// Decode throughput of the battle client's framing and packet decoding over a recorded battle
// stream: fed whole, in socket-read sized chunks, and one byte at a time.
#include <benchmark/benchmark.h>

#include <deque>
#include <functional>
#include <mutex>
#include <random>

#include "battle/BattleProtocol.h"
#include "battle/BattleStreamDecoder.h"
#include "platform/bytes/ByteStream.h"

namespace {

using hero::BattleProtocol;
using hero::Bytes;

Bytes Packet(int16_t protocol, const hero::ByteWriter& body) {
    hero::ByteWriter w;
    w.Short(protocol).Short(static_cast<int16_t>(4 + body.Size())).Raw(body.Data().data(), body.Size());
    return w.Take();
}

void Append(Bytes& out, const Bytes& p) { out.insert(out.end(), p.begin(), p.end()); }

hero::ByteWriter Player(int64_t uid, const char* nick, int track) {
    hero::ByteWriter w;
    w.Long(uid).String(nick);
    for (int i = 0; i < 9; ++i)
        w.Int(10 + i);
    w.Int(track);
    return w;
}

// What a five-seat room sends over a battle: the room, then a mix of attacks, charges, hit
// points, monster attacks and heartbeats in the proportions a busy battle has, then results.
Bytes RecordedBattle(int packets) {
    Bytes s;
    Append(s, Packet(BattleProtocol::PACKET_S2C_PROTOCOL_LOGIN, {}));
    hero::ByteWriter room;
    room.Long(1).Long(1700000005000).Int(1).Long(1003).Int(2).Int(2);
    for (auto& p : {Player(11, "철수", 2), Player(12, "영희", 3)})
        room.Raw(p.Data().data(), p.Size());
    Append(s, Packet(BattleProtocol::PACKET_S2C_PROTOCOL_ROOM_IN, room));
    for (auto& p : {Player(13, "민수", 4), Player(14, "Bot", 5)})
        Append(s, Packet(BattleProtocol::PACKET_S2C_PROTOCOL_USER_IN, p));
    std::mt19937 rng(7);
    int64_t hp = 1000000000;
    for (int i = 0; i < packets; ++i) {
        int kind = static_cast<int>(rng() % 100);
        hero::ByteWriter w;
        int64_t uid = 11 + static_cast<int64_t>(rng() % 4);
        if (kind < 40) {
            int64_t damage = 500 + static_cast<int64_t>(rng() % 1000);
            w.Long(uid).Long(0).Long(damage);
            Append(s, Packet(BattleProtocol::PACKET_S2C_PROTOCOL_USER_ATTACK, w));
        } else if (kind < 60) {
            w.Long(uid).Long(0).Int(static_cast<int32_t>(rng() % 5));
            Append(s, Packet(BattleProtocol::PACKET_S2C_PROTOCOL_USER_ATTACK_READY, w));
        } else if (kind < 90) {
            hp -= 700;
            w.Long(hp);
            Append(s, Packet(BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_HP, w));
        } else if (kind < 94) {
            w.Long(uid);
            Append(s, Packet(BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_ATTACK, w));
        } else if (kind < 97) {
            w.Long(uid);
            Append(s, Packet(BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_ATTACK_END, w));
        } else if (kind < 99) {
            Append(s, Packet(BattleProtocol::PACKET_BOTH_PROTOCOL_HEARTBEAT, w));
        } else {
            w.Long(uid).Long(5000);
            Append(s, Packet(BattleProtocol::PACKET_S2C_PROTOCOL_USER_SUPERPOWER, w));
        }
    }
    hero::ByteWriter over;
    over.Int(0).Int(5);
    for (int r = 1; r <= 5; ++r)
        over.Long(10 + r).Int(r).Long(1000 * r).Int(1).Int(0).Long(100).Int(5);
    Append(s, Packet(BattleProtocol::PACKET_S2C_PROTOCOL_GAMEOVER, over));
    return s;
}

// Does what a handler must at least do with each field: look at it.
class CountingSink : public hero::BattlePacketSink {
public:
    int64_t packets = 0;
    int64_t sum = 0;
    void OnPacket(const uint8_t*, size_t) override { ++packets; }
    void OnUserAttack(int64_t uid, int64_t, int64_t d) override { sum += uid + d; }
    void OnUserAttackReady(int64_t uid, int64_t, int32_t c) override { sum += uid + c; }
    void OnMonsterHp(int64_t hp) override { sum += hp; }
    void OnMonsterAttack(int64_t uid) override { sum += uid; }
    void OnMonsterAttackEnd(int64_t uid) override { sum += uid; }
    void OnUserSuperPower(int64_t uid, int64_t t) override { sum += uid + t; }
    void OnRoomIn(const uint8_t*, size_t, const hero::RoomInData& d) override { sum += d.players.size(); }
    void OnUserIn(const uint8_t*, size_t, const hero::RoomPlayerInfo& p) override { sum += p.TrackNo; }
    void OnGameOver(const uint8_t*, size_t, const hero::GameResultData& d) override { sum += d.results.size(); }
};

const Bytes& Stream() {
    static const Bytes s = RecordedBattle(50000);
    return s;
}

void Report(benchmark::State& state, const CountingSink& sink, int64_t bytes) {
    state.SetBytesProcessed(bytes);
    state.counters["packets/s"] = benchmark::Counter(static_cast<double>(sink.packets), benchmark::Counter::kIsRate);
    state.counters["bytes_per_packet"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(std::max<int64_t>(1, sink.packets)));
}

void BM_DecodeWhole(benchmark::State& state) {
    const Bytes& s = Stream();
    CountingSink sink;
    int64_t bytes = 0;
    for (auto _ : state) {
        hero::BattleStreamDecoder d(sink);
        d.Feed(s.data(), s.size());
        bytes += static_cast<int64_t>(s.size());
    }
    benchmark::DoNotOptimize(sink.sum);
    Report(state, sink, bytes);
}
BENCHMARK(BM_DecodeWhole);

// As the socket hands it over: reads of the client's receive buffer size.
void BM_DecodeReads(benchmark::State& state) {
    const Bytes& s = Stream();
    CountingSink sink;
    int64_t bytes = 0;
    for (auto _ : state) {
        hero::BattleStreamDecoder d(sink);
        for (size_t at = 0; at < s.size(); at += 8142)
            d.Feed(s.data() + at, std::min<size_t>(8142, s.size() - at));
        bytes += static_cast<int64_t>(s.size());
    }
    benchmark::DoNotOptimize(sink.sum);
    Report(state, sink, bytes);
}
BENCHMARK(BM_DecodeReads);

void BM_DecodeByteAtATime(benchmark::State& state) {
    const Bytes& s = Stream();
    CountingSink sink;
    int64_t bytes = 0;
    for (auto _ : state) {
        hero::BattleStreamDecoder d(sink);
        for (size_t at = 0; at < s.size(); ++at)
            d.Feed(s.data() + at, 1);
        bytes += static_cast<int64_t>(s.size());
    }
    benchmark::DoNotOptimize(sink.sum);
    Report(state, sink, bytes);
}
BENCHMARK(BM_DecodeByteAtATime);

// What the client's connection sink does with each event: a closure (packet bytes copied where
// the scene re-reads the packet) queued under a lock for the main thread, which drains the queue
// once a frame and runs each action.
class QueueingSink : public hero::BattlePacketSink {
public:
    int64_t packets = 0;
    int64_t sum = 0;
    void OnPacket(const uint8_t*, size_t) override { ++packets; }
    void OnUserAttackReady(int64_t uid, int64_t time, int32_t count) override {
        Queue([=, this] { sum += uid + time + count; });
    }
    void OnUserAttack(int64_t uid, int64_t time, int64_t damage) override {
        Queue([=, this] { sum += uid + time + damage; });
    }
    void OnUserSuperPower(int64_t uid, int64_t time) override { Queue([=, this] { sum += uid + time; }); }
    void OnMonsterHp(int64_t hp) override { Queue([=, this] { sum += hp; }); }
    void OnMonsterAttack(int64_t uid) override { Queue([=, this] { sum += uid; }); }
    void OnMonsterAttackEnd(int64_t uid) override { Queue([=, this] { sum += uid; }); }
    void OnRoomIn(const uint8_t* p, size_t n, const hero::RoomInData&) override {
        Queue([bytes = Bytes(p, p + n), this] { sum += static_cast<int64_t>(bytes.size()); });
    }
    void OnUserIn(const uint8_t* p, size_t n, const hero::RoomPlayerInfo& player) override {
        Queue([bytes = Bytes(p, p + n), uid = player.MemberUID, this] { sum += uid + static_cast<int64_t>(bytes.size()); });
    }
    void OnGameOver(const uint8_t* p, size_t n, const hero::GameResultData&) override {
        Queue([bytes = Bytes(p, p + n), this] { sum += static_cast<int64_t>(bytes.size()); });
    }
    // The main thread's side, once a frame.
    void Drain() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex);
            batch.swap(queue);
        }
        for (auto& action : batch)
            action();
    }

private:
    void Queue(std::function<void()> action) {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(action));
    }
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
};

// Socket-read sized chunks into the queueing sink, the queue drained after every read (a frame
// sees at most one read's worth): decode, queue and run, as a battle costs the client.
void BM_DecodeReadsQueued(benchmark::State& state) {
    const Bytes& s = Stream();
    QueueingSink sink;
    int64_t bytes = 0;
    for (auto _ : state) {
        hero::BattleStreamDecoder d(sink);
        for (size_t at = 0; at < s.size(); at += 8142) {
            d.Feed(s.data() + at, std::min<size_t>(8142, s.size() - at));
            sink.Drain();
        }
        bytes += static_cast<int64_t>(s.size());
    }
    benchmark::DoNotOptimize(sink.sum);
    state.SetBytesProcessed(bytes);
    state.counters["packets/s"] = benchmark::Counter(static_cast<double>(sink.packets), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeReadsQueued);

} // namespace

BENCHMARK_MAIN();

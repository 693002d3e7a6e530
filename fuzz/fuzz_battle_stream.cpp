// The battle stream decoder on arbitrary bytes. The first input byte seeds the piece sizes; the
// rest is the stream. Fed whole and fed in pieces it must report the same events, and nothing
// after a framing error.
#include <cstdint>
#include <string>
#include <vector>

#include "battle/BattleStreamDecoder.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace hero;

class LogSink : public BattlePacketSink {
public:
    std::vector<std::string> log;
    bool framingError = false;

    void Add(std::string event) {
        FUZZ_CHECK(!framingError, "event after a framing error: %s", event.c_str());
        log.push_back(std::move(event));
    }
    static std::string Bytes(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

    // OnFramed is left out: a header split across pieces is read once per attempt.
    void OnPacket(const uint8_t* p, size_t n) override { Add("packet " + Bytes(p, n)); }
    void OnHeartbeat() override { Add("heartbeat"); }
    void OnEcho() override { Add("echo"); }
    void OnLoginPrompt() override { Add("login"); }
    void OnError(const std::string& t) override { Add("error " + t); }
    void OnMessage(const std::string& t) override { Add("message " + t); }
    void OnReady(int64_t t) override { Add("ready " + std::to_string(t)); }
    void OnStart(int64_t e, int64_t hp) override { Add("start " + std::to_string(e) + " " + std::to_string(hp)); }
    void OnGameOver(const uint8_t* p, size_t n, const GameResultData&) override { Add("over " + Bytes(p, n)); }
    void OnRoomIn(const uint8_t* p, size_t n, const RoomInData&) override { Add("roomin " + Bytes(p, n)); }
    void OnUserIn(const uint8_t* p, size_t n, const RoomPlayerInfo&) override { Add("userin " + Bytes(p, n)); }
    void OnUserOut(int64_t u) override { Add("userout " + std::to_string(u)); }
    void OnUserAttackReady(int64_t u, int64_t t, int32_t c) override {
        Add("ready " + std::to_string(u) + " " + std::to_string(t) + " " + std::to_string(c));
    }
    void OnUserAttack(int64_t u, int64_t t, int64_t d) override {
        Add("attack " + std::to_string(u) + " " + std::to_string(t) + " " + std::to_string(d));
    }
    void OnUserSuperPower(int64_t u, int64_t t) override { Add("super " + std::to_string(u) + " " + std::to_string(t)); }
    void OnMonsterHp(int64_t hp) override { Add("hp " + std::to_string(hp)); }
    void OnMonsterAttack(int64_t u) override { Add("mattack " + std::to_string(u)); }
    void OnMonsterAttackEnd(int64_t u) override { Add("mend " + std::to_string(u)); }
    void OnMonsterAttackMiss(int64_t u) override { Add("mmiss " + std::to_string(u)); }
    void OnIgnored(int16_t p, int16_t l) override { Add("ignored " + std::to_string(p) + " " + std::to_string(l)); }
    void OnDropped(int16_t p, int16_t l, const std::string& why) override {
        Add("dropped " + std::to_string(p) + " " + std::to_string(l) + " " + why);
    }
    void OnFramingError(int16_t p, int16_t l) override {
        Add("framing " + std::to_string(p) + " " + std::to_string(l));
        framingError = true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    uint32_t seed = data[0] | 1u;
    const uint8_t* stream = data + 1;
    size_t n = size - 1;

    LogSink whole;
    BattleStreamDecoder a(whole);
    bool wholeOk = a.Feed(stream, n);
    FUZZ_CHECK(wholeOk == !whole.framingError, "Feed's result disagrees with the framing error");
    FUZZ_CHECK(wholeOk == !a.Broken(), "Broken() disagrees with Feed");

    LogSink pieces;
    BattleStreamDecoder b(pieces);
    bool piecesOk = true;
    size_t pos = 0;
    while (pos < n) {
        seed = seed * 1103515245u + 12345u;
        // Mostly tiny pieces (headers split), sometimes large ones; empty feeds too.
        size_t len = (seed >> 16) % ((seed & 0x100) ? 64 : 5);
        if (len > n - pos)
            len = n - pos;
        bool ok = b.Feed(stream + pos, len);
        if (!piecesOk)
            FUZZ_CHECK(!ok, "Feed accepted bytes after a framing error");
        piecesOk = piecesOk && ok;
        pos += len;
    }
    FUZZ_CHECK(piecesOk == wholeOk, "whole %d, pieces %d", int(wholeOk), int(piecesOk));
    FUZZ_CHECK(whole.log == pieces.log, "whole gave %zu events, pieces %zu", whole.log.size(), pieces.log.size());
    if (wholeOk)
        FUZZ_CHECK(a.Buffered() == b.Buffered(), "held %zu vs %zu bytes", a.Buffered(), b.Buffered());
    FUZZ_CHECK(a.Buffered() < 32768, "held %zu bytes", a.Buffered());
    return 0;
}

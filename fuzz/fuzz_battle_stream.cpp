// The battle stream decoder on arbitrary bytes. The first input byte seeds the piece sizes; the
// rest is the stream. Fed whole and fed in pieces it must report the same events, and nothing
// after a framing error.
#include <cstdint>
#include <string>

#include "battle/BattleStreamDecoder.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace hero;

// Each event goes into one buffer as a tag, its numbers and its length-prefixed bytes, so two
// logs are equal exactly when their events are; one buffer instead of a string per event keeps a
// run cheap on long streams of small packets.
class LogSink : public BattlePacketSink {
public:
    std::string log;
    size_t events = 0;
    bool framingError = false;

    void Tag(char tag) {
        FUZZ_CHECK(!framingError, "event '%c' after a framing error", tag);
        log.push_back(tag);
        ++events;
    }
    void Num(int64_t v) { log.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void Bytes(const void* p, size_t n) {
        Num(static_cast<int64_t>(n));
        log.append(static_cast<const char*>(p), n);
    }
    void Text(const std::string& t) { Bytes(t.data(), t.size()); }

    // OnFramed is left out: a header split across pieces is read once per attempt.
    void OnPacket(const uint8_t* p, size_t n) override { Tag('p'), Bytes(p, n); }
    void OnHeartbeat() override { Tag('h'); }
    void OnEcho() override { Tag('e'); }
    void OnLoginPrompt() override { Tag('l'); }
    void OnError(const std::string& t) override { Tag('E'), Text(t); }
    void OnMessage(const std::string& t) override { Tag('m'), Text(t); }
    void OnReady(int64_t t) override { Tag('r'), Num(t); }
    void OnStart(int64_t e, int64_t hp) override { Tag('s'), Num(e), Num(hp); }
    void OnGameOver(const uint8_t* p, size_t n, const GameResultData&) override { Tag('o'), Bytes(p, n); }
    void OnRoomIn(const uint8_t* p, size_t n, const RoomInData&) override { Tag('i'), Bytes(p, n); }
    void OnUserIn(const uint8_t* p, size_t n, const RoomPlayerInfo&) override { Tag('u'), Bytes(p, n); }
    void OnUserOut(int64_t u) override { Tag('U'), Num(u); }
    void OnUserAttackReady(int64_t u, int64_t t, int32_t c) override { Tag('R'), Num(u), Num(t), Num(c); }
    void OnUserAttack(int64_t u, int64_t t, int64_t d) override { Tag('a'), Num(u), Num(t), Num(d); }
    void OnUserSuperPower(int64_t u, int64_t t) override { Tag('S'), Num(u), Num(t); }
    void OnMonsterHp(int64_t hp) override { Tag('H'), Num(hp); }
    void OnMonsterAttack(int64_t u) override { Tag('M'), Num(u); }
    void OnMonsterAttackEnd(int64_t u) override { Tag('N'), Num(u); }
    void OnMonsterAttackMiss(int64_t u) override { Tag('X'), Num(u); }
    void OnIgnored(int16_t p, int16_t l) override { Tag('I'), Num(p), Num(l); }
    void OnDropped(int16_t p, int16_t l, const std::string& why) override { Tag('D'), Num(p), Num(l), Text(why); }
    void OnFramingError(int16_t p, int16_t l) override {
        Tag('F'), Num(p), Num(l);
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
    FUZZ_CHECK(whole.log == pieces.log, "whole gave %zu events, pieces %zu", whole.events, pieces.events);
    if (wholeOk)
        FUZZ_CHECK(a.Buffered() == b.Buffered(), "held %zu vs %zu bytes", a.Buffered(), b.Buffered());
    FUZZ_CHECK(a.Buffered() < 32768, "held %zu bytes", a.Buffered());
    return 0;
}

#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "battle/BattleRoomInfo.h"
#include "platform/bytes/ByteStream.h"

namespace hero {

// Receives the decoded packets of one stream, in stream order, on the decoding thread. The
// room packets also pass the whole packet so it can be handed on unchanged.
class BattlePacketSink {
public:
    virtual ~BattlePacketSink() = default;
    // A header was read off the buffer (whether or not the whole packet is there yet).
    virtual void OnFramed(int16_t protocol, int16_t length) {}
    // A whole packet (header included) is about to be decoded.
    virtual void OnPacket(const uint8_t* packet, size_t size) {}

    virtual void OnHeartbeat() {}
    virtual void OnEcho() {}
    virtual void OnLoginPrompt() {}
    virtual void OnError(const std::string& text) {}
    virtual void OnMessage(const std::string& text) {}
    virtual void OnReady(int64_t time) {}
    virtual void OnStart(int64_t endTime, int64_t hp) {}
    virtual void OnGameOver(const uint8_t* packet, size_t size, const GameResultData& data) {}
    virtual void OnRoomIn(const uint8_t* packet, size_t size, const RoomInData& data) {}
    virtual void OnUserIn(const uint8_t* packet, size_t size, const RoomPlayerInfo& player) {}
    virtual void OnUserOut(int64_t uid) {}
    virtual void OnUserAttackReady(int64_t uid, int64_t time, int32_t count) {}
    virtual void OnUserAttack(int64_t uid, int64_t time, int64_t damage) {}
    virtual void OnUserSuperPower(int64_t uid, int64_t time) {}
    virtual void OnMonsterHp(int64_t hp) {}
    virtual void OnMonsterAttack(int64_t uid) {}
    virtual void OnMonsterAttackEnd(int64_t uid) {}
    virtual void OnMonsterAttackMiss(int64_t uid) {}

    // A protocol number the client does not handle (the packet is skipped).
    virtual void OnIgnored(int16_t protocol, int16_t length) {}
    // A packet dropped whole because its body does not fit its layout.
    virtual void OnDropped(int16_t protocol, int16_t length, const std::string& reason) {}
    // A header whose length cannot be framed; the stream is unusable from here on.
    virtual void OnFramingError(int16_t protocol, int16_t length) {}
};

// Frames and decodes the battle server's byte stream. Whole packets are decoded in place at a
// read offset walking each incoming chunk; only an unfinished packet is kept, and it is
// completed from the next chunk before that chunk is walked. Every byte is looked at a fixed
// number of times, so any split of the stream costs time linear in its bytes.
class BattleStreamDecoder {
public:
    explicit BattleStreamDecoder(BattlePacketSink& sink) : sink(sink) {}

    // Appends the bytes and decodes every whole packet now buffered. Returns false once a header
    // could not be framed (length below 4); nothing more is decoded from this stream then.
    bool Feed(const uint8_t* data, size_t size);
    bool Feed(const Bytes& data) { return Feed(data.data(), data.size()); }
    // Bytes held that do not yet form a whole packet.
    size_t Buffered() const { return listBytes.size(); }
    bool Broken() const { return broken; }
    void Clear();

    // Decodes one whole packet (header included) and reports it to the sink.
    static void DecodePacket(const uint8_t* packet, size_t size, BattlePacketSink& sink);

private:
    // Frames from a contiguous span; returns the bytes consumed.
    size_t organizeData(const uint8_t* data, size_t size);

    BattlePacketSink& sink;
    // The unfinished packet (at most one, so at most 32767 bytes).
    Bytes listBytes;
    bool broken = false;
};

} // namespace hero

/*
 * Turns the callbacks of a stream decoder into text, one line per callback in the order they come.
 * A test feeds the decoder and then compares the lines with an expected list, so order, repeats
 * and values are checked together. The wording of each line is therefore part of what tests
 * compare.
 */
#pragma once
#include <string>
#include <vector>

#include "battle/BattleStreamDecoder.h"

namespace herotest {

// Writes every decoded packet as one short line, so streams compare as lists of text.
class RecordingSink : public hero::BattlePacketSink {
public:
    std::vector<std::string> lines;
    // Counted besides the text line, so a test can check for framing errors without searching the
    // list.
    int framingErrors = 0;

    void OnHeartbeat() override { Add("HEARTBEAT"); }
    void OnEcho() override { Add("ECHO"); }
    void OnLoginPrompt() override { Add("LOGIN"); }
    void OnError(const std::string& t) override { Add("ERROR " + t); }
    void OnMessage(const std::string& t) override { Add("MESSAGE " + t); }
    void OnReady(int64_t time) override { Add("READY " + S(time)); }
    void OnStart(int64_t e, int64_t hp) override { Add("START " + S(e) + " " + S(hp)); }
    // Of the raw packet only the size is kept, after the quest item and the number of results.
    void OnGameOver(const uint8_t*, size_t n, const hero::GameResultData& d) override {
        Add("GAMEOVER " + S(d.QuestItemID) + " " + S(d.results.size()) + " " + S(n));
    }
    void OnRoomIn(const uint8_t*, size_t n, const hero::RoomInData& d) override {
        // Seat, monster and background come first, then each player as name@seat, for example
        // "ROOM_IN 2 1001 3 Eight@1". An empty room ends after the background number.
        std::string s = "ROOM_IN " + S(d.MyTrackNo) + " " + S(d.MonsterUID) + " " + S(d.BGID);
        for (const auto& p : d.players)
            s += " " + p.NickName + "@" + S(p.TrackNo);
        Add(s);
    }
    void OnUserIn(const uint8_t*, size_t, const hero::RoomPlayerInfo& p) override {
        Add("USER_IN " + S(p.MemberUID) + " " + p.NickName + "@" + S(p.TrackNo));
    }
    void OnUserOut(int64_t uid) override { Add("USER_OUT " + S(uid)); }
    // READY_ATTACK keeps this apart from the READY line of the room.
    void OnUserAttackReady(int64_t uid, int64_t t, int32_t c) override { Add("READY_ATTACK " + S(uid) + " " + S(t) + " " + S(c)); }
    void OnUserAttack(int64_t uid, int64_t t, int64_t d) override { Add("ATTACK " + S(uid) + " " + S(t) + " " + S(d)); }
    void OnUserSuperPower(int64_t uid, int64_t t) override { Add("SUPERPOWER " + S(uid) + " " + S(t)); }
    void OnMonsterHp(int64_t hp) override { Add("HP " + S(hp)); }
    void OnMonsterAttack(int64_t uid) override { Add("MONSTER_ATTACK " + S(uid)); }
    void OnMonsterAttackEnd(int64_t uid) override { Add("MONSTER_ATTACK_END " + S(uid)); }
    void OnMonsterAttackMiss(int64_t uid) override { Add("MONSTER_ATTACK_MISS " + S(uid)); }
    void OnIgnored(int16_t p, int16_t l) override { Add("IGNORED " + S(p) + " " + S(l)); }
    // Only the protocol number is written; the length and the reason text are left out, so
    // expected lists do not depend on them.
    void OnDropped(int16_t p, int16_t, const std::string&) override { Add("DROPPED " + S(p)); }
    // Writes the length alone, without the protocol number.
    void OnFramingError(int16_t, int16_t l) override {
        ++framingErrors;
        Add("FRAMING " + S(l));
    }

private:
    // Takes numbers only. Small types such as int16_t are widened to int, so they print as digits.
    template <class T>
    static std::string S(T v) { return std::to_string(v); }
    void Add(std::string s) { lines.push_back(std::move(s)); }
};

} // namespace herotest

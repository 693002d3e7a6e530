/*
 * Turns the battle server's room, join and result packets into one shared picture of the current
 * room. The static decoders read a whole packet into a plain value and touch no instance, so the
 * stream decoder can run them on the decoding thread to check a packet; the Set methods for
 * packets run the same decoders again and store the outcome in the singleton. Such a setter stores
 * nothing until its decode has succeeded. Players enter and leave through Players and PlayersMap
 * together, and the two must keep holding the same objects.
 */
#include "battle/BattleRoomInfo.h"

#include <algorithm>

#include "platform/engine/Resources.h"
#include "platform/log/Log.h"
#include "platform/process/ProcessState.h"

namespace hero {

namespace {

// Holds the shared instance in a function-local static, constructed on the first call, so it is
// usable even while other statics are still being initialised.
std::unique_ptr<BattleRoomInfo>& Slot() {
    static std::unique_ptr<BattleRoomInfo> instance;
    return instance;
}

bool Fail(std::string* error, const char* text) {
    if (error)
        *error = text;
    return false;
}

// One player record at the reader's offset. The record's extent is known once it is read, so a
// seat out of range costs only that record; a record that does not fit ends the packet.
enum class PlayerRecord { Read, BadSeat, DoesNotFit };

// The fields are read without checks in between, relying on the reader to remember a failed read
// until Ok() is asked. The fixed part is 8 bytes of uid, 4 of name length and ten 4-byte ints, 52
// in all, which is PLAYER_RECORD_FIXED_SIZE; a field added or removed here must change that
// constant too. On BadSeat p is completely filled, so the caller can report its uid and seat.
PlayerRecord ReadPlayer(ByteReader& r, RoomPlayerInfo& p, std::string* error) {
    p.MemberUID = r.Long();
    p.NickName = r.String();
    p.SkinID = r.Int();
    p.ShirtsID = r.Int();
    p.PantsID = r.Int();
    p.HairID = r.Int();
    p.FaceID = r.Int();
    p.HeadID = r.Int();
    p.DecoID = r.Int();
    p.BossLevel = r.Int();
    p.FireType = r.Int();
    p.TrackNo = r.Int();
    if (!r.Ok()) {
        Fail(error, "player record does not fit the packet");
        return PlayerRecord::DoesNotFit;
    }
    if (p.TrackNo < BattleRoomInfo::TRACK_MIN || p.TrackNo > BattleRoomInfo::TRACK_MAX) {
        Fail(error, "player seat outside 1 to 5");
        return PlayerRecord::BadSeat;
    }
    return PlayerRecord::Read;
}

} // namespace

BattleRoomInfo& BattleRoomInfo::Instance() {
    auto& slot = Slot();
    if (!slot)
        slot = std::make_unique<BattleRoomInfo>();
    return *slot;
}

// References taken from Instance() dangle after this; the next Instance() call builds an empty
// room.
void BattleRoomInfo::ResetInstance() { Slot().reset(); }

BattleRoomInfo::BattleRoomInfo() {
    if (BattleBGs.empty()) {
        // A number without a sprite gets no key, so the map can have gaps. BGID is stored as the
        // server sent it, so a lookup has to allow for a miss.
        for (int k = 1; k <= BG_COUNT; ++k)
            if (const Sprite* s = Resources::LoadSprite(BG_PATH + std::to_string(k)))
                BattleBGs[k] = s;
    }
}

std::optional<RoomInData> BattleRoomInfo::DecodeRoomIn(const uint8_t* data, size_t size, std::string* error) {
    ByteReader r(data, size);
    r.Skip(4);
    r.Long(); // not read by the client
    RoomInData d;
    d.readyEndTime = r.Long();
    d.MyTrackNo = r.Int();
    d.MonsterUID = r.Long();
    d.BGID = r.Int();
    int32_t n = r.Int();
    if (!r.Ok()) {
        Fail(error, "shorter than its fixed fields");
        return std::nullopt;
    }
    if (d.MyTrackNo < TRACK_MIN || d.MyTrackNo > TRACK_MAX) {
        Fail(error, "own seat outside 1 to 5");
        return std::nullopt;
    }
    // Bounds the count before it sizes anything. With 104 bytes left at most 104 / 52 = 2 players
    // can follow, so a count of 3 fails here and a huge count never reaches reserve. Names take
    // extra bytes, so passing this check does not prove that the records fit; ReadPlayer still has
    // to check each one.
    if (n < 0 || static_cast<size_t>(n) > r.Remaining() / PLAYER_RECORD_FIXED_SIZE) {
        Fail(error, "player count does not fit the packet");
        return std::nullopt;
    }
    d.players.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        RoomPlayerInfo p;
        std::string why;
        // The reason goes to a local string, so a skipped seat leaves the caller's error untouched
        // when the decode as a whole succeeds.
        switch (ReadPlayer(r, p, &why)) {
        case PlayerRecord::Read:
            d.players.push_back(std::move(p));
            break;
        case PlayerRecord::BadSeat:
            // One odd record must not cost the player the whole room.
            d.skipped.push_back({p.MemberUID, p.TrackNo});
            break;
        case PlayerRecord::DoesNotFit:
            Fail(error, why.c_str());
            return std::nullopt;
        }
    }
    return d;
}

// A bad seat fails the whole packet here, unlike in DecodeRoomIn, because this one player is all
// the packet holds.
std::optional<RoomPlayerInfo> BattleRoomInfo::DecodeUserIn(const uint8_t* data, size_t size, std::string* error) {
    ByteReader r(data, size);
    r.Skip(4);
    RoomPlayerInfo p;
    if (ReadPlayer(r, p, error) != PlayerRecord::Read)
        return std::nullopt;
    return p;
}

std::optional<GameResultData> BattleRoomInfo::DecodeGameResult(const uint8_t* data, size_t size, std::string* error) {
    ByteReader r(data, size);
    r.Skip(4);
    GameResultData d;
    d.QuestItemID = r.Int();
    int32_t n = r.Int();
    if (!r.Ok()) {
        Fail(error, "shorter than its fixed fields");
        return std::nullopt;
    }
    // A result record has no variable part: 8 + 4 + 8 + 4 + 4 + 8 + 4 = 40 bytes. This check
    // therefore guarantees that the loop below stays within the packet.
    if (n < 0 || static_cast<size_t>(n) > r.Remaining() / RESULT_RECORD_SIZE) {
        Fail(error, "result count does not fit the packet");
        return std::nullopt;
    }
    d.results.resize(static_cast<size_t>(n));
    for (auto& x : d.results) {
        x.MemberUID = r.Long();
        x.Rank = r.Int();
        x.TotalPoint = r.Long();
        x.BoxType = r.Int();
        x.isSuccessTakeBox = r.Int();
        x.RewardGold = r.Long();
        x.RankPoint = r.Int();
        // Not carried by the packet, so it does not count towards the 40 bytes.
        x.RewardAddGold = 0;
    }
    if (!r.Ok()) { // cannot happen after the count check; kept as the reader's contract
        Fail(error, "result record does not fit the packet");
        return std::nullopt;
    }
    return d;
}

// The first record for a uid wins and a repeat is logged and dropped, so the list and the map stay
// the same size.
void BattleRoomInfo::AddPlayer(const RoomPlayerInfo& player) {
    if (PlayersMap.count(player.MemberUID)) {
        Log::Warn("problem : same user room in");
        return;
    }
    auto p = std::make_shared<RoomPlayerInfo>(player);
    PlayersMap.emplace(p->MemberUID, p);
    Players.push_back(std::move(p));
}

bool BattleRoomInfo::SetRoomIn(const Bytes& receivedData) {
    std::string error;
    auto d = DecodeRoomIn(receivedData.data(), receivedData.size(), &error);
    if (!d) {
        Log::Warn("ROOM_IN ignored: " + error);
        return false;
    }
    // Reached only after a full decode, so a bad packet leaves the old room in place. Both
    // containers must be emptied, or AddPlayer would reject returning members as duplicates.
    // Results and QuestItemID keep their values from the last result packet.
    Players.clear();
    PlayersMap.clear();
    ReadyEndTime = ServerTime::FromMillis(d->readyEndTime);
    MyTrackNo = d->MyTrackNo;
    MonsterUID = d->MonsterUID;
    BGID = d->BGID;
    for (const auto& p : d->players)
        AddPlayer(p);
    for (const auto& [uid, seat] : d->skipped)
        Log::Warn("ROOM_IN: player " + std::to_string(uid) + " skipped: seat " + std::to_string(seat) +
                  " outside 1 to 5");
    return true;
}

bool BattleRoomInfo::SetUserIn(const Bytes& receivedData) {
    std::string error;
    auto p = DecodeUserIn(receivedData.data(), receivedData.size(), &error);
    if (!p) {
        Log::Warn("USER_IN ignored: " + error);
        return false;
    }
    AddPlayer(*p);
    return true;
}

void BattleRoomInfo::SetUserOut(int64_t _uid) {
    auto it = PlayersMap.find(_uid);
    if (it == PlayersMap.end())
        return;
    std::shared_ptr<RoomPlayerInfo> p = it->second;
    // Compares pointers, not contents, which works because AddPlayer puts the same object into
    // both containers.
    std::erase(Players, p);
    PlayersMap.erase(it);
}

bool BattleRoomInfo::SetGameResult(const Bytes& receivedData) {
    std::string error;
    auto d = DecodeGameResult(receivedData.data(), receivedData.size(), &error);
    if (!d) {
        Log::Warn("GAMEOVER ignored: " + error);
        return false;
    }
    Results = std::move(d->results);
    QuestItemID = d->QuestItemID;
    std::stable_sort(Results.begin(), Results.end(),
                     [](const ResultInfo& a, const ResultInfo& b) { return a.Rank < b.Rank; });
    return true;
}

// The room owns the object: the pointer can dangle once the player leaves or the next ROOM_IN
// rebuilds the list, so look it up again rather than keep it.
const RoomPlayerInfo* BattleRoomInfo::FindPlayer(int64_t uid) const {
    auto it = PlayersMap.find(uid);
    return it == PlayersMap.end() ? nullptr : it->second.get();
}

namespace {
// ResetInstance accepts an empty slot, so it can run whether or not a room was ever created.
const ResetHook resetHook{ResetPhase::Battle, &BattleRoomInfo::ResetInstance};
} // namespace

} // namespace hero

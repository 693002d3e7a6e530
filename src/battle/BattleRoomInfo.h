#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "battle/ResultInfo.h"
#include "battle/RoomPlayerInfo.h"
#include "platform/bytes/ByteStream.h"
#include "clock/ServerTime.h"

namespace hero {

struct Sprite;

// The fields of a whole ROOM_IN packet.
struct RoomInData {
    int64_t readyEndTime = 0; // epoch ms
    int MyTrackNo = 0;
    int64_t MonsterUID = 0;
    int BGID = 0;
    std::vector<RoomPlayerInfo> players;
    // Records left out for a seat outside 1 to 5: (member uid, seat).
    std::vector<std::pair<int64_t, int>> skipped;
};

// The fields of a whole GAMEOVER packet.
struct GameResultData {
    int QuestItemID = 0;
    std::vector<ResultInfo> results; // packet order
};

// What the battle server has said about the current room. Filled on the main thread from the
// packets the battle client queues there; needs no lock.
class BattleRoomInfo {
public:
    static constexpr int TRACK_MIN = 1;
    static constexpr int TRACK_MAX = 5;
    static constexpr int PLAYER_RECORD_FIXED_SIZE = 52; // plus the nickname's bytes
    static constexpr int RESULT_RECORD_SIZE = 40;
    static constexpr int BG_COUNT = 5;
    static constexpr const char* BG_PATH = "UI/Battle/game_bg_";

    static BattleRoomInfo& Instance();
    // Drops the singleton (tests).
    static void ResetInstance();

    BattleRoomInfo();

    // Each takes a whole packet, header included. A packet that does not parse (a count, length
    // or seat that does not fit) changes nothing and returns false, with a log line.
    bool SetRoomIn(const Bytes& receivedData);
    bool SetUserIn(const Bytes& receivedData);
    void SetUserOut(int64_t _uid);
    bool SetGameResult(const Bytes& receivedData);

    // Strict decoders over one whole packet; `error` names the fault.
    static std::optional<RoomInData> DecodeRoomIn(const uint8_t* data, size_t size, std::string* error = nullptr);
    static std::optional<RoomPlayerInfo> DecodeUserIn(const uint8_t* data, size_t size, std::string* error = nullptr);
    static std::optional<GameResultData> DecodeGameResult(const uint8_t* data, size_t size, std::string* error = nullptr);

    // The room player of that id, or null.
    const RoomPlayerInfo* FindPlayer(int64_t uid) const;

    int MyTrackNo = 0;
    int64_t MonsterUID = 0;
    int BGID = 0;
    int QuestItemID = 0;
    ServerTime ReadyEndTime = ServerTime::MinValue();
    // The same objects in arrival order and by member id.
    std::vector<std::shared_ptr<RoomPlayerInfo>> Players;
    std::unordered_map<int64_t, std::shared_ptr<RoomPlayerInfo>> PlayersMap;
    // Rank ascending; equal ranks keep their packet order.
    std::vector<ResultInfo> Results;
    // Backgrounds 1..5 that exist as sprites.
    std::map<int, const Sprite*> BattleBGs;

private:
    void AddPlayer(const RoomPlayerInfo& player);
};

} // namespace hero

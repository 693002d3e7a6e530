/*
 * Carries one room player's id, name, appearance ids and battle values as a plain value type that
 * can be copied and compared.
 */
#pragma once
#include <cstdint>
#include <string>

namespace hero {

// One player of a battle room, as the battle server describes them.
class RoomPlayerInfo {
public:
    RoomPlayerInfo() = default;
    // Ten int parameters follow the name, so two swapped arguments still compile; keep to the
    // field order.
    RoomPlayerInfo(int64_t _memberUID, std::string _nickName, int _skinID, int _shirtsID, int _pantsID, int _hairID,
                   int _faceID, int _headID, int _decoID, int _bossLevel, int _fireType, int _trackNo)
        : MemberUID(_memberUID), NickName(std::move(_nickName)), SkinID(_skinID), ShirtsID(_shirtsID),
          PantsID(_pantsID), HairID(_hairID), FaceID(_faceID), HeadID(_headID), DecoID(_decoID),
          BossLevel(_bossLevel), FireType(_fireType), TrackNo(_trackNo) {}

    int64_t MemberUID = 0;
    std::string NickName;
    int SkinID = 0;
    int ShirtsID = 0;
    int PantsID = 0;
    int HairID = 0;
    int FaceID = 0;
    int HeadID = 0;
    int DecoID = 0;
    int BossLevel = 0;
    int FireType = 0;
    int TrackNo = 0; // 1-based seat

    // Compares all twelve fields, so a different nickname alone makes two entries unequal.
    bool operator==(const RoomPlayerInfo&) const = default;
};

} // namespace hero

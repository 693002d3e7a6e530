#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/Json.h"

namespace hero {

// The account's owned equipment pieces ("listMemberEquip"); a piece is owned at most once.
class EquipList {
public:
    class EquipMember {
    public:
        int64_t memberUID = 0;
        int32_t equipID = 0;
        int32_t level = 0; // 1 for a new piece

        EquipMember() = default;
        explicit EquipMember(const JsonValue& json);
        EquipMember(int64_t memberUID, int32_t equipID, int32_t level)
            : memberUID(memberUID), equipID(equipID), level(level) {}
        EquipMember(const EquipMember& other) = default;
        EquipMember& operator=(const EquipMember& other) = default;

        // The equipment table's kind of this piece (0 when the table lacks it).
        int equipType() const;
        // Attack (1), critical attack (5) or super power (6) at this level; 0 for another code
        // or a piece the equipment table lacks.
        int64_t GetCurrentStatL(int _stat) const;
        // Defence (2), evasion (3) or critical rate (4) at this level.
        float GetCurrentStatF(int _stat) const;
    };

    static constexpr const char* ANSWER_KEY = "listMemberEquip";

    static EquipList& Instance();
    static void ResetInstance();
    EquipList() = default;
    EquipList(const EquipList&) = delete;
    EquipList& operator=(const EquipList&) = delete;

    std::vector<EquipMember> Equips;
    std::unordered_map<int, EquipMember*> EquipsMap;

    // Rebuilds from the answer's array; a repeated id is an error and keeps the previous members.
    std::optional<std::string> InitList(const JsonValue& array);
    // The owned piece of an equipment id, or null.
    const EquipMember* GetEquip(int equipID) const;

private:
    static std::unique_ptr<EquipList> _instance;
};

} // namespace hero

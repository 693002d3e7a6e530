#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/Json.h"
#include "clock/ServerTime.h"
#include "tables/SpriteCache.h"

namespace hero {

struct Sprite;

// The account's bonus slots ("listMemberBuff") and the bonus and fire multipliers.
class BuffList {
public:
    static constexpr int BUFF_TYPE_ATTACK_POINT_5_PERCENT = 1;
    static constexpr int BUFF_TYPE_ATTACK_POINT_15_PERCENT = 2;
    static constexpr int BUFF_TYPE_CRITICAL_RATE_POINT_5_PERCENT = 3;
    static constexpr int BUFF_TYPE_CRITICAL_RATE_POINT_15_PERCENT = 4;
    static constexpr int BUFF_TYPE_TRAINING_POINT_5_PERCENT = 5;
    static constexpr int BUFF_TYPE_TRAINING_POINT_15_PERCENT = 6;
    static constexpr int BUFF_TYPE_GOLD_POINT_5_PERCENT = 7;
    static constexpr int BUFF_TYPE_GOLD_POINT_15_PERCENT = 8;
    // Group codes of GetBuffPower.
    static constexpr int BUFF_TYPE_ATTACK_POINT = 1;
    static constexpr int BUFF_TYPE_CRITICAL_RATE_POINT = 2;
    static constexpr int BUFF_TYPE_TRAINING_POINT = 3;

    class memberBuff {
    public:
        int64_t memberUID = 0;
        int32_t buffSlotNo = 0;
        int32_t buffSlotState = 0; // 0 usable, 1 locked
        int32_t buffType = -1;     // negative for none
        // MinValue when the server sent a negative end (no end time).
        ServerTime buffEndTime = ServerTime::MinValue();

        memberBuff() = default;
        explicit memberBuff(const JsonValue& json);
        // True while the bonus has an end time that has not passed on the server clock.
        bool isOnBuff() const;
    };

    static constexpr const char* ANSWER_KEY = "listMemberBuff";

    static BuffList& Instance();
    static void ResetInstance();
    BuffList() = default;
    BuffList(const BuffList&) = delete;
    BuffList& operator=(const BuffList&) = delete;

    std::vector<memberBuff> Buffs;
    static SpriteCache<int> BuffIcons;
    static SpriteCache<int> FireIcons;

    std::optional<std::string> InitList(const JsonValue& array);
    // Summed bonus fraction of a group over the slots whose bonus is on (callers multiply by
    // 1 + the result); 0 for another group code.
    float GetBuffPower(int _type) const;
    // Multiplier of fire kind 1..4 from the config table; 1 for any other value.
    static float GetFirePower(int _type);
    // "UI/Shop/buff/buff_icon_" + id and "UI/Shop/buff/fire_" + id; misses are not cached.
    static const Sprite* GetBuffIcon(int _id);
    static const Sprite* GetFireIcon(int _id);

private:
    static std::unique_ptr<BuffList> _instance;
};

} // namespace hero

/*
 * Turns the account's bonus slots into multipliers. InitList fills the slots from JSON, and
 * GetBuffPower sums those still running on the server clock at the moment of the call, so its
 * result can drop without a new list. Fire multipliers come from the config table and need no
 * instance.
 */
#include "state/BuffList.h"

#include "platform/engine/Resources.h"
#include "clock/ServerClock.h"
#include "platform/process/ProcessState.h"
#include "state/ListRebuild.h"
#include "tables/ConfigDB.h"

namespace hero {

std::unique_ptr<BuffList> BuffList::_instance;
SpriteCache<int> BuffList::BuffIcons;
SpriteCache<int> BuffList::FireIcons;

BuffList& BuffList::Instance() {
    if (!_instance)
        _instance = std::make_unique<BuffList>();
    return *_instance;
}

void BuffList::ResetInstance() {
    _instance.reset();
    BuffIcons.Clear();
    FireIcons.Clear();
}

BuffList::memberBuff::memberBuff(const JsonValue& json)
    : memberUID(json.GetLong("memberUID")),
      buffSlotNo(json.GetInt("buffSlotNo")),
      buffSlotState(json.GetInt("buffSlotState")),
      buffType(json.GetInt("buffType")) {
    // A negative end becomes MinValue, which isOnBuff treats as off.
    int64_t end = json.GetLong("buffEndTime");
    buffEndTime = end < 0 ? ServerTime::MinValue() : ServerTime::FromMillis(end);
}

bool BuffList::memberBuff::isOnBuff() const {
    return !buffEndTime.IsMin() && buffEndTime >= GetServerNow();
}

std::optional<std::string> BuffList::InitList(const JsonValue& array) {
    return ListRebuild::Build(array, ANSWER_KEY, Buffs);
}

// Group codes overlap slot codes: group 2 reads slot types 3 and 4, while slot type 2 is an attack
// bonus. Passing a slot's buffType here would pick the wrong group.
float BuffList::GetBuffPower(int _type) const {
    int small, large;
    switch (_type) {
    case BUFF_TYPE_ATTACK_POINT:
        small = BUFF_TYPE_ATTACK_POINT_5_PERCENT;
        large = BUFF_TYPE_ATTACK_POINT_15_PERCENT;
        break;
    case BUFF_TYPE_CRITICAL_RATE_POINT:
        small = BUFF_TYPE_CRITICAL_RATE_POINT_5_PERCENT;
        large = BUFF_TYPE_CRITICAL_RATE_POINT_15_PERCENT;
        break;
    case BUFF_TYPE_TRAINING_POINT:
        small = BUFF_TYPE_TRAINING_POINT_5_PERCENT;
        large = BUFF_TYPE_TRAINING_POINT_15_PERCENT;
        break;
    default:
        return 0.f;
    }
    float power = 0.f;
    // Bonuses add up rather than compound: two small ones and a large one running together give
    // 0.05 + 0.05 + 0.15 = 0.25.
    for (const memberBuff& buff : Buffs) {
        if (buff.buffType < 0 || !buff.isOnBuff())
            continue;
        if (buff.buffType == small)
            power += 0.05f;
        else if (buff.buffType == large)
            power += 0.15f;
    }
    return power;
}

float BuffList::GetFirePower(int _type) {
    if (_type < ConfigDB::FIRE_TYPE_1 || _type > ConfigDB::FIRE_TYPE_4)
        return 1.f;
    const ConfigDB& config = ConfigDB::Instance();
    // The four bonus ids must be consecutive: type 3 reads CONFIG_ID_FIRE_TYPE_BONUD_1 + 2, and
    // the base factor scales them all.
    return config.GetConfigFloat(ConfigDB::CONFIG_ID_FIRE_TYPE_BONUD_BASE) *
           config.GetConfigFloat(ConfigDB::CONFIG_ID_FIRE_TYPE_BONUD_1 - 1 + _type);
}

const Sprite* BuffList::GetBuffIcon(int _id) { return BuffIcons.LoadFound(_id, "UI/Shop/buff/buff_icon_" + std::to_string(_id)); }

const Sprite* BuffList::GetFireIcon(int _id) { return FireIcons.LoadFound(_id, "UI/Shop/buff/fire_" + std::to_string(_id)); }

namespace {
const ResetHook resetHook{ResetPhase::State, &BuffList::ResetInstance};
} // namespace

} // namespace hero

/*
 * Holds the owned equipment in one lazily created instance and works out each piece's stats from
 * the equipment table. A piece stores only its id and level, so stats are computed on each call
 * and follow the table. InitList fills the vector and the id map that GetEquip searches.
 */
#include "state/EquipList.h"

#include "platform/process/ProcessState.h"
#include "state/ListRebuild.h"
#include "tables/EquipDB.h"

namespace hero {

std::unique_ptr<EquipList> EquipList::_instance;

EquipList& EquipList::Instance() {
    if (!_instance)
        _instance = std::make_unique<EquipList>();
    return *_instance;
}

void EquipList::ResetInstance() { _instance.reset(); }

EquipList::EquipMember::EquipMember(const JsonValue& json)
    : memberUID(json.GetLong("memberUID")), equipID(json.GetInt("equipID")), level(json.GetInt("level")) {}

int EquipList::EquipMember::equipType() const { return EquipDB::Instance().GetEquip(equipID).equipType; }

// Level 1 gives the base value and each further level adds one step: base 100 with 10 per level is
// 140 at level 5. Level 0 falls one step below the base, giving 90. The level is widened before
// the subtraction so the lowest 32-bit value cannot overflow.
int64_t EquipList::EquipMember::GetCurrentStatL(int _stat) const {
    const EquipDB::EquipInfo* row = EquipDB::Instance().FindEquip(equipID);
    if (!row)
        return 0;
    int64_t base = 0, add = 0;
    switch (_stat) {
    case EquipDB::EQUIP_STAT_ATK: base = row->equipAttackPoint; add = row->addAttackPointPerLevel; break;
    case EquipDB::EQUIP_STAT_CRI_ATK: base = row->equipCriticalAttackPoint; add = row->addCriticalAttackPointPerLevel; break;
    case EquipDB::EQUIP_STAT_SP: base = row->equipSuperPowerPoint; add = row->addSuperPowerPointPerLevel; break;
    default: return 0;
    }
    // Wraps like 64-bit arithmetic rather than overflowing.
    uint64_t steps = static_cast<uint64_t>(static_cast<int64_t>(level) - 1);
    return static_cast<int64_t>(static_cast<uint64_t>(base) + steps * static_cast<uint64_t>(add));
}

// Same level rule for the stats kept as floats. The two getters share no stat code, so asking the
// wrong one returns 0 instead of failing.
float EquipList::EquipMember::GetCurrentStatF(int _stat) const {
    const EquipDB::EquipInfo* row = EquipDB::Instance().FindEquip(equipID);
    if (!row)
        return 0;
    float base = 0, add = 0;
    switch (_stat) {
    case EquipDB::EQUIP_STAT_DEF: base = row->equipDefencePoint; add = row->addDefencePointPerLevel; break;
    case EquipDB::EQUIP_STAT_EVA: base = row->equipEvasionPoint; add = row->addEvasionPointPerLevel; break;
    case EquipDB::EQUIP_STAT_CRI_RATE: base = row->equipCriticalRatePoint; add = row->addCriticalRatePointPerLevel; break;
    default: return 0;
    }
    return base + add * static_cast<float>(static_cast<int64_t>(level) - 1);
}

std::optional<std::string> EquipList::InitList(const JsonValue& array) {
    return ListRebuild::Build(array, ANSWER_KEY, Equips, EquipsMap, [](const EquipMember& m) { return m.equipID; });
}

// The pointer reaches into Equips, so a successful InitList or a reset invalidates it.
const EquipList::EquipMember* EquipList::GetEquip(int equipID) const {
    auto it = EquipsMap.find(equipID);
    return it == EquipsMap.end() ? nullptr : it->second;
}

namespace {
const ResetHook resetHook{ResetPhase::State, &EquipList::ResetInstance};
} // namespace

} // namespace hero

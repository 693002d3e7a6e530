// The profile's accessors that need the rules tables or the equipment collection.
#include <cmath>

#include "clock/ServerClock.h"
#include "state/EquipList.h"
#include "state/QuestData.h"
#include "state/UserDatas.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"
#include "tables/QuestDB.h"

namespace hero {

namespace {

// The equipped pieces in the order their values are added.
template <class Fn>
void ForEachEquipped(const UserDatas& user, Fn fn) {
    // Float sums depend on the order of addition, so reordering this list can change the last
    // digits of a GetCurrentStatF total.
    const int slots[] = {user.skinID, user.pantsID, user.shirtsID, user.headID, user.hairID, user.decoID, user.faceID};
    const EquipList& equips = EquipList::Instance();
    for (int id : slots) {
        // An id of zero or below is skipped before any lookup, as an empty slot.
        if (id <= 0)
            continue;
        // A worn piece the collection lacks adds nothing.
        if (const EquipList::EquipMember* member = equips.GetEquip(id))
            fn(*member);
    }
}

float LeftSeconds(ServerTime since, int configID) {
    float waitMillis = ConfigDB::Instance().GetConfigFloat(configID);
    // A NaN or infinite wait would spoil the time arithmetic, so it counts as no wait at all.
    if (!std::isfinite(waitMillis))
        waitMillis = 0;
    // The table holds milliseconds and AddSeconds takes seconds: a value of 90000 moves the moment
    // by 90 seconds.
    ServerTime ready = since.AddSeconds(static_cast<double>(waitMillis) / 1000.0);
    // The difference is returned unclamped, so a moment already past is not turned into zero here.
    return static_cast<float>(ready.SecondsFrom(GetServerNow()));
}

} // namespace

int64_t UserDatas::GetCurrentStatL(int _type) const {
    int64_t base;
    switch (_type) {
    case EquipDB::EQUIP_STAT_ATK: base = attackPoint; break;
    case EquipDB::EQUIP_STAT_CRI_ATK: base = criticalAttackPoint; break;
    case EquipDB::EQUIP_STAT_SP: base = superPowerPoint; break;
    // Any other code, the float statistics included, returns 0 before the equipment is visited.
    default: return 0;
    }
    // Summing in unsigned arithmetic makes an overflow wrap around; in int64_t it would be
    // undefined behaviour.
    uint64_t total = static_cast<uint64_t>(base);
    ForEachEquipped(*this, [&](const EquipList::EquipMember& m) { total += static_cast<uint64_t>(m.GetCurrentStatL(_type)); });
    return static_cast<int64_t>(total);
}

float UserDatas::GetCurrentStatF(int _type) const {
    float total;
    switch (_type) {
    case EquipDB::EQUIP_STAT_DEF: total = defencePoint; break;
    case EquipDB::EQUIP_STAT_EVA: total = evasionPoint; break;
    case EquipDB::EQUIP_STAT_CRI_RATE: total = criticalRatePoint; break;
    // The whole-number statistics end here with 0; they belong to GetCurrentStatL.
    default: return 0.f;
    }
    ForEachEquipped(*this, [&](const EquipList::EquipMember& m) { total += m.GetCurrentStatF(_type); });
    return total;
}

float UserDatas::GetLeftReserveTime1() const { return LeftSeconds(reserveTime1, ConfigDB::CONFIG_FREE_CASH); }

float UserDatas::GetLeftReserveTime2() const { return LeftSeconds(reserveTime2, ConfigDB::CONFIG_FREE_ACTION_POINT); }

int QuestData::QuestType() const { return QuestDB::Instance().GetQuest(QuestID()).questType; }

} // namespace hero

/*
 * Looks up and edits the parts of one account in memory. The Find methods scan a vector from the
 * front and return a pointer into it, or nullptr, so a caller can change the entry in place. Such
 * a pointer must not be kept across an insertion into or removal from the same vector. Nothing
 * here reaches the database; a change lasts only once the whole account is saved.
 */
#include "server/store/Account.h"

#include <algorithm>

namespace heroserver {

namespace {
template <typename T, typename Pred>
T* FindIn(std::vector<T>& v, Pred pred) {
    auto it = std::find_if(v.begin(), v.end(), pred);
    return it == v.end() ? nullptr : &*it;
}
} // namespace

Account::Equip* Account::FindEquip(int id) {
    return FindIn(equips, [id](const Equip& e) { return e.equipID == id; });
}
Account::Item* Account::FindItem(int id) {
    return FindIn(items, [id](const Item& e) { return e.itemID == id; });
}
Account::Upgrade* Account::FindUpgrade(int id) {
    return FindIn(upgrades, [id](const Upgrade& e) { return e.upgradeID == id; });
}
Account::Slot* Account::FindSlot(int no) {
    return FindIn(slots, [no](const Slot& e) { return e.slotNo == no; });
}
Account::Buff* Account::FindBuff(int no) {
    return FindIn(buffs, [no](const Buff& e) { return e.buffSlotNo == no; });
}
Account::Mail* Account::FindMail(std::int64_t uid) {
    return FindIn(mails, [uid](const Mail& e) { return e.mailUID == uid; });
}

// An upgrade without an entry counts as level 0, so callers need no null check.
int Account::UpgradeLevel(int upgradeID) const {
    for (const Upgrade& u : upgrades)
        if (u.upgradeID == upgradeID) return u.level;
    return 0;
}

// A negative amount takes from a stack but does not create one. With 3 held, adding -5 gives -2,
// so the entry is removed and the shortfall is not reported.
void Account::AddItem(int itemID, int amount) {
    Item* item = FindItem(itemID);
    if (!item) {
        if (amount <= 0) return;
        items.push_back({itemID, 0});
        item = &items.back();
    }
    item->amount += amount;
    if (item->amount <= 0)
        items.erase(std::remove_if(items.begin(), items.end(), [itemID](const Item& i) { return i.itemID == itemID; }),
                    items.end());
}

int* Account::EquipSlot(int equipType) {
    switch (equipType) {
    case 1: return &member.skinID;
    case 2: return &member.shirtsID;
    case 3: return &member.pantsID;
    case 4: return &member.hairID;
    case 5: return &member.faceID;
    case 6: return &member.headID;
    case 7: return &member.decoID;
    default: return nullptr;
    }
}

} // namespace heroserver

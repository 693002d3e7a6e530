/*
 * Keeps the account's upgrades as a vector plus a lookup by id, both filled from one server array.
 */
#include "state/UpgradeList.h"

#include "platform/process/ProcessState.h"
#include "state/ListRebuild.h"
#include "tables/UpgradeDB.h"

namespace hero {

std::unique_ptr<UpgradeList> UpgradeList::_instance;

UpgradeList& UpgradeList::Instance() {
    if (!_instance)
        _instance = std::make_unique<UpgradeList>();
    return *_instance;
}

void UpgradeList::ResetInstance() { _instance.reset(); }

UpgradeList::memberUpgrade::memberUpgrade(const JsonValue& json)
    : upgradeID(json.GetInt("upgradeID")), level(json.GetInt("level")) {}

// Passes the current level to the table row, which works out the price.
int UpgradeList::memberUpgrade::GetCost() const { return UpgradeDB::Instance().GetUpgrade(upgradeID).GetCost(level); }

std::optional<std::string> UpgradeList::InitList(const JsonValue& array) {
    // UpgradeMaps holds raw pointers that own nothing, so it is rebuilt together with Upgrades;
    // the lambda supplies its key.
    return ListRebuild::Build(array, ANSWER_KEY, Upgrades, UpgradeMaps, [](const memberUpgrade& m) { return m.upgradeID; });
}

const UpgradeList::memberUpgrade* UpgradeList::GetUpgrade(int upgradeID) const {
    // Using find avoids inserting a null entry for an unknown id.
    auto it = UpgradeMaps.find(upgradeID);
    return it == UpgradeMaps.end() ? nullptr : it->second;
}

int UpgradeList::GetLevel(int upgradeID) const {
    const memberUpgrade* m = GetUpgrade(upgradeID);
    return m ? m->level : 0;
}

namespace {
const ResetHook resetHook{ResetPhase::State, &UpgradeList::ResetInstance};
} // namespace

} // namespace hero

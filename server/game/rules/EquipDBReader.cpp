/*
 * Loads the equipment table into a list and an id index that points into it. Each row is read in
 * full, then checked for a repeated id and for its kind and grade, and only then stored, so a
 * refused row enters neither container.
 */
#include "server/game/RulesData.h"
#include "server/game/rules/RulesJson.h"

namespace heroserver {

using namespace rulesjson;

bool RulesData::ReadEquipDB(const ojson& rows, std::string* error) {
    IdSet ids("equipDB");
    for (const ojson& r : rows) {
        EquipRow e;
        e.equipID = I(r, "equipID");
        e.equipType = I(r, "equipType");
        e.equipGrade = I(r, "equipGrade");
        e.attack = L(r, "equipAttackPoint");
        e.defence = F(r, "equipDefencePoint");
        e.evasion = F(r, "equipEvasionPoint");
        e.criticalRate = F(r, "equipCriticalRatePoint");
        e.criticalAttack = I(r, "equipCriticalAttackPoint");
        e.superPower = I(r, "equipSuperPowerPoint");
        e.addAttack = L(r, "addAttackPointPerLevel");
        e.addDefence = F(r, "addDefencePointPerLevel");
        e.addEvasion = F(r, "addEvasionPointPerLevel");
        e.addCriticalRate = F(r, "addCriticalRatePointPerLevel");
        e.addCriticalAttack = I(r, "addCriticalAttackPointPerLevel");
        e.addSuperPower = I(r, "addSuperPowerPointPerLevel");
        e.priceGold = I(r, "priceGold");
        e.priceCash = I(r, "priceCash");
        e.addPriceGoldPerLevel = I(r, "addPriceGoldPerLevel");
        e.addPriceCashPerLevel = I(r, "addPriceCashPerLevel");
        e.isShopAllow = I(r, "isShopAllow");
        if (!ids.Add(e.equipID, error)) return false;
        // A missing or non-numeric field reads as 0, so a row without a kind or grade fails here
        // too.
        if (e.equipType < 1 || e.equipType > 7 || e.equipGrade < 1 || e.equipGrade > 5) {
            *error = "equipDB.json: equipment " + std::to_string(e.equipID) + " needs a kind 1..7 and a grade 1..5";
            return false;
        }
        // The index is taken before the push, when the size equals the position the row will get:
        // the first row gets 0. Swapping the two lines would point each id one place too far.
        equipIndex_[e.equipID] = equips_.size();
        equips_.push_back(e);
    }
    return true;
}

} // namespace heroserver

/*
 * Loads the upgrade table, where each row carries base and added amounts in whole, fractional and
 * long form, plus costs.
 */
#include "server/game/RulesData.h"
#include "server/game/rules/RulesJson.h"

namespace heroserver {

using namespace rulesjson;

bool RulesData::ReadUpgradeDB(const ojson& rows, std::string* error) {
    IdSet ids("upgradeDB");
    for (const ojson& r : rows) {
        UpgradeRow u;
        u.upgradeID = I(r, "upgradeID");
        u.dataType = S(r, "dataType");
        u.defInt = I(r, "defInt");
        u.defFloat = F(r, "defFloat");
        u.defLong = L(r, "defLong");
        u.defCost = I(r, "defCost");
        u.addPerInt = I(r, "addPerInt");
        u.addPerFloat = F(r, "addPerFloat");
        u.addPerLong = L(r, "addPerLong");
        u.addPerCost = I(r, "addPerCost");
        // The id is checked before the row is stored, so a repeated id stops the load without
        // adding a second row.
        if (!ids.Add(u.upgradeID, error)) return false;
        upgrades_.push_back(u);
    }
    return true;
}

} // namespace heroserver

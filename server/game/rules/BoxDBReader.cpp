/*
 * Loads the box types with their gold, cash, opening time and grade limits, refusing repeated
 * types and reversed gold or cash ranges.
 */
#include "server/game/RulesData.h"
#include "server/game/rules/RulesJson.h"

namespace heroserver {

using namespace rulesjson;

bool RulesData::ReadBoxDB(const ojson& rows, std::string* error) {
    IdSet ids("boxDB");
    for (const ojson& r : rows) {
        BoxRow b;
        b.boxType = I(r, "boxType");
        b.minGold = L(r, "minGold");
        b.maxGold = L(r, "maxGold");
        b.minCash = L(r, "minCash");
        b.maxCash = L(r, "maxCash");
        b.openTime = L(r, "openTime");
        b.minItemGrade = I(r, "minItemGrade");
        b.maxItemGrade = I(r, "maxItemGrade");
        b.minEquipGrade = I(r, "minEquipGrade");
        b.maxEquipGrade = I(r, "maxEquipGrade");
        if (!ids.Add(b.boxType, error)) return false;
        // Equal bounds pass: a minimum of 50 with a maximum of 50 is accepted, a maximum of 49 is
        // not. Omitted bounds both read as 0 and pass.
        if (b.maxGold < b.minGold || b.maxCash < b.minCash || b.openTime < 0) {
            *error = "boxDB.json: box " + std::to_string(b.boxType) + " has an empty range";
            return false;
        }
        boxes_.push_back(b);
    }
    return true;
}

} // namespace heroserver

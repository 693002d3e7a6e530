/*
 * Loads the item table in file order, which matters because battle quest drops choose among the
 * type 0 items by position.
 */
#include "server/game/RulesData.h"
#include "server/game/rules/RulesJson.h"

namespace heroserver {

using namespace rulesjson;

bool RulesData::ReadItemDB(const ojson& rows, std::string* error) {
    IdSet ids("itemDB");
    for (const ojson& r : rows) {
        ItemRow it{I(r, "itemID"), I(r, "itemType"), I(r, "itemGrade"), I(r, "itemInt"), L(r, "itemLong")};
        if (!ids.Add(it.itemID, error)) return false;
        items_.push_back(it);
    }
    return true;
}

} // namespace heroserver

/*
 * Loads the store products, whose ids are text, so a plain set of strings finds duplicates here
 * instead of IdSet.
 */
#include "server/game/RulesData.h"
#include "server/game/rules/RulesJson.h"

namespace heroserver {

using namespace rulesjson;

bool RulesData::ReadShopDB(const ojson& rows, std::string* error) {
    std::set<std::string> keys;
    for (const ojson& r : rows) {
        ShopRow s{S(r, "itemKey"), S(r, "itemName"), S(r, "aosBillCode"), I(r, "orderNo")};
        // The emptiness test comes first, so an empty key is refused before it reaches the set.
        if (s.itemKey.empty() || !keys.insert(s.itemKey).second) {
            *error = "shopDB.json: every product needs a distinct \"itemKey\"";
            return false;
        }
        shop_.push_back(s);
    }
    return true;
}

} // namespace heroserver

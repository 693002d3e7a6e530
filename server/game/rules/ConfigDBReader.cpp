/*
 * Loads the numbered settings, keeping a whole and a fractional value under each id so that
 * callers can look up either.
 */
#include "server/game/RulesData.h"
#include "server/game/rules/RulesJson.h"

namespace heroserver {

using namespace rulesjson;

bool RulesData::ReadConfigDB(const ojson& rows, std::string* error) {
    IdSet ids("configDB");
    for (const ojson& r : rows) {
        if (!ids.Add(I(r, "configID"), error)) return false;
        config_[I(r, "configID")] = ConfigRow{I(r, "configInt"), F(r, "configFloat")};
    }
    return true;
}

} // namespace heroserver

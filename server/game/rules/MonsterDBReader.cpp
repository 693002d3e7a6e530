/*
 * Loads the monster table, keeping just the 64-bit ids and refusing a repeated one.
 */
#include "server/game/RulesData.h"
#include "server/game/rules/RulesJson.h"

namespace heroserver {

using namespace rulesjson;

bool RulesData::ReadMonsterDB(const ojson& rows, std::string* error) {
    IdSet ids("monsterDB");
    for (const ojson& r : rows) {
        if (!ids.Add(L(r, "monsterUID"), error)) return false;
        monsters_.push_back(L(r, "monsterUID"));
    }
    return true;
}

} // namespace heroserver

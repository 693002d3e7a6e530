/*
 * Reads the quest scripts file, an object keyed by quest id, and hands each script object to
 * StoreScript under its numeric id.
 */
#include "server/game/RulesData.h"
#include "server/game/rules/RulesJson.h"

#include <cstdlib>

namespace heroserver {

using namespace rulesjson;

bool RulesData::ReadQuestScripts(const std::string& dir, std::string* error) {
    ojson scripts;
    if (!ReadJson(std::filesystem::path(dir) / "questScripts.json", &scripts, error)) return false;
    if (!scripts.is_object()) {
        *error = "questScripts.json must be an object keyed by quest id";
        return false;
    }
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
        // JSON keys are text, so the id is converted here; a key with no leading number, such as
        // "abc", gives 0 and is refused below.
        int id = std::atoi(it.key().c_str());
        if (id <= 0 || !it.value().is_object()) {
            *error = "questScripts.json: \"" + it.key() + "\" is not a quest id with a script object";
            return false;
        }
        StoreScript(id, it.value());
    }
    return true;
}

} // namespace heroserver

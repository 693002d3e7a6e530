/*
 * Loads the quests, refusing repeated ids and ids that are not positive, and keeps their goals at
 * 1 or more.
 */
#include "server/game/RulesData.h"
#include "server/game/rules/RulesJson.h"

#include <algorithm>

namespace heroserver {

using namespace rulesjson;

bool RulesData::ReadQuestDB(const ojson& rows, std::string* error) {
    IdSet ids("questDB");
    for (const ojson& r : rows) {
        QuestRow q;
        q.questID = I(r, "questID");
        q.questType = I(r, "questType");
        // A goal that is missing, 0 or negative becomes 1, so a quest needs at least one step.
        q.questGoal = std::max(1, I(r, "questGoal"));
        q.questName = S(r, "questName");
        q.questDesc1 = S(r, "questDesc1");
        q.questDesc2 = S(r, "questDesc2");
        q.questDesc3 = S(r, "questDesc3");
        q.rewardType = I(r, "rewardType");
        q.rewardAmount = I(r, "rewardAmount");
        q.rewardReserveInt = I(r, "rewardReserveInt");
        // Battle crediting treats a quest id above 0 as a current quest, so 0 and below cannot
        // name one.
        if (q.questID <= 0) {
            *error = "questDB.json: quest ids must be positive";
            return false;
        }
        if (!ids.Add(q.questID, error)) return false;
        quests_.push_back(q);
    }
    return true;
}

} // namespace heroserver

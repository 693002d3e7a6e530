/*
 * Loads the attendance gifts in table order and stops at the first attendance number that appears
 * twice.
 */
#include "server/game/RulesData.h"
#include "server/game/rules/RulesJson.h"

namespace heroserver {

using namespace rulesjson;

bool RulesData::ReadAttendanceRewardDB(const ojson& rows, std::string* error) {
    IdSet ids("attendanceRewardDB");
    for (const ojson& r : rows) {
        if (!ids.Add(I(r, "attendance"), error)) return false;
        attendance_.push_back({I(r, "attendance"), I(r, "giftType"), I(r, "amount")});
    }
    return true;
}

} // namespace heroserver

/*
 * Owns the shared rank reward table, built on first use and dropped on reset, and formats the rank
 * band of a row.
 */
#include "tables/RankRewardDB.h"

#include "platform/process/ProcessState.h"

namespace hero {

std::unique_ptr<RankRewardDB> RankRewardDB::_instance;

RankRewardDB& RankRewardDB::Instance() {
    if (!_instance)
        _instance = std::make_unique<RankRewardDB>();
    return *_instance;
}

void RankRewardDB::ResetInstance() { _instance.reset(); }

RankRewardDB::RankRewardDB(TableLoad load) : TableDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

std::string RankRewardDB::RankRewardInfo::GetRankLabel() const {
    // Equal bounds print one number; otherwise rankMin comes first, so 1 and 3 give "1 ~ 3등". The
    // bounds are not sorted here.
    if (rankMax == rankMin)
        return std::to_string(rankMax) + "등";
    return std::to_string(rankMin) + " ~ " + std::to_string(rankMax) + "등";
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &RankRewardDB::ResetInstance};
} // namespace

} // namespace hero

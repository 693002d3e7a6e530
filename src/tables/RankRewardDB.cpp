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

RankRewardDB::RankRewardDB(TableLoad load) : mDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

std::string RankRewardDB::RankRewardInfo::GetRankLabel() const {
    if (rankMax == rankMin)
        return std::to_string(rankMax) + "등";
    return std::to_string(rankMin) + " ~ " + std::to_string(rankMax) + "등";
}

std::optional<std::string> RankRewardDB::InitDB(const JsonValue& _json) {
    std::vector<RankRewardInfo> rows;
    auto failure = ForEachJsonRow(_json, JSON_KEY, [&](const JsonValue& e, std::string&) {
        RankRewardInfo r;
        r.idx = e.GetInt("idx");
        r.rankMax = e.GetInt("rankMax");
        r.rankMin = e.GetInt("rankMin");
        r.rewardAmount = e.GetInt("rewardAmount");
        r.rewardType = e.GetInt("rewardType");
        rows.push_back(r);
        return true;
    });
    if (failure)
        return failure;
    Rewards = std::move(rows);
    Version = VersionAt(_json, DataVersion);
    return SaveFile();
}

bool RankRewardDB::LoadDataFromStream(const Bytes& _data, std::string* error) {
    std::vector<RankRewardInfo> rows;
    int version = -1;
    if (!ReadPayload<RankRewardInfo>(_data, version, [&](RankRewardInfo&& row) {
            rows.push_back(row);
            return true;
        }, error, [&](size_t n) { rows.reserve(n); }))
        return false;
    Rewards = std::move(rows);
    Version = version;
    return true;
}

std::optional<Bytes> RankRewardDB::GetDataStream() const {
    return BuildPayload<RankRewardInfo>(Version, Rewards, Rewards.size());
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &RankRewardDB::ResetInstance};
} // namespace

} // namespace hero

#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tables/mDB.h"

namespace hero {

// Ranking rewards by rank band, in the order received.
class RankRewardDB : public mDB {
public:
    struct RankRewardInfo {
        int32_t idx = 0;
        int32_t rankMax = 0; // worst rank of the band
        int32_t rankMin = 0; // best rank of the band
        int32_t rewardAmount = 0;
        int32_t rewardType = 0; // 0 gold, 1 gems, 2 equipment, 3 box, 4 action points

        // "4 ~ 10등", or "1등" for a band of one rank.
        std::string GetRankLabel() const;

        template <class R, class V>
        static void Fields(R& r, V& v) {
            v("idx", r.idx);
            v("rankMax", r.rankMax);
            v("rankMin", r.rankMin);
            v("rewardAmount", r.rewardAmount);
            v("rewardType", r.rewardType);
        }
    };

    static constexpr int DATA_VERSION = 9;
    static constexpr const char* FILE_NAME = "RankRewardDB.dat";
    static constexpr const char* JSON_KEY = "rankRewardDB";

    static RankRewardDB& Instance();
    static void ResetInstance();
    explicit RankRewardDB(TableLoad load = TableLoad::FromCacheFile);

    std::vector<RankRewardInfo> Rewards;

    std::optional<std::string> InitDB(const JsonValue& _json) override;
    bool LoadDataFromStream(const Bytes& _data, std::string* error = nullptr) override;
    std::optional<Bytes> GetDataStream() const override;
    const char* TableName() const override { return "RankRewardDB"; }
    const char* JsonKey() const override { return JSON_KEY; }
    size_t RowCount() const override { return Rewards.size(); }

private:
    static std::unique_ptr<RankRewardDB> _instance;
};

} // namespace hero

#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tables/TableDB.h"

namespace hero {

// Ranking rewards by rank band, in the order received.
class RankRewardDB : public TableDB<RankRewardDB> {
    friend class TableDB<RankRewardDB>;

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
    static constexpr auto ROWS = &RankRewardDB::Rewards;

    const char* TableName() const override { return "RankRewardDB"; }

private:
    static std::unique_ptr<RankRewardDB> _instance;
};

} // namespace hero

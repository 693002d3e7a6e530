/*
 * Declares a table of attendance gifts, held as rows in an ordered map and built on the shared
 * TableDB base. ROWS and KEY point at the map and at the row field that serves as its key, while
 * Fields pairs each column name with its member for a visitor. A new column therefore needs both a
 * member and a line in Fields.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tables/OrderedMap.h"
#include "tables/TableDB.h"

namespace hero {

// Attendance gifts by attendance count (carried and cached; no screen reads them).
class AttendanceRewardDB : public TableDB<AttendanceRewardDB> {
    friend class TableDB<AttendanceRewardDB>;

public:
    struct RewardMember {
        int32_t attendance = 0;
        int32_t giftType = 0;
        int32_t amount = 0;
        int32_t reserveInt = 0;
        int64_t reserveLong = 0;
        // One space when missing or empty, else the value's JSON text (quotes kept).
        std::string reserveString;

        // Returns an empty text whatever the row holds.
        std::string GetRewardName() const { return {}; }

        // R is deduced, so the same list serves a visitor that reads a const row and one that
        // fills a mutable row.
        template <class R, class V>
        static void Fields(R& r, V& v) {
            v("attendance", r.attendance);
            v("giftType", r.giftType);
            v("amount", r.amount);
            v("reserveInt", r.reserveInt);
            v("reserveLong", r.reserveLong);
            v("reserveString", r.reserveString, JsonSpaceOrText{});
        }
    };

    static constexpr int DATA_VERSION = 3;
    static constexpr const char* FILE_NAME = "AttendanceRewardDB.dat";
    static constexpr const char* JSON_KEY = "attendanceRewardDB";

    static AttendanceRewardDB& Instance();
    static void ResetInstance();
    explicit AttendanceRewardDB(TableLoad load = TableLoad::FromCacheFile);

    OrderedMap<int, RewardMember> Rewards;
    static constexpr auto ROWS = &AttendanceRewardDB::Rewards;
    static constexpr auto KEY = &RewardMember::attendance;

    const char* TableName() const override { return "AttendanceRewardDB"; }

private:
    static std::unique_ptr<AttendanceRewardDB> _instance;
};

} // namespace hero

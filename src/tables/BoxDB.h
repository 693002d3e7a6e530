#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "tables/OrderedMap.h"
#include "tables/SpriteCache.h"
#include "tables/TableDB.h"

namespace hero {

struct Sprite;

// Reward boxes by kind: opening time and the ranges a box can hold; the box kind and box-slot
// state codes.
class BoxDB : public TableDB<BoxDB> {
    friend class TableDB<BoxDB>;

public:
    static constexpr int BOX_TYPE_1 = 1;
    static constexpr int BOX_TYPE_2 = 2;
    static constexpr int BOX_TYPE_3 = 3;
    static constexpr int BOX_TYPE_4 = 4;

    // No state has the value 0 or 3.
    static constexpr int BOX_SLOT_STATE_BLANK = -1;
    static constexpr int BOX_SLOT_STATE_BOX = 1;
    static constexpr int BOX_SLOT_STATE_OPENNING = 2;
    static constexpr int BOX_SLOT_STATE_READY_OPEN = 4;
    static constexpr int BOX_SLOT_STATE_READY_OPEN_AD = 5;

    struct BoxInfo {
        int32_t boxType = 0;
        int64_t minGold = 0;
        int64_t maxGold = 0;
        int64_t minCash = 0;
        int64_t maxCash = 0;
        int64_t openTime = 0; // milliseconds
        int32_t minItemGrade = 0;
        int32_t maxItemGrade = 0;
        int32_t minEquipGrade = 0;
        int32_t maxEquipGrade = 0;

        template <class R, class V>
        static void Fields(R& r, V& v) {
            v("boxType", r.boxType);
            v("minGold", r.minGold);
            v("maxGold", r.maxGold);
            v("minCash", r.minCash);
            v("maxCash", r.maxCash);
            v("openTime", r.openTime);
            v("minItemGrade", r.minItemGrade);
            v("maxItemGrade", r.maxItemGrade);
            v("minEquipGrade", r.minEquipGrade);
            v("maxEquipGrade", r.maxEquipGrade);
        }
    };

    static constexpr int DATA_VERSION = 6;
    static constexpr const char* FILE_NAME = "BoxDB.dat";
    static constexpr const char* JSON_KEY = "boxDB";

    static BoxDB& Instance();
    static void ResetInstance();
    explicit BoxDB(TableLoad load = TableLoad::FromCacheFile);

    OrderedMap<int64_t, BoxInfo> BoxInfos;
    static constexpr auto ROWS = &BoxDB::BoxInfos;
    static constexpr auto KEY = &BoxInfo::boxType;
    // Kind k -> closed picture, -k -> open picture.
    SpriteCache<int> BoxImgs;

    const char* TableName() const override { return "BoxDB"; }

    // The row of a kind, or a zeroed row when the table lacks it.
    const BoxInfo& GetBox(int64_t boxType) const { return BoxInfos.Get(boxType); }
    // The closed picture of kind `_type` (0 counts as 1), or for -k the open picture of kind k.
    const Sprite* GetBoxImg(int _type);
    static std::string GetBoxName(int _type);
    void LogAll() const {}

private:
    static std::unique_ptr<BoxDB> _instance;
};

} // namespace hero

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

// Items besides equipment: quest items and upgrade tickets.
class ItemDB : public TableDB<ItemDB> {
    friend class TableDB<ItemDB>;

public:
    static constexpr int ITEM_TYPE_QUEST = 0;
    static constexpr int ITEM_TYPE_UPGRADE = 1;

    struct ItemInfo {
        int32_t itemID = 0;
        int32_t itemType = 0;
        int32_t itemGrade = 0;
        std::string itemName;
        std::string itemDesc;
        // A ticket's equipment kind (0: any); also selects the picture.
        int32_t itemInt = 0;
        // A ticket's levels per ticket.
        int64_t itemLong = 0;
        std::string itemString;

        template <class R, class V>
        static void Fields(R& r, V& v) {
            v("itemID", r.itemID);
            v("itemType", r.itemType);
            v("itemGrade", r.itemGrade);
            v("itemName", r.itemName);
            v("itemDesc", r.itemDesc);
            v("itemInt", r.itemInt);
            v("itemLong", r.itemLong);
            v("itemString", r.itemString);
        }
    };

    static constexpr int DATA_VERSION = 7;
    static constexpr const char* FILE_NAME = "ItemDB.dat";
    static constexpr const char* JSON_KEY = "itemDB";

    static ItemDB& Instance();
    static void ResetInstance();
    explicit ItemDB(TableLoad load = TableLoad::FromCacheFile);

    OrderedMap<int, ItemInfo> Items;
    static constexpr auto ROWS = &ItemDB::Items;
    static constexpr auto KEY = &ItemInfo::itemID;
    // Item kind -> itemInt -> picture, filled on demand.
    std::unordered_map<int, SpriteCache<int>> ItemIcons;

    const char* TableName() const override { return "ItemDB"; }

    // The row of an id, or a zeroed row when the table lacks it.
    const ItemInfo& GetItem(int itemID) const { return Items.Get(itemID); }
    // The picture of a quest item or ticket; items of one kind and one itemInt share it.
    const Sprite* GetItemIcon(int _id);
    void LogAll() const {}

private:
    static std::unique_ptr<ItemDB> _instance;
};

} // namespace hero

/*
 * Keeps the shared item table, created on first use and dropped by the reset hook, and finds item
 * pictures by kind and number.
 */
#include "tables/ItemDB.h"

#include "platform/engine/Resources.h"
#include "platform/process/ProcessState.h"

namespace hero {

std::unique_ptr<ItemDB> ItemDB::_instance;

ItemDB& ItemDB::Instance() {
    if (!_instance)
        _instance = std::make_unique<ItemDB>();
    return *_instance;
}

void ItemDB::ResetInstance() { _instance.reset(); }

ItemDB::ItemDB(TableLoad load) : TableDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

const Sprite* ItemDB::GetItemIcon(int _id) {
    const ItemInfo* row = Items.Find(_id);
    if (!row)
        return nullptr;
    auto& icons = ItemIcons[row->itemType];
    if (row->itemType != ITEM_TYPE_QUEST && row->itemType != ITEM_TYPE_UPGRADE)
        return nullptr;
    // The number comes from itemInt, not the item id: a ticket with itemInt 4 loads
    // "UI/Item/ticket_4". Separate caches per kind keep quest picture 4 apart from it.
    const char* prefix = row->itemType == ITEM_TYPE_QUEST ? "UI/Item/quest_" : "UI/Item/ticket_";
    return icons.Load(row->itemInt, prefix + std::to_string(row->itemInt));
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &ItemDB::ResetInstance};
} // namespace

} // namespace hero

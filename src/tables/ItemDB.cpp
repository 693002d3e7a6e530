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

ItemDB::ItemDB(TableLoad load) : mDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

std::optional<std::string> ItemDB::InitDB(const JsonValue& _json) {
    OrderedMap<int, ItemInfo> rows;
    auto failure = ForEachJsonRow(_json, JSON_KEY, [&](const JsonValue& e, std::string& id) {
        ItemInfo r;
        r.itemID = e.GetInt("itemID");
        r.itemType = e.GetInt("itemType");
        r.itemGrade = e.GetInt("itemGrade");
        r.itemName = e.GetText("itemName");
        r.itemDesc = e.GetText("itemDesc");
        r.itemInt = e.GetInt("itemInt");
        r.itemLong = e.GetLong("itemLong");
        r.itemString = e.GetText("itemString");
        id = std::to_string(r.itemID);
        return rows.Add(r.itemID, std::move(r));
    });
    if (failure)
        return failure;
    Items = std::move(rows);
    Version = VersionAt(_json, DataVersion);
    return SaveFile();
}

bool ItemDB::LoadDataFromStream(const Bytes& _data, std::string* error) {
    OrderedMap<int, ItemInfo> rows;
    int version = -1;
    if (!ReadPayload<ItemInfo>(_data, version, [&](ItemInfo&& row) {
            int id = row.itemID;
            return rows.Add(id, std::move(row));
        }, error, [&](size_t n) { rows.Reserve(n); }))
        return false;
    Items = std::move(rows);
    Version = version;
    return true;
}

std::optional<Bytes> ItemDB::GetDataStream() const {
    return BuildPayload<ItemInfo>(Version, Items, Items.Size());
}

const Sprite* ItemDB::GetItemIcon(int _id) {
    const ItemInfo* row = Items.Find(_id);
    if (!row)
        return nullptr;
    auto& icons = ItemIcons[row->itemType];
    if (row->itemType != ITEM_TYPE_QUEST && row->itemType != ITEM_TYPE_UPGRADE)
        return nullptr;
    const char* prefix = row->itemType == ITEM_TYPE_QUEST ? "UI/Item/quest_" : "UI/Item/ticket_";
    return icons.Load(row->itemInt, prefix + std::to_string(row->itemInt));
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &ItemDB::ResetInstance};
} // namespace

} // namespace hero

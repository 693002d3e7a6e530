#include "tables/ShopDB.h"

#include "platform/process/ProcessState.h"

#include <algorithm>

namespace hero {

std::unique_ptr<ShopDB> ShopDB::_instance;

ShopDB& ShopDB::Instance() {
    if (!_instance)
        _instance = std::make_unique<ShopDB>();
    return *_instance;
}

void ShopDB::ResetInstance() { _instance.reset(); }

ShopDB::ShopDB(TableLoad load) : mDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

void ShopDB::Adopt(OrderedMap<std::string, ShopMember>&& rows) {
    Shops = std::move(rows);
    ShopCash.clear();
    ShopPackage.clear();
    for (const auto& [key, row] : Shops)
        (row.orderNo >= PACKAGE_ORDER_NO ? ShopPackage : ShopCash).push_back(row);
    auto byOrder = [](const ShopMember& a, const ShopMember& b) { return a.orderNo < b.orderNo; };
    std::stable_sort(ShopCash.begin(), ShopCash.end(), byOrder);
    std::stable_sort(ShopPackage.begin(), ShopPackage.end(), byOrder);
}

std::optional<std::string> ShopDB::InitDB(const JsonValue& _json) {
    OrderedMap<std::string, ShopMember> rows;
    auto failure = ForEachJsonRow(_json, JSON_KEY, [&](const JsonValue& e, std::string& id) {
        ShopMember r;
        r.itemKey = e.GetText("itemKey");
        r.itemName = e.GetText("itemName");
        r.priceKRW = e.GetFloat("priceKRW");
        r.priceUSD = e.GetFloat("priceUSD");
        r.aosBillCode = e.GetText("aosBillCode");
        r.iosBillCode = e.GetText("iosBillCode");
        r.orderNo = e.GetInt("orderNo");
        id = "\"" + r.itemKey + "\"";
        std::string key = r.itemKey;
        return rows.Add(key, std::move(r));
    });
    if (failure)
        return failure;
    Adopt(std::move(rows));
    Version = VersionAt(_json, DataVersion);
    return SaveFile();
}

bool ShopDB::LoadDataFromStream(const Bytes& _data, std::string* error) {
    OrderedMap<std::string, ShopMember> rows;
    int version = -1;
    if (!ReadPayload<ShopMember>(_data, version, [&](ShopMember&& row) {
            std::string key = row.itemKey;
            return rows.Add(key, std::move(row));
        }, error, [&](size_t n) { rows.Reserve(n); }))
        return false;
    Adopt(std::move(rows));
    Version = version;
    return true;
}

std::optional<Bytes> ShopDB::GetDataStream() const {
    return BuildPayload<ShopMember>(Version, Shops, Shops.Size());
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &ShopDB::ResetInstance};
} // namespace

} // namespace hero

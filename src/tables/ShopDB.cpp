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

ShopDB::ShopDB(TableLoad load) : TableDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

std::optional<std::string> ShopDB::Adopt(OrderedMap<std::string, ShopMember>&& rows) {
    Shops = std::move(rows);
    ShopCash.clear();
    ShopPackage.clear();
    for (const auto& [key, row] : Shops)
        (row.orderNo >= PACKAGE_ORDER_NO ? ShopPackage : ShopCash).push_back(row);
    auto byOrder = [](const ShopMember& a, const ShopMember& b) { return a.orderNo < b.orderNo; };
    std::stable_sort(ShopCash.begin(), ShopCash.end(), byOrder);
    std::stable_sort(ShopPackage.begin(), ShopPackage.end(), byOrder);
    return std::nullopt;
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &ShopDB::ResetInstance};
} // namespace

} // namespace hero

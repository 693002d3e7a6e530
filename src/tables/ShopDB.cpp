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
    size_t packages = 0;
    for (const auto& [key, row] : Shops)
        packages += row.orderNo >= PACKAGE_ORDER_NO;
    ShopCash.clear();
    ShopPackage.clear();
    ShopCash.reserve(Shops.Size() - packages);
    ShopPackage.reserve(packages);
    for (const auto& [key, row] : Shops)
        (row.orderNo >= PACKAGE_ORDER_NO ? ShopPackage : ShopCash).push_back(row);
    // The server lists products in order as a rule; a sorted list needs no sort buffer.
    auto byOrder = [](const ShopMember& a, const ShopMember& b) { return a.orderNo < b.orderNo; };
    for (std::vector<ShopMember>* list : {&ShopCash, &ShopPackage})
        if (!std::is_sorted(list->begin(), list->end(), byOrder))
            std::stable_sort(list->begin(), list->end(), byOrder);
    return std::nullopt;
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &ShopDB::ResetInstance};
} // namespace

} // namespace hero

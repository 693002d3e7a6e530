#include "tables/ShopDB.h"

#include "platform/process/ProcessState.h"
#include "tables/TableMemory.h"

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
    // Sorted as positions and copied once each, not moved about by a sort of whole rows.
    std::vector<uint32_t> cash, packages;
    for (size_t i = 0; i < Shops.Size(); ++i)
        (Shops.At(i).second.orderNo >= PACKAGE_ORDER_NO ? packages : cash).push_back(static_cast<uint32_t>(i));
    auto fill = [this](std::vector<uint32_t>& order, std::vector<ShopMember>& list) {
        auto byOrder = [this](uint32_t a, uint32_t b) { return Shops.At(a).second.orderNo < Shops.At(b).second.orderNo; };
        // The server lists products in order as a rule; stable keeps equal orderNo as received.
        if (!std::is_sorted(order.begin(), order.end(), byOrder))
            std::stable_sort(order.begin(), order.end(), byOrder);
        list.clear();
        list.reserve(order.size());
        PrefaultForWrite(list.data(), order.size() * sizeof(ShopMember));
        for (uint32_t i : order)
            list.push_back(Shops.At(i).second);
    };
    fill(cash, ShopCash);
    fill(packages, ShopPackage);
    return std::nullopt;
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &ShopDB::ResetInstance};
} // namespace

} // namespace hero

#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tables/OrderedMap.h"
#include "tables/TableDB.h"

namespace hero {

// In-app products sold for real money: gem packs (orderNo below 100) and packages.
class ShopDB : public TableDB<ShopDB> {
    friend class TableDB<ShopDB>;

public:
    static constexpr int PACKAGE_ORDER_NO = 100;

    struct ShopMember {
        std::string itemKey;
        std::string itemName;
        float priceKRW = 0;
        float priceUSD = 0;
        std::string aosBillCode;
        std::string iosBillCode;
        int32_t orderNo = 0;

        template <class R, class V>
        static void Fields(R& r, V& v) {
            v("itemKey", r.itemKey);
            v("itemName", r.itemName);
            v("priceKRW", r.priceKRW);
            v("priceUSD", r.priceUSD);
            v("aosBillCode", r.aosBillCode);
            v("iosBillCode", r.iosBillCode);
            v("orderNo", r.orderNo);
        }
    };

    static constexpr int DATA_VERSION = 2;
    static constexpr const char* FILE_NAME = "ShopDB.dat";
    static constexpr const char* JSON_KEY = "shopDB";

    static ShopDB& Instance();
    static void ResetInstance();
    explicit ShopDB(TableLoad load = TableLoad::FromCacheFile);

    OrderedMap<std::string, ShopMember> Shops;
    static constexpr auto ROWS = &ShopDB::Shops;
    static constexpr auto KEY = &ShopMember::itemKey;
    // Both in ascending orderNo; equal orderNo keep the received order.
    std::vector<ShopMember> ShopCash;
    std::vector<ShopMember> ShopPackage;

    const char* TableName() const override { return "ShopDB"; }

    // The product of a key, or a zeroed row when the table lacks it.
    const ShopMember& GetShop(const std::string& itemKey) const { return Shops.Get(itemKey); }
    void LogAll() const {}

private:
    std::optional<std::string> Adopt(OrderedMap<std::string, ShopMember>&& rows);
    static std::unique_ptr<ShopDB> _instance;
};

} // namespace hero

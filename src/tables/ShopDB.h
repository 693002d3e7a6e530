#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tables/OrderedMap.h"
#include "tables/mDB.h"

namespace hero {

// In-app products sold for real money: gem packs (orderNo below 100) and packages.
class ShopDB : public mDB {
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
    // Both in ascending orderNo; equal orderNo keep the received order.
    std::vector<ShopMember> ShopCash;
    std::vector<ShopMember> ShopPackage;

    std::optional<std::string> InitDB(const JsonValue& _json) override;
    bool LoadDataFromStream(const Bytes& _data, std::string* error = nullptr) override;
    std::optional<Bytes> GetDataStream() const override;
    const char* TableName() const override { return "ShopDB"; }
    const char* JsonKey() const override { return JSON_KEY; }
    size_t RowCount() const override { return Shops.Size(); }

    // The product of a key, or a zeroed row when the table lacks it.
    const ShopMember& GetShop(const std::string& itemKey) const { return Shops.Get(itemKey); }
    void LogAll() const {}

private:
    void Adopt(OrderedMap<std::string, ShopMember>&& rows);
    static std::unique_ptr<ShopDB> _instance;
};

} // namespace hero

#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "tables/OrderedMap.h"
#include "tables/TableDB.h"

namespace hero {

// Account upgrades bought level by level: value kind, value and price with their growth per level.
class UpgradeDB : public TableDB<UpgradeDB> {
    friend class TableDB<UpgradeDB>;

public:
    static constexpr int UPGRADE_ID_TRAINING_GOLD_ROBOT = 1;
    static constexpr int UPGRADE_ID_EQUIP_DISASSEMBLE_ADD = 2;
    static constexpr int UPGRADE_ID_BUFF_TIME_ADD = 3;
    static constexpr int UPGRADE_ID_SUPERPOWER_TIME_ADD = 4;

    enum class DataType { Int, Float, Long };
    // A value of the row's kind; reading it as another kind is a caller's error (std::get throws).
    using UpgradeValue = std::variant<int32_t, float, int64_t>;

    struct UpgradeInfo {
        int32_t upgradeID = 0;
        std::string upgradeName;
        std::string upgradeDesc;
        std::string dataType; // "Int", "Float" or "Long", exactly
        int32_t defInt = 0;
        float defFloat = 0;
        int64_t defLong = 0;
        int32_t defCost = 0;
        int32_t addPerInt = 0;
        float addPerFloat = 0;
        int64_t addPerLong = 0;
        int32_t addPerCost = 0;

        std::optional<DataType> GetDataType() const;
        // The value at level index `level` (the value in force at player level L is GetValue(L - 1));
        // the integer 0 for a negative level or an unknown kind.
        UpgradeValue GetValue(int level) const;
        UpgradeValue GetAddValue() const;
        int GetCost(int level) const;

        template <class R, class V>
        static void Fields(R& r, V& v) {
            v("upgradeID", r.upgradeID);
            v("upgradeName", r.upgradeName);
            v("upgradeDesc", r.upgradeDesc);
            v("dataType", r.dataType);
            v("defInt", r.defInt);
            v("defFloat", r.defFloat);
            v("defLong", r.defLong);
            v("defCost", r.defCost);
            v("addPerInt", r.addPerInt);
            v("addPerFloat", r.addPerFloat);
            v("addPerLong", r.addPerLong);
            v("addPerCost", r.addPerCost);
        }
    };

    static constexpr int DATA_VERSION = 8;
    static constexpr const char* FILE_NAME = "UpgradeDB.dat";
    static constexpr const char* JSON_KEY = "upgradeDB";

    static UpgradeDB& Instance();
    static void ResetInstance();
    explicit UpgradeDB(TableLoad load = TableLoad::FromCacheFile);

    OrderedMap<int, UpgradeInfo> Upgrades;
    static constexpr auto ROWS = &UpgradeDB::Upgrades;
    static constexpr auto KEY = &UpgradeInfo::upgradeID;

    const char* TableName() const override { return "UpgradeDB"; }

    // The row of an id, or a zeroed row when the table lacks it.
    const UpgradeInfo& GetUpgrade(int upgradeID) const { return Upgrades.Get(upgradeID); }

private:
    static std::unique_ptr<UpgradeDB> _instance;
};

} // namespace hero

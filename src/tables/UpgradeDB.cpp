/*
 * Works out an upgrade's value and price at a level from a base and a growth per level, in the
 * number kind that the row's dataType text selects. Loading and saving the rows is left to
 * TableDB.
 */
#include "tables/UpgradeDB.h"

#include "platform/process/ProcessState.h"

namespace hero {

std::unique_ptr<UpgradeDB> UpgradeDB::_instance;

UpgradeDB& UpgradeDB::Instance() {
    if (!_instance)
        _instance = std::make_unique<UpgradeDB>();
    return *_instance;
}

void UpgradeDB::ResetInstance() { _instance.reset(); }

UpgradeDB::UpgradeDB(TableLoad load) : TableDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

std::optional<UpgradeDB::DataType> UpgradeDB::UpgradeInfo::GetDataType() const {
    if (dataType == "Int")
        return DataType::Int;
    if (dataType == "Float")
        return DataType::Float;
    if (dataType == "Long")
        return DataType::Long;
    return std::nullopt;
}

UpgradeDB::UpgradeValue UpgradeDB::UpgradeInfo::GetValue(int level) const {
    if (level < 0)
        return int32_t(0);
    // An unknown kind becomes -1, which matches no case and so reaches the integer 0 at the end.
    switch (GetDataType().value_or(DataType(-1))) {
    case DataType::Int:
        // Unsigned arithmetic makes an overflow wrap instead of being undefined. With defInt 10,
        // addPerInt 5 and level 3 the result is 25.
        return static_cast<int32_t>(static_cast<uint32_t>(defInt) + uint32_t(level) * static_cast<uint32_t>(addPerInt));
    case DataType::Float:
        return defFloat + addPerFloat * static_cast<float>(level);
    case DataType::Long:
        return static_cast<int64_t>(static_cast<uint64_t>(defLong) + uint64_t(level) * static_cast<uint64_t>(addPerLong));
    }
    return int32_t(0);
}

UpgradeDB::UpgradeValue UpgradeDB::UpgradeInfo::GetAddValue() const {
    switch (GetDataType().value_or(DataType(-1))) {
    case DataType::Int: return addPerInt;
    case DataType::Float: return addPerFloat;
    case DataType::Long: return addPerLong;
    }
    return int32_t(0);
}

int UpgradeDB::UpgradeInfo::GetCost(int level) const {
    // Wraps like GetValue, but has no special case for negative levels: defCost 100 and addPerCost
    // 20 give 160 at level 3 and 80 at level -1.
    return static_cast<int32_t>(static_cast<uint32_t>(defCost) + static_cast<uint32_t>(level) * static_cast<uint32_t>(addPerCost));
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &UpgradeDB::ResetInstance};
} // namespace

} // namespace hero

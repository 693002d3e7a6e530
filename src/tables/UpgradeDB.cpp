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

UpgradeDB::UpgradeDB(TableLoad load) : mDB(DATA_VERSION, FILE_NAME) {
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
    switch (GetDataType().value_or(DataType(-1))) {
    case DataType::Int:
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
    return static_cast<int32_t>(static_cast<uint32_t>(defCost) + static_cast<uint32_t>(level) * static_cast<uint32_t>(addPerCost));
}

std::optional<std::string> UpgradeDB::InitDB(const JsonValue& _json) {
    OrderedMap<int, UpgradeInfo> rows;
    auto failure = ForEachJsonRow(_json, JSON_KEY, [&](const JsonValue& e, std::string& id) {
        UpgradeInfo r;
        r.upgradeID = e.GetInt("upgradeID");
        r.upgradeName = e.GetText("upgradeName");
        r.upgradeDesc = e.GetText("upgradeDesc");
        r.dataType = e.GetText("dataType");
        r.defInt = e.GetInt("defInt");
        r.defFloat = e.GetFloat("defFloat");
        r.defLong = e.GetLong("defLong");
        r.defCost = e.GetInt("defCost");
        r.addPerInt = e.GetInt("addPerInt");
        r.addPerFloat = e.GetFloat("addPerFloat");
        r.addPerLong = e.GetLong("addPerLong");
        r.addPerCost = e.GetInt("addPerCost");
        id = std::to_string(r.upgradeID);
        return rows.Add(r.upgradeID, std::move(r));
    });
    if (failure)
        return failure;
    Upgrades = std::move(rows);
    Version = VersionAt(_json, DataVersion);
    return SaveFile();
}

bool UpgradeDB::LoadDataFromStream(const Bytes& _data, std::string* error) {
    OrderedMap<int, UpgradeInfo> rows;
    int version = -1;
    if (!ReadPayload<UpgradeInfo>(_data, version, [&](UpgradeInfo&& row) {
            int id = row.upgradeID;
            return rows.Add(id, std::move(row));
        }, error, [&](size_t n) { rows.Reserve(n); }))
        return false;
    Upgrades = std::move(rows);
    Version = version;
    return true;
}

std::optional<Bytes> UpgradeDB::GetDataStream() const {
    return BuildPayload<UpgradeInfo>(Version, Upgrades, Upgrades.Size());
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &UpgradeDB::ResetInstance};
} // namespace

} // namespace hero

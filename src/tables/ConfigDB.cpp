/*
 * Keeps the tuning rows and derives upgrade costs, sale values, training counts and reward icons
 * from them. The cost methods read the rows at every call, so they follow the current table,
 * whereas the training counts are parsed once, when Adopt takes in new rows. Adopt prepares the
 * counts before replacing anything, so rows and counts change together or not at all.
 */
#include "tables/ConfigDB.h"

#include "platform/engine/Resources.h"
#include "platform/log/Log.h"
#include "platform/process/ProcessState.h"
#include "tables/BoxDB.h"
#include "tables/EquipDB.h"

namespace hero {

std::unique_ptr<ConfigDB> ConfigDB::_instance;

ConfigDB& ConfigDB::Instance() {
    if (!_instance)
        _instance = std::make_unique<ConfigDB>();
    return *_instance;
}

void ConfigDB::ResetInstance() { _instance.reset(); }

ConfigDB::ConfigDB(TableLoad load) : TableDB(DATA_VERSION, FILE_NAME) {
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

std::optional<std::string> ConfigDB::ConfigTrainingCountMember::SetInfo(const std::string& _info) {
    if (_info.empty())
        return std::nullopt;
    std::string parseError;
    std::optional<JsonValue> json = JsonValue::Parse(_info, &parseError);
    if (!json)
        return "training counts: not JSON (" + parseError + ")";
    // Parsing fills a local map that replaces Infos only at the end, so a failure halfway cannot
    // leave a mixture.
    OrderedMap<int, int> counts;
    std::optional<std::string> failure;
    (*json)["info"].ForEach([&](const JsonValue& element) {
        // Once an element has failed the rest are passed over, so the first repeated type is the
        // one reported.
        if (failure)
            return;
        int type = element.GetInt("type");
        if (!counts.Add(type, element.GetInt("count")))
            failure = "training counts: repeated type " + std::to_string(type);
    });
    if (failure)
        return failure;
    Infos = std::move(counts);
    return std::nullopt;
}

// A type that is not listed gives DEFAULT_COUNT, but a listed count of 0 is returned as 0.
int ConfigDB::ConfigTrainingCountMember::GetCount(int _type) const {
    const int* count = Infos.Find(_type);
    return count ? *count : DEFAULT_COUNT;
}

namespace {

// Rebuilds the training counts from row 33 onto a copy of the current ones (no row 33 or an empty
// text leaves them as they are).
std::optional<std::string> TrainingCountsFor(const OrderedMap<int, ConfigDB::ConfigMember>& rows,
                                             ConfigDB::ConfigTrainingCountMember& counts) {
    const ConfigDB::ConfigMember* row = rows.Find(ConfigDB::CONFIG_TRAINING_ATTACK_COUNT);
    if (!row)
        return std::nullopt;
    return counts.SetInfo(row->configString);
}

} // namespace

// The cost is (level / adjust + 1) * step, with the division cut to a whole number. With adjust 10
// and step 3, level 25 costs (2 + 1) * 3 = 9.
int ConfigDB::GetUpgradeActionPoint(int equipGrade, int equipLevel) const {
    int adjust = GetConfigInt(CONFIG_ID_ACTIONPOINT_ADJUST_LEVEL);
    // Grades 1 to 5 use the consecutive ids 9 to 13, so grade 3 reads id 9 - 1 + 3 = 11. Any other
    // grade takes a step of 1.
    int step = (equipGrade < 1 || equipGrade > 5) ? 1 : GetConfigInt(CONFIG_ID_ACTIONPOINT_EQUIP_GRADE_1 - 1 + equipGrade);
    // A missing or zero adjust row drops the level term instead of dividing by zero. The 64-bit
    // division also keeps the lowest int divided by -1 defined.
    int64_t levelTerm = adjust == 0 ? 0 : int64_t(equipLevel) / adjust;
    // 32-bit wrap-around as the cost was always computed in int.
    return static_cast<int32_t>(static_cast<uint32_t>(levelTerm + 1) * static_cast<uint32_t>(step));
}

int ConfigDB::GetEquipSellAmount(int equipGrade, int equipLevel) const {
    if (equipLevel <= 0)
        return 0;
    // Sum of (l / adjust + 1) * step for l = 1..level in closed form, so a huge level from the
    // server cannot stall the frame; the total wraps in 32 bits like the per-level sum would.
    int adjust = GetConfigInt(CONFIG_ID_ACTIONPOINT_ADJUST_LEVEL);
    int step = (equipGrade < 1 || equipGrade > 5) ? 1 : GetConfigInt(CONFIG_ID_ACTIONPOINT_EQUIP_GRADE_1 - 1 + equipGrade);
    uint64_t n = static_cast<uint64_t>(equipLevel);
    uint64_t termSum = 0; // sum of |l / adjust|
    if (adjust != 0) {
        // Negated in 64 bits because the lowest 32-bit value has no positive 32-bit counterpart.
        uint64_t a = adjust < 0 ? uint64_t(-int64_t(adjust)) : uint64_t(adjust);
        uint64_t q = n / a, r = n % a;
        // Each full block of a levels shares one quotient, and the last r + 1 levels have quotient
        // q. For level 25 and adjust 10, q is 2 and r is 5, giving 10 * 1 + 2 * 6 = 22.
        termSum = a * (q * (q - 1) / 2) + q * (r + 1); // q = 0 gives 0
        // Division cuts toward zero, so a negative adjust gives the same quotients with the sign
        // turned.
        if (adjust < 0)
            termSum = uint64_t(0) - termSum;
    }
    // Adding n supplies the + 1 of every level: (25 + 22) * 3 = 141 for step 3.
    uint64_t total = (n + termSum) * static_cast<uint64_t>(static_cast<int64_t>(step));
    int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(total));
    // Halved only after the wrap to 32 bits, cutting toward zero: 141 gives 70.
    return sum / 2;
}

int64_t ConfigDB::GetEquipSellPrice(int equipGrade, int equipLevel) const {
    uint32_t amount = static_cast<uint32_t>(GetEquipSellAmount(equipGrade, equipLevel));
    uint32_t price = static_cast<uint32_t>(GetConfigInt(CONFIG_ID_DISASSEMBLE_GOLD_PRICE));
    // The product wraps in 32 bits and is then widened with its sign, so the 64-bit result stays
    // within int range. An amount of 70 at price 100 gives 7000.
    return static_cast<int64_t>(static_cast<int32_t>(amount * price));
}

int ConfigDB::GetTrainingAttackCount(int _type) const { return ConfigTrainingCount.GetCount(_type); }

const Sprite* ConfigDB::GetProductImg(int _type, int _id) {
    // The fixed icons share one cache, so each path needs a key of its own.
    auto fixed = [&](int key, const char* path) { return ProductImgs.Load(key, path); };
    switch (_type) {
    case ITEM_TYPE_GOLD:
        return fixed(0, "UI/Common/icon_gold");
    case ITEM_TYPE_CASH:
        return fixed(1, "UI/Common/icon_cash");
    case ITEM_TYPE_EQUIP:
        // An id missing from the equipment table returns null without asking for a picture.
        return EquipDB::Instance().Equips.Contains(_id) ? EquipDB::Instance().GetEquipImg(_id) : nullptr;
    case ITEM_TYPE_BOX:
        // Id 0 asks for box kind 5 here, whereas GetBoxImg itself would take 0 as kind 1.
        return BoxDB::Instance().GetBoxImg(_id == 0 ? 5 : _id);
    case 4:
        return fixed(4, "UI/Common/icon_pt");
    default:
        return nullptr;
    }
}

std::string ConfigDB::LogText() const {
    std::string text = "log config db : \n";
    for (const auto& [id, row] : Configs)
        text += std::to_string(row.configID) + ", " + row.configDesc + "\n";
    return text;
}

void ConfigDB::LogAll() const { Log::Info(LogText()); }

std::optional<std::string> ConfigDB::Adopt(OrderedMap<int, ConfigMember>&& rows) {
    // The copy starts from the current counts, so rows without a training entry keep the earlier
    // ones.
    ConfigTrainingCountMember counts = ConfigTrainingCount;
    if (auto error = TrainingCountsFor(rows, counts))
        return error;
    Configs = std::move(rows);
    ConfigTrainingCount = std::move(counts);
    return std::nullopt;
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &ConfigDB::ResetInstance};
} // namespace

} // namespace hero

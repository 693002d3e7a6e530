/*
 * Reads a directory of rules files into two forms: the JSON rows kept as they are sent, and typed
 * rows that game decisions look up. Load fills both and comes first; afterwards the const lookups
 * and formulas only read them. Row lookups return pointers into the stored containers, or nullptr
 * for an unknown key, so a result must not outlive this object. Upgrade and selling prices are
 * built on one another and draw their numbers from the config table.
 */
#include "server/game/RulesData.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "server/game/rules/RulesJson.h"

namespace heroserver {

using ojson = nlohmann::ordered_json;

// The position here is the index used for versions_, for Rows and for the reader calls in Load, so
// reordering one means reordering all.
const std::array<const char*, RulesData::TABLE_COUNT> RulesData::TABLE_KEYS = {
    "configDB", "equipDB", "shopDB", "attendanceRewardDB", "questDB",
    "monsterDB", "boxDB", "itemDB", "upgradeDB", "rankRewardDB"};

struct RulesData::Json {
    std::array<ojson, TABLE_COUNT> rows;
    std::map<int, ojson> scripts;
    // Script returns a reference, so the answer for a quest with no script has to be an object
    // that lives as long as the data.
    ojson emptyScript = ojson::object();
};


// With defInt 10 and addPerInt 5, levelIndex 2 gives 20. The sum is made in the row's own type and
// only then widened to double; an unknown dataType is worth 0.
double RulesData::UpgradeRow::ValueAt(int levelIndex) const {
    if (levelIndex < 0) return 0;
    if (dataType == "Int") return static_cast<double>(defInt + levelIndex * addPerInt);
    if (dataType == "Float") return static_cast<double>(defFloat + addPerFloat * static_cast<float>(levelIndex));
    if (dataType == "Long") return static_cast<double>(defLong + addPerLong * levelIndex);
    return 0;
}

RulesData::RulesData() : json_(std::make_unique<Json>()) {}
// Defined here, where Json is complete, because unique_ptr cannot delete an incomplete type. A
// moved-from object has a null json_, so it must not be loaded or asked for rows or scripts.
RulesData::~RulesData() = default;
RulesData::RulesData(RulesData&&) noexcept = default;
RulesData& RulesData::operator=(RulesData&&) noexcept = default;

// Stops at the first problem. Versions and rows stored before it stay in place, so an object whose
// load failed should not be used.
bool RulesData::Load(const std::string& dirText, std::string* error) {
    using namespace rulesjson;
    std::string scratch;
    // Lets the code below and the readers write a message without testing for null.
    if (!error) error = &scratch;
    std::filesystem::path dir(dirText);
    for (int i = 0; i < TABLE_COUNT; ++i) {
        const std::string key = TABLE_KEYS[i];
        ojson file;
        if (!ReadJson(dir / (key + ".json"), &file, error)) return false;
        if (!file.is_object() || !file.contains("dataVersion") || !file["dataVersion"].is_number_integer() ||
            !file.contains(key) || !file[key].is_array()) {
            *error = key + ".json needs an integer \"dataVersion\" and an array \"" + key + "\"";
            return false;
        }
        versions_[i] = file["dataVersion"].get<int>();
        json_->rows[i] = file[key];
        // Checked for all the tables here, including the last one, which has no typed reader
        // below.
        for (const ojson& row : json_->rows[i])
            if (!row.is_object()) {
                *error = key + ".json: every row must be an object";
                return false;
            }
    }
    const auto& rows = json_->rows;
    if (!ReadConfigDB(rows[0], error) || !ReadEquipDB(rows[1], error) || !ReadShopDB(rows[2], error) ||
        !ReadAttendanceRewardDB(rows[3], error) || !ReadQuestDB(rows[4], error) || !ReadMonsterDB(rows[5], error) ||
        !ReadBoxDB(rows[6], error) || !ReadItemDB(rows[7], error) || !ReadUpgradeDB(rows[8], error))
        return false;
    if (!ReadTickers(dirText, error) || !ReadQuestScripts(dirText, error) || !ReadServerRules(dirText, error))
        return false;
    // ConfigInt and ConfigFloat answer 0 for a missing id, so without this check a gap in the
    // table would pass for a real zero.
    for (int id : {2, 4, 5, 6, 7, 8, 14, 15, 21, 29, 31, 32, 34})
        if (!config_.count(id)) {
            *error = "configDB.json lacks configuration id " + std::to_string(id) + ", which the server rules read";
            return false;
        }
    if (quests_.empty() || boxes_.empty() || equips_.empty()) {
        *error = "the quest, box and equipment tables need at least one row";
        return false;
    }
    return true;
}

void RulesData::StoreScript(int questID, const nlohmann::ordered_json& script) { json_->scripts[questID] = script; }

const nlohmann::ordered_json& RulesData::Rows(int i) const { return json_->rows[i]; }

const nlohmann::ordered_json& RulesData::Script(int questID) const {
    auto it = json_->scripts.find(questID);
    return it == json_->scripts.end() ? json_->emptyScript : it->second;
}

int RulesData::ConfigInt(int id) const {
    auto it = config_.find(id);
    return it == config_.end() ? 0 : it->second.configInt;
}

float RulesData::ConfigFloat(int id) const {
    auto it = config_.find(id);
    return it == config_.end() ? 0.0f : it->second.configFloat;
}

// The index holds positions, not pointers, so it stays valid when equips_ grows and reallocates.
const RulesData::EquipRow* RulesData::Equip(int id) const {
    auto it = equipIndex_.find(id);
    return it == equipIndex_.end() ? nullptr : &equips_[it->second];
}

const RulesData::ShopRow* RulesData::Shop(const std::string& itemKey) const {
    for (const ShopRow& s : shop_)
        if (s.itemKey == itemKey) return &s;
    return nullptr;
}

const RulesData::AttendanceRow* RulesData::Attendance(int day) const {
    for (const AttendanceRow& a : attendance_)
        if (a.attendance == day) return &a;
    return nullptr;
}

const RulesData::QuestRow* RulesData::Quest(int questID) const {
    for (const QuestRow& q : quests_)
        if (q.questID == questID) return &q;
    return nullptr;
}

// Follows row order, not id order: with rows 10, 30, 20 the quest after 30 is 20. The last quest
// and an unknown id both give nullptr.
const RulesData::QuestRow* RulesData::NextQuest(int questID) const {
    for (std::size_t i = 0; i < quests_.size(); ++i)
        if (quests_[i].questID == questID) return i + 1 < quests_.size() ? &quests_[i + 1] : nullptr;
    return nullptr;
}

const RulesData::QuestRow* RulesData::FirstQuest() const { return quests_.empty() ? nullptr : &quests_.front(); }

const RulesData::BoxRow* RulesData::Box(int boxType) const {
    for (const BoxRow& b : boxes_)
        if (b.boxType == boxType) return &b;
    return nullptr;
}

const RulesData::ItemRow* RulesData::Item(int itemID) const {
    for (const ItemRow& i : items_)
        if (i.itemID == itemID) return &i;
    return nullptr;
}

const RulesData::UpgradeRow* RulesData::Upgrade(int upgradeID) const {
    for (const UpgradeRow& u : upgrades_)
        if (u.upgradeID == upgradeID) return &u;
    return nullptr;
}

bool RulesData::HasMonster(std::int64_t monsterUID) const {
    return std::find(monsters_.begin(), monsters_.end(), monsterUID) != monsters_.end();
}

// Keeps table order; empty when every monster is also listed as a boss.
std::vector<std::int64_t> RulesData::BattleMonsters() const {
    std::vector<std::int64_t> out;
    for (std::int64_t m : monsters_)
        if (std::find(bossMonsters.begin(), bossMonsters.end(), m) == bossMonsters.end()) out.push_back(m);
    return out;
}

const RulesData::Grant* RulesData::StoreGrant(const std::string& itemKey) const {
    auto it = grants_.find(itemKey);
    return it == grants_.end() ? nullptr : &it->second;
}

const RulesData::Grant* RulesData::Coupon(const std::string& code) const {
    auto it = coupons_.find(code);
    return it == coupons_.end() ? nullptr : &it->second;
}

// The same formulas the client shows, so what it previews is what is charged.
int RulesData::UpgradeActionPoint(int grade, int level) const {
    int adjust = ConfigInt(14);
    // Grades 1 to 5 read config ids 9 to 13; other grades cost 1 per step.
    int step = (grade < 1 || grade > 5) ? 1 : ConfigInt(8 + grade);
    // Integer division makes the cost rise in bands: with adjust 10 and step 4, level 25 gives (2
    // + 1) * 4 = 12. A zero adjust means no rise, and avoids dividing by zero.
    int levelTerm = adjust == 0 ? 0 : level / adjust;
    return (levelTerm + 1) * step;
}

// Half of what levels 1 to level cost together, rounded down. With adjust 2 and step 3, level 3
// sums 3 + 6 + 6 = 15 and returns 7; level 0 returns 0.
int RulesData::EquipSellAmount(int grade, int level) const {
    int sum = 0;
    for (int l = 1; l <= level; ++l) sum += UpgradeActionPoint(grade, l);
    return sum / 2;
}

std::int64_t RulesData::EquipSellPrice(int grade, int level) const {
    // Widened before multiplying, so the product is not limited to the range of int.
    return static_cast<std::int64_t>(EquipSellAmount(grade, level)) * ConfigInt(15);
}

std::int64_t RulesData::BossHp(int bossLevel) const {
    // Clamped at 0 because pow of a negative base with a fractional exponent is NaN. With base 400
    // and growth 300, levels 1, 2 and 3 give 400, 700 and 1309.
    double grow = std::pow(static_cast<double>(std::max(0, bossLevel - 1)), 1.6);
    return bossBaseHp + static_cast<std::int64_t>(std::llround(static_cast<double>(bossHpGrowth) * grow));
}

// Bosses repeat in list order: with three of them, level 4 meets the first again. The list needs
// at least one entry, since its size is the divisor.
std::int64_t RulesData::BossMonster(int bossLevel) const {
    std::size_t n = bossMonsters.size();
    return bossMonsters[static_cast<std::size_t>(std::max(0, bossLevel - 1)) % n];
}

} // namespace heroserver

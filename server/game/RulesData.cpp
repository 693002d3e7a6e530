#include "server/game/RulesData.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace heroserver {

using ojson = nlohmann::ordered_json;

const std::array<const char*, RulesData::TABLE_COUNT> RulesData::TABLE_KEYS = {
    "configDB", "equipDB", "shopDB", "attendanceRewardDB", "questDB",
    "monsterDB", "boxDB", "itemDB", "upgradeDB", "rankRewardDB"};

struct RulesData::Json {
    std::array<ojson, TABLE_COUNT> rows;
    std::map<int, ojson> scripts;
    ojson emptyScript = ojson::object();
};

namespace {

// Reads a JSON file; an error names the file and the reason.
bool ReadJson(const std::filesystem::path& path, ojson* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path.string();
        return false;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    *out = ojson::parse(buf.str(), nullptr, false);
    if (out->is_discarded()) {
        *error = path.string() + " is not valid JSON";
        return false;
    }
    return true;
}

int I(const ojson& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_number() ? it->get<int>() : 0;
}
std::int64_t L(const ojson& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}
float F(const ojson& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_number() ? it->get<float>() : 0.0f;
}
std::string S(const ojson& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

double RulesData::UpgradeRow::ValueAt(int levelIndex) const {
    if (levelIndex < 0) return 0;
    if (dataType == "Int") return static_cast<double>(defInt + levelIndex * addPerInt);
    if (dataType == "Float") return static_cast<double>(defFloat + addPerFloat * static_cast<float>(levelIndex));
    if (dataType == "Long") return static_cast<double>(defLong + addPerLong * levelIndex);
    return 0;
}

RulesData::RulesData() : json_(std::make_unique<Json>()) {}
RulesData::~RulesData() = default;
RulesData::RulesData(RulesData&&) noexcept = default;
RulesData& RulesData::operator=(RulesData&&) noexcept = default;

bool RulesData::Load(const std::string& dirText, std::string* error) {
    std::string scratch;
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
        for (const ojson& row : json_->rows[i])
            if (!row.is_object()) {
                *error = key + ".json: every row must be an object";
                return false;
            }
    }

    std::set<long long> seen;
    auto unique = [&](const std::string& table, long long id) {
        if (seen.insert(id).second) return true;
        *error = table + ".json: id " + std::to_string(id) + " appears twice";
        return false;
    };

    for (const ojson& r : json_->rows[0]) {
        if (!unique("configDB", I(r, "configID"))) return false;
        config_[I(r, "configID")] = ConfigRow{I(r, "configInt"), F(r, "configFloat")};
    }
    seen.clear();
    for (const ojson& r : json_->rows[1]) {
        EquipRow e;
        e.equipID = I(r, "equipID");
        e.equipType = I(r, "equipType");
        e.equipGrade = I(r, "equipGrade");
        e.attack = L(r, "equipAttackPoint");
        e.defence = F(r, "equipDefencePoint");
        e.evasion = F(r, "equipEvasionPoint");
        e.criticalRate = F(r, "equipCriticalRatePoint");
        e.criticalAttack = I(r, "equipCriticalAttackPoint");
        e.superPower = I(r, "equipSuperPowerPoint");
        e.addAttack = L(r, "addAttackPointPerLevel");
        e.addDefence = F(r, "addDefencePointPerLevel");
        e.addEvasion = F(r, "addEvasionPointPerLevel");
        e.addCriticalRate = F(r, "addCriticalRatePointPerLevel");
        e.addCriticalAttack = I(r, "addCriticalAttackPointPerLevel");
        e.addSuperPower = I(r, "addSuperPowerPointPerLevel");
        e.priceGold = I(r, "priceGold");
        e.priceCash = I(r, "priceCash");
        e.addPriceGoldPerLevel = I(r, "addPriceGoldPerLevel");
        e.addPriceCashPerLevel = I(r, "addPriceCashPerLevel");
        e.isShopAllow = I(r, "isShopAllow");
        if (!unique("equipDB", e.equipID)) return false;
        if (e.equipType < 1 || e.equipType > 7 || e.equipGrade < 1 || e.equipGrade > 5) {
            *error = "equipDB.json: equipment " + std::to_string(e.equipID) + " needs a kind 1..7 and a grade 1..5";
            return false;
        }
        equipIndex_[e.equipID] = equips_.size();
        equips_.push_back(e);
    }
    std::set<std::string> keys;
    for (const ojson& r : json_->rows[2]) {
        ShopRow s{S(r, "itemKey"), S(r, "itemName"), S(r, "aosBillCode"), I(r, "orderNo")};
        if (s.itemKey.empty() || !keys.insert(s.itemKey).second) {
            *error = "shopDB.json: every product needs a distinct \"itemKey\"";
            return false;
        }
        shop_.push_back(s);
    }
    seen.clear();
    for (const ojson& r : json_->rows[3]) {
        if (!unique("attendanceRewardDB", I(r, "attendance"))) return false;
        attendance_.push_back({I(r, "attendance"), I(r, "giftType"), I(r, "amount")});
    }
    seen.clear();
    for (const ojson& r : json_->rows[4]) {
        QuestRow q;
        q.questID = I(r, "questID");
        q.questType = I(r, "questType");
        q.questGoal = std::max(1, I(r, "questGoal"));
        q.questName = S(r, "questName");
        q.questDesc1 = S(r, "questDesc1");
        q.questDesc2 = S(r, "questDesc2");
        q.questDesc3 = S(r, "questDesc3");
        q.rewardType = I(r, "rewardType");
        q.rewardAmount = I(r, "rewardAmount");
        q.rewardReserveInt = I(r, "rewardReserveInt");
        if (q.questID <= 0 || !unique("questDB", q.questID)) {
            if (error->empty()) *error = "questDB.json: quest ids must be positive";
            return false;
        }
        quests_.push_back(q);
    }
    seen.clear();
    for (const ojson& r : json_->rows[5]) {
        if (!unique("monsterDB", L(r, "monsterUID"))) return false;
        monsters_.push_back(L(r, "monsterUID"));
    }
    seen.clear();
    for (const ojson& r : json_->rows[6]) {
        BoxRow b;
        b.boxType = I(r, "boxType");
        b.minGold = L(r, "minGold");
        b.maxGold = L(r, "maxGold");
        b.minCash = L(r, "minCash");
        b.maxCash = L(r, "maxCash");
        b.openTime = L(r, "openTime");
        b.minItemGrade = I(r, "minItemGrade");
        b.maxItemGrade = I(r, "maxItemGrade");
        b.minEquipGrade = I(r, "minEquipGrade");
        b.maxEquipGrade = I(r, "maxEquipGrade");
        if (!unique("boxDB", b.boxType)) return false;
        if (b.maxGold < b.minGold || b.maxCash < b.minCash || b.openTime < 0) {
            *error = "boxDB.json: box " + std::to_string(b.boxType) + " has an empty range";
            return false;
        }
        boxes_.push_back(b);
    }
    seen.clear();
    for (const ojson& r : json_->rows[7]) {
        ItemRow it{I(r, "itemID"), I(r, "itemType"), I(r, "itemGrade"), I(r, "itemInt"), L(r, "itemLong")};
        if (!unique("itemDB", it.itemID)) return false;
        items_.push_back(it);
    }
    seen.clear();
    for (const ojson& r : json_->rows[8]) {
        UpgradeRow u;
        u.upgradeID = I(r, "upgradeID");
        u.dataType = S(r, "dataType");
        u.defInt = I(r, "defInt");
        u.defFloat = F(r, "defFloat");
        u.defLong = L(r, "defLong");
        u.defCost = I(r, "defCost");
        u.addPerInt = I(r, "addPerInt");
        u.addPerFloat = F(r, "addPerFloat");
        u.addPerLong = L(r, "addPerLong");
        u.addPerCost = I(r, "addPerCost");
        if (!unique("upgradeDB", u.upgradeID)) return false;
        upgrades_.push_back(u);
    }

    ojson tickers;
    if (!ReadJson(dir / "tickers.json", &tickers, error)) return false;
    if (!tickers.is_object() || !tickers.contains("listTickerList") || !tickers["listTickerList"].is_array()) {
        *error = "tickers.json needs an array \"listTickerList\"";
        return false;
    }
    for (const ojson& t : tickers["listTickerList"]) tickers_.push_back({I(t, "idx"), S(t, "message")});

    ojson scripts;
    if (!ReadJson(dir / "questScripts.json", &scripts, error)) return false;
    if (!scripts.is_object()) {
        *error = "questScripts.json must be an object keyed by quest id";
        return false;
    }
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
        int id = std::atoi(it.key().c_str());
        if (id <= 0 || !it.value().is_object()) {
            *error = "questScripts.json: \"" + it.key() + "\" is not a quest id with a script object";
            return false;
        }
        json_->scripts[id] = it.value();
    }

    ojson rules;
    if (!ReadJson(dir / "serverRules.json", &rules, error)) return false;
    if (!rules.is_object()) {
        *error = "serverRules.json must be an object";
        return false;
    }
    minAppVersion = rules.value("minAppVersion", minAppVersion);
    downLoadURL = rules.value("downLoadURL", downLoadURL);
    equipMaxLevel = rules.value("equipMaxLevel", equipMaxLevel);
    upgradeMaxLevel = rules.value("upgradeMaxLevel", upgradeMaxLevel);
    trainingHealthMax = rules.value("trainingHealthMax", trainingHealthMax);
    trainingHealthRegenMs = rules.value("trainingHealthRegenMs", trainingHealthRegenMs);
    boxSlotCount = rules.value("boxSlotCount", boxSlotCount);
    buffSlotCount = rules.value("buffSlotCount", buffSlotCount);
    mailKeepDays = rules.value("mailKeepDays", mailKeepDays);
    rankListSize = rules.value("rankListSize", rankListSize);
    bossBaseHp = rules.value("bossBaseHp", bossBaseHp);
    bossHpGrowth = rules.value("bossHpGrowth", bossHpGrowth);
    bossMaxLevel = rules.value("bossMaxLevel", bossMaxLevel);
    if (rules.contains("bossMonsters") && rules["bossMonsters"].is_array())
        for (const ojson& m : rules["bossMonsters"])
            if (m.is_number_integer()) bossMonsters.push_back(m.get<std::int64_t>());
    if (bossMonsters.empty()) {
        *error = "serverRules.json needs a non-empty \"bossMonsters\" list";
        return false;
    }
    for (std::int64_t m : bossMonsters)
        if (!HasMonster(m)) {
            *error = "serverRules.json: boss monster " + std::to_string(m) + " is not in monsterDB.json";
            return false;
        }
    if (boxSlotCount < 1 || buffSlotCount < 1 || trainingHealthMax <= 0 || trainingHealthRegenMs <= 0) {
        *error = "serverRules.json: slot counts and training health must be positive";
        return false;
    }
    auto readGrants = [&](const char* key, std::map<std::string, Grant>& out) {
        if (!rules.contains(key) || !rules[key].is_object()) return;
        for (auto it = rules[key].begin(); it != rules[key].end(); ++it) {
            const ojson& g = it.value();
            Grant grant;
            grant.cash = L(g, "cash");
            grant.gold = L(g, "gold");
            grant.actionPoint = I(g, "actionPoint");
            grant.itemID = I(g, "itemID");
            grant.itemAmount = I(g, "itemAmount");
            grant.mailBoxType = I(g, "mailBoxType");
            grant.mailBoxCount = I(g, "mailBoxCount");
            grant.message = S(g, "message");
            out[it.key()] = grant;
        }
    };
    readGrants("storeGrants", grants_);
    readGrants("coupons", coupons_);
    for (const ShopRow& s : shop_)
        if (!grants_.count(s.itemKey)) {
            *error = "serverRules.json: store product " + s.itemKey + " has no entry in \"storeGrants\"";
            return false;
        }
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
    int step = (grade < 1 || grade > 5) ? 1 : ConfigInt(8 + grade);
    int levelTerm = adjust == 0 ? 0 : level / adjust;
    return (levelTerm + 1) * step;
}

int RulesData::EquipSellAmount(int grade, int level) const {
    int sum = 0;
    for (int l = 1; l <= level; ++l) sum += UpgradeActionPoint(grade, l);
    return sum / 2;
}

std::int64_t RulesData::EquipSellPrice(int grade, int level) const {
    return static_cast<std::int64_t>(EquipSellAmount(grade, level)) * ConfigInt(15);
}

std::int64_t RulesData::BossHp(int bossLevel) const {
    double grow = std::pow(static_cast<double>(std::max(0, bossLevel - 1)), 1.6);
    return bossBaseHp + static_cast<std::int64_t>(std::llround(static_cast<double>(bossHpGrowth) * grow));
}

std::int64_t RulesData::BossMonster(int bossLevel) const {
    std::size_t n = bossMonsters.size();
    return bossMonsters[static_cast<std::size_t>(std::max(0, bossLevel - 1)) % n];
}

} // namespace heroserver

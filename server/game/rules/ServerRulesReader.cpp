/*
 * Reads the server-wide settings, boss list, battle payouts and reward grants from one file, and
 * checks them against tables loaded earlier. Simple settings fall back to the values the members
 * already hold, while bosses and payouts are required. The shop products must be loaded first,
 * since each one is matched to a grant at the end, and the boss check likewise relies on the known
 * monsters. The first problem ends the load with a message.
 */
#include "server/game/RulesData.h"
#include "server/game/rules/RulesJson.h"

namespace heroserver {

using namespace rulesjson;

namespace {

// Six rows of five whole non-negative numbers, one per rank.
template <class T>
bool ReadRankRow(const ojson& payouts, const char* key, std::array<T, BattlePayouts::RANKS>* out, std::string* error) {
    // The array must have exactly one entry per rank, so the loop below can index it without
    // further checks.
    auto it = payouts.find(key);
    if (it == payouts.end() || !it->is_array() || it->size() != BattlePayouts::RANKS) {
        *error = std::string("serverRules.json: \"battlePayouts\" needs \"") + key + "\", five numbers by rank";
        return false;
    }
    for (int i = 0; i < BattlePayouts::RANKS; ++i) {
        const ojson& v = (*it)[static_cast<std::size_t>(i)];
        // The upper limit of 1,000,000,000 fits a 32-bit int, so the cast below keeps the value
        // whichever integer type the row holds.
        if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 1'000'000'000) {
            *error = std::string("serverRules.json: \"battlePayouts\" \"") + key + "\" holds whole numbers from 0";
            return false;
        }
        (*out)[static_cast<std::size_t>(i)] = static_cast<T>(v.get<std::int64_t>());
    }
    return true;
}

// The six rows are read in turn and the first bad one stops the chain, leaving its own message in
// the error. The rows before it stay written to the output, so callers must go by the result.
bool ReadBattlePayouts(const ojson& rules, BattlePayouts* out, std::string* error) {
    auto it = rules.find("battlePayouts");
    if (it == rules.end() || !it->is_object()) {
        *error = "serverRules.json needs a \"battlePayouts\" object";
        return false;
    }
    const ojson& p = *it;
    if (!ReadRankRow(p, "goldWin", &out->goldWin, error) || !ReadRankRow(p, "goldLose", &out->goldLose, error) ||
        !ReadRankRow(p, "boxWin", &out->boxWin, error) || !ReadRankRow(p, "boxLose", &out->boxLose, error) ||
        !ReadRankRow(p, "rankPointWin", &out->rankPointWin, error) ||
        !ReadRankRow(p, "rankPointLose", &out->rankPointLose, error))
        return false;
    // Negative boxes were already refused by ReadRankRow, so only the upper limit is left to test.
    // The comma expression sets the error and then returns false.
    for (int box : out->boxWin)
        if (box > 4) return (*error = "serverRules.json: \"battlePayouts\" boxes are types 0..4", false);
    for (int box : out->boxLose)
        if (box > 4) return (*error = "serverRules.json: \"battlePayouts\" boxes are types 0..4", false);
    // Set last, so this reader marks the payouts as loaded only once all six rows and both box
    // checks have passed.
    out->loaded = true;
    return true;
}

} // namespace

bool RulesData::ReadServerRules(const std::string& dir, std::string* error) {
    ojson rules;
    if (!ReadJson(std::filesystem::path(dir) / "serverRules.json", &rules, error)) return false;
    if (!rules.is_object()) {
        *error = "serverRules.json must be an object";
        return false;
    }
    // Each of these keys is optional: when it is absent, the member's current value is passed as
    // the default and so stays as it was.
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
    // Entries that are not whole numbers were skipped above, so a list holding nothing but text
    // also ends up empty and is refused here.
    if (bossMonsters.empty()) {
        *error = "serverRules.json needs a non-empty \"bossMonsters\" list";
        return false;
    }
    // Catches a boss id with no monster behind it at load time rather than in a battle.
    for (std::int64_t m : bossMonsters)
        if (!HasMonster(m)) {
            *error = "serverRules.json: boss monster " + std::to_string(m) + " is not in monsterDB.json";
            return false;
        }
    // Checked after the defaults are applied, so this judges the values in force, whether they
    // came from the file or not.
    if (boxSlotCount < 1 || buffSlotCount < 1 || trainingHealthMax <= 0 || trainingHealthRegenMs <= 0) {
        *error = "serverRules.json: slot counts and training health must be positive";
        return false;
    }
    if (!ReadBattlePayouts(rules, &battlePayouts, error)) return false;
    // Fills one map of grants by key. A missing section adds nothing, and a missing field inside a
    // grant reads as 0 or empty text, so an entry lists just what it gives.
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
    // Runs after the grants are read, because it looks each product up in them. Coupons have no
    // matching table and need no such check.
    for (const ShopRow& s : shop_)
        if (!grants_.count(s.itemKey)) {
            *error = "serverRules.json: store product " + s.itemKey + " has no entry in \"storeGrants\"";
            return false;
        }
    return true;
}

} // namespace heroserver

#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "server/battle/BattlePayouts.h"

namespace heroserver {

// The rules tables the server serves and decides by: the ten client tables (each file
// "<key>.json" holds {"dataVersion": n, "<key>": [rows]}), the news lines, the quest dialogue
// scripts and the server-only rules (prices of store products, coupons, limits).
class RulesData {
public:
    static constexpr int TABLE_COUNT = 10;
    // In "dataNo" order 1..10.
    static const std::array<const char*, TABLE_COUNT> TABLE_KEYS;

    struct ConfigRow { int configInt = 0; float configFloat = 0; };
    struct EquipRow {
        int equipID = 0, equipType = 0, equipGrade = 0;
        std::int64_t attack = 0, criticalAttack = 0, superPower = 0;
        float defence = 0, evasion = 0, criticalRate = 0;
        std::int64_t addAttack = 0, addCriticalAttack = 0, addSuperPower = 0;
        float addDefence = 0, addEvasion = 0, addCriticalRate = 0;
        int priceGold = 0, priceCash = 0, addPriceGoldPerLevel = 0, addPriceCashPerLevel = 0;
        int isShopAllow = 0;
    };
    struct ShopRow { std::string itemKey, itemName, aosBillCode; int orderNo = 0; };
    struct AttendanceRow { int attendance = 0, giftType = 0, amount = 0; };
    struct QuestRow {
        int questID = 0, questType = 0, questGoal = 1;
        std::string questName, questDesc1, questDesc2, questDesc3;
        int rewardType = 0, rewardAmount = 0, rewardReserveInt = 0;
    };
    struct BoxRow {
        int boxType = 0;
        std::int64_t minGold = 0, maxGold = 0, minCash = 0, maxCash = 0, openTime = 0;
        int minItemGrade = 0, maxItemGrade = 0, minEquipGrade = 0, maxEquipGrade = 0;
    };
    struct ItemRow { int itemID = 0, itemType = 0, itemGrade = 0, itemInt = 0; std::int64_t itemLong = 0; };
    struct UpgradeRow {
        int upgradeID = 0;
        std::string dataType;
        int defInt = 0, addPerInt = 0, defCost = 0, addPerCost = 0;
        float defFloat = 0, addPerFloat = 0;
        std::int64_t defLong = 0, addPerLong = 0;
        // The value in force at player level L is ValueAt(L - 1); negative levels are worth 0.
        double ValueAt(int levelIndex) const;
        int CostAt(int level) const { return defCost + level * addPerCost; }
    };
    struct Grant {
        std::int64_t cash = 0, gold = 0;
        int actionPoint = 0, itemID = 0, itemAmount = 0, mailBoxType = 0, mailBoxCount = 0;
        std::string message;
    };
    struct Ticker { int idx = 0; std::string message; };

    RulesData();
    ~RulesData();
    RulesData(RulesData&&) noexcept;
    RulesData& operator=(RulesData&&) noexcept;

    // Reads every file of `dir`; false with the file and the problem in `error`.
    bool Load(const std::string& dir, std::string* error);

    int Version(int dataNoIndex) const { return versions_[dataNoIndex]; }
    // The rows of table `dataNoIndex` (0..9) as they are sent.
    const nlohmann::ordered_json& Rows(int dataNoIndex) const;
    const nlohmann::ordered_json& Script(int questID) const;

    int ConfigInt(int id) const;
    float ConfigFloat(int id) const;
    const EquipRow* Equip(int id) const;
    const std::vector<EquipRow>& Equips() const { return equips_; }
    const ShopRow* Shop(const std::string& itemKey) const;
    const AttendanceRow* Attendance(int day) const;
    int AttendanceDays() const { return static_cast<int>(attendance_.size()); }
    const QuestRow* Quest(int questID) const;
    // The quest after `questID` in table order, or nullptr; FirstQuest for an account's start.
    const QuestRow* NextQuest(int questID) const;
    const QuestRow* FirstQuest() const;
    const BoxRow* Box(int boxType) const;
    const ItemRow* Item(int itemID) const;
    const std::vector<ItemRow>& Items() const { return items_; }
    const UpgradeRow* Upgrade(int upgradeID) const;
    const std::vector<UpgradeRow>& Upgrades() const { return upgrades_; }
    bool HasMonster(std::int64_t monsterUID) const;
    // The monsters of multiplayer battles: every monster that is no boss.
    std::vector<std::int64_t> BattleMonsters() const;
    const std::vector<Ticker>& Tickers() const { return tickers_; }
    const Grant* StoreGrant(const std::string& itemKey) const;
    const Grant* Coupon(const std::string& code) const;

    // Server-only limits (serverRules.json).
    std::string minAppVersion = "1.0.0";
    std::string downLoadURL;
    int equipMaxLevel = 99;
    int upgradeMaxLevel = 10;
    float trainingHealthMax = 100;
    std::int64_t trainingHealthRegenMs = 60000;
    int boxSlotCount = 5;
    int buffSlotCount = 3;
    int mailKeepDays = 30;
    int rankListSize = 50;
    std::vector<std::int64_t> bossMonsters;
    std::int64_t bossBaseHp = 400;
    std::int64_t bossHpGrowth = 300;
    int bossMaxLevel = 50;
    BattlePayouts battlePayouts;

    // Action points for one upgrade step, and the disassembly amount and price, from the config.
    int UpgradeActionPoint(int equipGrade, int equipLevel) const;
    int EquipSellAmount(int equipGrade, int equipLevel) const;
    std::int64_t EquipSellPrice(int equipGrade, int equipLevel) const;
    std::int64_t BossHp(int bossLevel) const;
    std::int64_t BossMonster(int bossLevel) const;

private:
    // One reader per table file (server/game/rules/); each appends to its rows below.
    bool ReadConfigDB(const nlohmann::ordered_json& rows, std::string* error);
    bool ReadEquipDB(const nlohmann::ordered_json& rows, std::string* error);
    bool ReadShopDB(const nlohmann::ordered_json& rows, std::string* error);
    bool ReadAttendanceRewardDB(const nlohmann::ordered_json& rows, std::string* error);
    bool ReadQuestDB(const nlohmann::ordered_json& rows, std::string* error);
    bool ReadMonsterDB(const nlohmann::ordered_json& rows, std::string* error);
    bool ReadBoxDB(const nlohmann::ordered_json& rows, std::string* error);
    bool ReadItemDB(const nlohmann::ordered_json& rows, std::string* error);
    bool ReadUpgradeDB(const nlohmann::ordered_json& rows, std::string* error);
    bool ReadTickers(const std::string& dir, std::string* error);
    bool ReadQuestScripts(const std::string& dir, std::string* error);
    bool ReadServerRules(const std::string& dir, std::string* error);
    void StoreScript(int questID, const nlohmann::ordered_json& script);

    struct Json;
    std::unique_ptr<Json> json_;
    std::array<int, TABLE_COUNT> versions_{};
    std::map<int, ConfigRow> config_;
    std::vector<EquipRow> equips_;
    std::map<int, std::size_t> equipIndex_;
    std::vector<ShopRow> shop_;
    std::vector<AttendanceRow> attendance_;
    std::vector<QuestRow> quests_;
    std::vector<BoxRow> boxes_;
    std::vector<ItemRow> items_;
    std::vector<UpgradeRow> upgrades_;
    std::vector<std::int64_t> monsters_;
    std::vector<Ticker> tickers_;
    std::map<std::string, Grant> grants_;
    std::map<std::string, Grant> coupons_;
};

} // namespace heroserver

#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "tables/OrderedMap.h"
#include "tables/SpriteCache.h"
#include "tables/TableDB.h"

namespace hero {

struct Sprite;

// The server's tuning values by numeric id, the shared code tables of the game, the cost formulas
// that depend on them, the training tap counts and the reward icons.
class ConfigDB : public TableDB<ConfigDB> {
    friend class TableDB<ConfigDB>;

public:
    struct ConfigMember {
        int32_t configID = 0;
        std::string configDesc;
        int32_t configInt = 0;
        float configFloat = 0;
        // The JSON text of the row's "configString" value as received.
        std::string configString;

        template <class R, class V>
        static void Fields(R& r, V& v) {
            v("configID", r.configID);
            v("configDesc", r.configDesc);
            v("configInt", r.configInt);
            v("configFloat", r.configFloat);
            v("configString", r.configString, JsonRawText{});
        }
    };

    // Landed hits a training bout needs, by training kind.
    class ConfigTrainingCountMember {
    public:
        static constexpr int DEFAULT_COUNT = 20;
        OrderedMap<int, int> Infos;
        // Rebuilds the counts from {"info":[{"type":1,"count":30},...]}; an empty text leaves them.
        // Returns the error text (not JSON, a repeated "type"); the counts are then unchanged.
        std::optional<std::string> SetInfo(const std::string& _info);
        int GetCount(int _type) const;
    };

    static constexpr int CONFIG_ID_IS_SERVER_FIXING = 1;
    static constexpr int CONFIG_ID_SHOP_REFRESH = 2;
    static constexpr int CONFIG_ID_AD_RATE = 3;
    static constexpr int CONFIG_ID_BOX_TIME_CASH_RATE = 4;
    static constexpr int CONFIG_ID_BUFF_SLOT_TIME = 5;
    static constexpr int CONFIG_ID_BUFF_SLOT_SPIN_PRICE = 6;
    static constexpr int CONFIG_ID_BUFF_SLOT_UNLOCK_PRICE_2 = 7;
    static constexpr int CONFIG_ID_BUFF_SLOT_UNLOCK_PRICE_3 = 8;
    static constexpr int CONFIG_ID_ACTIONPOINT_EQUIP_GRADE_1 = 9;
    static constexpr int CONFIG_ID_ACTIONPOINT_EQUIP_GRADE_2 = 10;
    static constexpr int CONFIG_ID_ACTIONPOINT_EQUIP_GRADE_3 = 11;
    static constexpr int CONFIG_ID_ACTIONPOINT_EQUIP_GRADE_4 = 12;
    static constexpr int CONFIG_ID_ACTIONPOINT_EQUIP_GRADE_5 = 13;
    static constexpr int CONFIG_ID_ACTIONPOINT_ADJUST_LEVEL = 14;
    static constexpr int CONFIG_ID_DISASSEMBLE_GOLD_PRICE = 15;
    static constexpr int CONFIG_ID_FIRE_TIME = 21;
    static constexpr int CONFIG_ID_FIRE_SPIN_CASH_COST = 22;
    static constexpr int CONFIG_ID_FIRE_TYPE_BONUD_1 = 23;
    static constexpr int CONFIG_ID_FIRE_TYPE_BONUD_2 = 24;
    static constexpr int CONFIG_ID_FIRE_TYPE_BONUD_3 = 25;
    static constexpr int CONFIG_ID_FIRE_TYPE_BONUD_4 = 26;
    static constexpr int CONFIG_ID_FIRE_TYPE_BONUD_BASE = 27;
    static constexpr int CONFIG_DISCOUNT_SHOP_BY_AD = 29;
    static constexpr int CONFIG_SUPERPOWER_MAX = 30;
    static constexpr int CONFIG_FREE_CASH = 31;
    static constexpr int CONFIG_FREE_ACTION_POINT = 32;
    static constexpr int CONFIG_TRAINING_ATTACK_COUNT = 33;
    static constexpr int CONFIG_TRAINING_CONSUME_HEALTH = 34;

    // Price kinds (CASH: gems; GOLD and MONEY: gold; PT: action points).
    static constexpr int PRICE_TYPE_GOLD = 0;
    static constexpr int PRICE_TYPE_CASH = 1;
    static constexpr int PRICE_TYPE_IAP = 2;
    static constexpr int PRICE_TYPE_AD = 3;
    static constexpr int PRICE_TYPE_PT = 4;
    static constexpr int PRICE_TYPE_TICKET = 5;
    // Reward kinds.
    static constexpr int ITEM_TYPE_GOLD = 0;
    static constexpr int ITEM_TYPE_CASH = 1;
    static constexpr int ITEM_TYPE_EQUIP = 2;
    static constexpr int ITEM_TYPE_BOX = 3;
    static constexpr int GENDER_MALE = 0;
    static constexpr int GENDER_FEMALE = 1;
    // Training kinds (1 to 6 equal the statistic codes).
    static constexpr int TRAINING_TYPE_ALL = 0;
    static constexpr int TRAINING_TYPE_ATTACK_POINT = 1;
    static constexpr int TRAINING_TYPE_DEFENCE_POINT = 2;
    static constexpr int TRAINING_TYPE_EVASION_POINT = 3;
    static constexpr int TRAINING_TYPE_CRITICAL_RATE_POINT = 4;
    static constexpr int TRAINING_TYPE_CRITICAL_ATTACK_POINT = 5;
    static constexpr int TRAINING_TYPE_SUPERPOWER_POINT = 6;
    static constexpr int TRAINING_TYPE_CASH = 7;
    static constexpr int TRAINING_TYPE_MONEY = 8;
    static constexpr int TRAINING_TYPE_PT = 9;
    // Training-target kinds.
    static constexpr int TRAINING_ROBOT_TYPE_NORMAL = 0;
    static constexpr int TRAINING_ROBOT_TYPE_GOLD = 1;
    static constexpr int TRAINING_ROBOT_TYPE_CASH = 7;
    static constexpr int TRAINING_ROBOT_TYPE_MONEY = 8;
    static constexpr int TRAINING_ROBOT_TYPE_PT = 9;
    static constexpr int FIRE_TYPE_1 = 1;
    static constexpr int FIRE_TYPE_2 = 2;
    static constexpr int FIRE_TYPE_3 = 3;
    static constexpr int FIRE_TYPE_4 = 4;
    static constexpr int AVAILABLE = 0;
    static constexpr int UNAVAILABLE = 1;

    static constexpr int DATA_VERSION = 0;
    static constexpr const char* FILE_NAME = "ConfigDB.dat";
    static constexpr const char* JSON_KEY = "configDB";

    static ConfigDB& Instance();
    // Drops the singleton (tests; a restart).
    static void ResetInstance();

    explicit ConfigDB(TableLoad load = TableLoad::FromCacheFile);

    OrderedMap<int, ConfigMember> Configs;
    static constexpr auto ROWS = &ConfigDB::Configs;
    static constexpr auto KEY = &ConfigMember::configID;
    // Reward kind -> icon, filled on demand.
    SpriteCache<int> ProductImgs;
    ConfigTrainingCountMember ConfigTrainingCount;

    const char* TableName() const override { return "ConfigDB"; }

    // The row of an id; an id the table lacks reads as a zeroed row with empty texts.
    const ConfigMember& GetConfig(int configID) const { return Configs.Get(configID); }
    int GetConfigInt(int configID) const { return GetConfig(configID).configInt; }
    float GetConfigFloat(int configID) const { return GetConfig(configID).configFloat; }

    int GetUpgradeActionPoint(int equipGrade, int equipLevel) const;
    int GetEquipSellAmount(int equipGrade, int equipLevel) const;
    int64_t GetEquipSellPrice(int equipGrade, int equipLevel) const;
    int GetTrainingAttackCount(int _type) const;
    // Icon of a reward: gold, gems and action points by fixed paths, equipment and boxes from
    // their tables; nothing for another kind.
    const Sprite* GetProductImg(int _type, int _id);
    // Every row's id and description as one log entry.
    void LogAll() const;
    // The text LogAll writes.
    std::string LogText() const;

private:
    // Rebuilds the training counts with the rows; a bad count text keeps the old rows.
    std::optional<std::string> Adopt(OrderedMap<int, ConfigMember>&& rows);
    static std::unique_ptr<ConfigDB> _instance;
};

} // namespace hero

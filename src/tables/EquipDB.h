#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tables/OrderedMap.h"
#include "tables/SpriteCache.h"
#include "tables/TableDB.h"

namespace hero {

struct Sprite;

// The costume pieces: kind, grade, drawing order, statistics with their growth per level and shop
// prices; with the equipment icons, the body part animation frames, the statistic names and icons
// and random hero looks.
class EquipDB : public TableDB<EquipDB> {
    friend class TableDB<EquipDB>;

public:
    static constexpr int EQUIP_TYPE_ATKS = -2; // not a row kind: the attacking-arm frames
    static constexpr int EQUIP_TYPE_SKIN = 1;
    static constexpr int EQUIP_TYPE_SHIRTS = 2;
    static constexpr int EQUIP_TYPE_PANTS = 3;
    static constexpr int EQUIP_TYPE_HAIR = 4;
    static constexpr int EQUIP_TYPE_FACE = 5;
    static constexpr int EQUIP_TYPE_HEAD = 6;
    static constexpr int EQUIP_TYPE_DECO = 7;

    static constexpr int EQUIP_STAT_ATK = 1;
    static constexpr int EQUIP_STAT_DEF = 2;
    static constexpr int EQUIP_STAT_EVA = 3;
    static constexpr int EQUIP_STAT_CRI_RATE = 4;
    static constexpr int EQUIP_STAT_CRI_ATK = 5;
    static constexpr int EQUIP_STAT_SP = 6;

    struct EquipInfo {
        int32_t equipID = 0;
        int32_t equipType = 0;
        int32_t equipGrade = 0;
        int32_t equipZOrder = 0;
        std::string equipName;
        std::string equipDesc;
        int64_t equipAttackPoint = 0;
        float equipDefencePoint = 0;
        float equipEvasionPoint = 0;
        float equipCriticalRatePoint = 0;
        int64_t equipCriticalAttackPoint = 0;
        int64_t equipSuperPowerPoint = 0;
        int64_t addAttackPointPerLevel = 0;
        float addDefencePointPerLevel = 0;
        float addEvasionPointPerLevel = 0;
        float addCriticalRatePointPerLevel = 0;
        int64_t addCriticalAttackPointPerLevel = 0;
        int64_t addSuperPowerPointPerLevel = 0;
        int32_t priceGold = 0;
        int32_t priceCash = 0;
        int32_t addPriceGoldPerLevel = 0;
        int32_t addPriceCashPerLevel = 0;
        int32_t priceEachType = 0;
        int32_t isShopAllow = 0;

        template <class R, class V>
        static void Fields(R& r, V& v) {
            v("equipID", r.equipID);
            v("equipType", r.equipType);
            v("equipGrade", r.equipGrade);
            v("equipZOrder", r.equipZOrder);
            v("equipName", r.equipName);
            v("equipDesc", r.equipDesc);
            v("equipAttackPoint", r.equipAttackPoint);
            v("equipDefencePoint", r.equipDefencePoint);
            v("equipEvasionPoint", r.equipEvasionPoint);
            v("equipCriticalRatePoint", r.equipCriticalRatePoint);
            v("equipCriticalAttackPoint", r.equipCriticalAttackPoint, JsonInt32{}); // sent as 32-bit numbers
            v("equipSuperPowerPoint", r.equipSuperPowerPoint, JsonInt32{}); // sent as 32-bit numbers
            v("addAttackPointPerLevel", r.addAttackPointPerLevel);
            v("addDefencePointPerLevel", r.addDefencePointPerLevel);
            v("addEvasionPointPerLevel", r.addEvasionPointPerLevel);
            v("addCriticalRatePointPerLevel", r.addCriticalRatePointPerLevel);
            v("addCriticalAttackPointPerLevel", r.addCriticalAttackPointPerLevel, JsonInt32{}); // sent as 32-bit numbers
            v("addSuperPowerPointPerLevel", r.addSuperPowerPointPerLevel, JsonInt32{}); // sent as 32-bit numbers
            v("priceGold", r.priceGold);
            v("priceCash", r.priceCash);
            v("addPriceGoldPerLevel", r.addPriceGoldPerLevel);
            v("addPriceCashPerLevel", r.addPriceCashPerLevel);
            v("priceEachType", r.priceEachType);
            v("isShopAllow", r.isShopAllow);
        }
    };

    // Appearance ids of a random hero look (colours -1..-16, -1 for no piece).
    struct RandomLook {
        int skin = -1, body = -1, leg = -1, face = -1, hair = -1, hat = -1, deco = -1;
    };

    static constexpr int DATA_VERSION = 1;
    static constexpr const char* FILE_NAME = "EquipDB.dat";
    static constexpr const char* JSON_KEY = "equipDB";
    static constexpr int COLOR_COUNT = 16;

    static EquipDB& Instance();
    static void ResetInstance();
    // Runs after the singleton's rows were replaced from an answer and saved. The local save's
    // shop pools follow this table; the save lives above the tables, so it installs this.
    static inline std::function<void()> onRowsReplaced;

    explicit EquipDB(TableLoad load = TableLoad::FromCacheFile);

    OrderedMap<int, EquipInfo> Equips;
    static constexpr auto ROWS = &EquipDB::Equips;
    static constexpr auto KEY = &EquipInfo::equipID;
    SpriteCache<int> EquipImgs;
    // Id -> frame -> picture.
    std::unordered_map<int, SpriteCache<int>> EquipAniShirts;
    std::unordered_map<int, SpriteCache<int>> EquipAniPants;
    std::unordered_map<int, SpriteCache<int>> EquipAniAtks;
    std::unordered_map<int, SpriteCache<int>> EquipAniSkins;
    SpriteCache<int> EquipStatIcons;
    std::map<int, std::string> EquipStatNames;
    std::vector<int> FaceList, HairList, HatList, DecoList, ColorList;

    const char* TableName() const override { return "EquipDB"; }

    // The row of an id, or a zeroed row when the table lacks it.
    const EquipInfo& GetEquip(int equipID) const { return Equips.Get(equipID); }
    const EquipInfo* FindEquip(int equipID) const { return Equips.Find(equipID); }

    // The icon of an equipment id; a piece without one shows a fixed piece of its kind (one
    // fallback, no further); nothing for an id the table lacks.
    const Sprite* GetEquipImg(int _id);
    // Frame `_ani` of body part `_type` for appearance id `_id`, falling back to id -1.
    const Sprite* GetEquipAnimation(int _type, int _id, int _ani);
    // The resource path GetEquipAnimation loads, or empty for a kind without pictures.
    static std::string EquipAnimationPath(int _type, int _id, int _ani);
    const std::string& GetStatName(int _stat) const;
    const Sprite* GetStatIcon(int _stat) const;

    // Draws a random look (skin, body and leg colours, then face, hair, hat and decoration).
    RandomLook GetRandomLook();
    // Dresses a hero figure in a random look.
    template <class Character>
    void SetRandomCharacter(Character& _character) {
        RandomLook l = GetRandomLook();
        _character.SetCharacter(l.skin, l.body, l.leg, l.face, l.hair, l.hat, l.deco);
    }

private:
    void AfterInitDB();
    const Sprite* LoadIcon(int _id);
    static std::unique_ptr<EquipDB> _instance;
};

} // namespace hero

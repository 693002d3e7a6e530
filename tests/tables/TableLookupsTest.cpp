/*
 * Checks what the game tables answer once their rows are loaded: costs and sell prices, default
 * values, names, random looks, sorted shop lists, and sprites with their fallbacks and caches. A
 * test typically feeds a small JSON answer to InitDB, registers the sprites that should be found
 * through AddSprite, and then queries the singleton, so a sprite left out is test input too. The
 * tables are shared through Instance(), and ResetGameData drops what they hold. The shop test
 * relies on the next Instance() call reading the rows back from the cache file.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "TablesFixture.h"
#include "platform/engine/Sprite.h"
#include "state/QuestData.h"
#include "tables/BoxDB.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"
#include "tables/ItemDB.h"
#include "tables/RankRewardDB.h"
#include "tables/ShopDB.h"
#include "tables/UpgradeDB.h"

namespace hero::test {

namespace {

// Turns a missing sprite into "(none)", so a failed lookup shows up as a readable text mismatch
// instead of a null dereference.
std::string PathOf(const Sprite* sprite) { return sprite ? sprite->path : "(none)"; }

// The rows are pasted in as they are, so they must be the text of a JSON array. ASSERT_EQ returns
// only from this helper: a refused load marks the test failed, but the caller carries on with its
// own checks.
void LoadConfig(const std::string& rows) {
    std::string answer = "{\"configDB\":" + rows + ",\"dataVersion\":[]}";
    ASSERT_EQ(ConfigDB::Instance().InitDB(*JsonValue::Parse(answer)), std::nullopt);
}

} // namespace

// A cost is the grade's step times (level / width + 1), in integer division, with the width in row
// 14 and the steps for grades 1, 3 and 5 in rows 9, 11 and 13. Grade 3 at level 19 with width 10
// gives 4 * (1 + 1) = 8, and level 20 starts the next band at 12.
TEST_F(TablesTest, UpgradeAndSellCostsFollowGradeStepsAndLevelBands) {
    LoadConfig(R"([{"configID":14,"configInt":10},{"configID":9,"configInt":2},{"configID":11,"configInt":4},
                   {"configID":13,"configInt":5},{"configID":15,"configInt":7}])");
    const ConfigDB& config = ConfigDB::Instance();
    struct Case {
        int grade, level, cost;
    };
    // Levels 9, 10, 19 and 20 sit on both sides of the band edges. Grades 7 and 0 lie outside the
    // graded range and use a step of 1, so grade 0 at level 25 costs 1 * (2 + 1) = 3.
    const Case costs[] = {{3, 0, 4}, {3, 9, 4}, {3, 10, 8}, {3, 19, 8}, {3, 20, 12}, {1, 5, 2},
                          {7, 5, 1}, {0, 25, 3}, {2, 3, 0} /* grade 2 has no row: a zero step */};
    for (const Case& c : costs)
        EXPECT_EQ(config.GetUpgradeActionPoint(c.grade, c.level), c.cost) << c.grade << "/" << c.level;
    EXPECT_EQ(config.GetEquipSellAmount(5, 1), 2); // half of 5
    EXPECT_EQ(config.GetEquipSellAmount(5, 0), 0);
    EXPECT_EQ(config.GetEquipSellAmount(5, -4), 0);
    // The price is the amount after halving, times row 15: 2 * 7 = 14. Halving last would give 5 *
    // 7 / 2 = 17.
    EXPECT_EQ(config.GetEquipSellPrice(5, 1), 14);
}

// Compares the sell amount with a plain running sum of the level costs, for ordinary band widths
// as well as zero and negative ones. Both methods must treat an odd width alike, or the refund
// drifts away from what the levels cost.
TEST_F(TablesTest, SellAmountEqualsTheSumOfTheLevelCosts) {
    for (int adjust : {0, 1, 3, 10, -4}) {
        // Each width starts from dropped tables, and the reference below is fetched again after
        // the reset and load.
        ResetGameData();
        LoadConfig(R"([{"configID":14,"configInt":)" + std::to_string(adjust) + R"(},{"configID":12,"configInt":3}])");
        const ConfigDB& config = ConfigDB::Instance();
        int sum = 0;
        for (int level = 1; level <= 60; ++level) {
            sum += config.GetUpgradeActionPoint(4, level);
            // The total is halved once, not level by level. With width 10 and step 3, level 2 has
            // a sum of 6 and yields 3, while halving each level first would yield 1 + 1 = 2.
            ASSERT_EQ(config.GetEquipSellAmount(4, level), sum / 2) << "adjust " << adjust << " level " << level;
        }
    }
}

TEST_F(TablesTest, ConfigRowsAndTrainingCountsHaveDefaults) {
    LoadConfig(R"([{"configID":33,"configDesc":"훈련","configString":{"info":[{"type":1,"count":30},{"type":2,"count":25}]}},
                   {"configID":2,"configDesc":"refresh","configInt":50,"configFloat":1.5}])");
    const ConfigDB& config = ConfigDB::Instance();
    // The counts come from the JSON text in row 33. A type that the row does not list, such as 7,
    // gets the default of 20.
    EXPECT_EQ(config.GetTrainingAttackCount(1), 30);
    EXPECT_EQ(config.GetTrainingAttackCount(2), 25);
    EXPECT_EQ(config.GetTrainingAttackCount(7), 20);
    // An unknown id yields a zeroed row rather than an error, so a caller can tell a miss only by
    // configID being 0.
    const ConfigDB::ConfigMember& missing = config.GetConfig(29);
    EXPECT_EQ(missing.configID, 0);
    EXPECT_EQ(missing.configInt, 0);
    EXPECT_EQ(missing.configString, "");
    EXPECT_EQ(config.LogText(), "log config db : \n33, 훈련\n2, refresh\n");

    // A table without row 33, and an empty text, leave the counts as they are.
    LoadConfig(R"([{"configID":2}])");
    // The second load replaced the rows in the same instance, yet the counts parsed from the
    // earlier row 33 are still there.
    EXPECT_EQ(config.GetTrainingAttackCount(1), 30);
    ConfigDB::ConfigTrainingCountMember counts;
    ASSERT_EQ(counts.SetInfo(R"({"info":[{"type":3,"count":9}]})"), std::nullopt);
    EXPECT_EQ(counts.SetInfo(""), std::nullopt);
    EXPECT_EQ(counts.GetCount(3), 9);
    // Bad text is reported as an error, while empty text counts as success. Neither may wipe the
    // counts already held, so type 3 stays at 9.
    EXPECT_TRUE(counts.SetInfo("not json").has_value());
    EXPECT_EQ(counts.GetCount(3), 9);
}

TEST_F(TablesTest, RewardIconsByKind) {
    // Kinds 0, 1 and 4 have a fixed icon, kind 2 takes the second argument as an equipment id, and
    // kind 3 shows the closed picture of box 5. An unknown kind such as 5 gives null.
    for (const char* p : {"UI/Common/icon_gold", "UI/Common/icon_cash", "UI/Common/icon_pt", "UI/Box/box_5_1",
                          "UI/Box/box_5_2", "Hero/Equips/3"})
        AddSprite(p);
    ASSERT_EQ(EquipDB::Instance().InitDB(Parse(R"({"equipDB":[{"equipID":3,"equipType":2}],"dataVersion":[]})")),
              std::nullopt);
    ConfigDB& config = ConfigDB::Instance();
    EXPECT_EQ(PathOf(config.GetProductImg(0, 0)), "UI/Common/icon_gold");
    EXPECT_EQ(PathOf(config.GetProductImg(1, 0)), "UI/Common/icon_cash");
    EXPECT_EQ(PathOf(config.GetProductImg(4, 0)), "UI/Common/icon_pt");
    EXPECT_EQ(PathOf(config.GetProductImg(2, 3)), "Hero/Equips/3");
    EXPECT_EQ(config.GetProductImg(2, 99), nullptr);
    EXPECT_EQ(PathOf(config.GetProductImg(3, 0)), "UI/Box/box_5_1");
    EXPECT_EQ(config.GetProductImg(5, 0), nullptr);
    // The gold icon is now remembered under its kind, 0.
    EXPECT_TRUE(config.ProductImgs.Contains(0));
}

// A value is the default plus level times the increment, taken from the fields that dataType
// selects: 5 + 3 * 0.5 = 6.5 for Float. std::get throws when the variant holds another type, so
// these checks cover the type as well as the number.
TEST_F(TablesTest, UpgradeValuesByKind) {
    UpgradeDB::UpgradeInfo row;
    row.dataType = "Float";
    row.defFloat = 5;
    row.addPerFloat = 0.5f;
    row.defCost = 100;
    row.addPerCost = 30;
    EXPECT_EQ(std::get<float>(row.GetValue(3)), 6.5f);
    // A negative level gives an int32 zero even for a Float row, so callers can't assume that the
    // variant's type follows dataType.
    EXPECT_EQ(row.GetValue(-1), UpgradeDB::UpgradeValue(int32_t(0)));
    EXPECT_EQ(std::get<float>(row.GetAddValue()), 0.5f);
    EXPECT_EQ(row.GetCost(0), 100);
    EXPECT_EQ(row.GetCost(2), 160);

    row.dataType = "Int";
    row.defInt = 3000;
    row.addPerInt = 500;
    EXPECT_EQ(std::get<int32_t>(row.GetValue(3 - 1)), 4000); // player level 3
    row.dataType = "Long";
    row.defLong = int64_t(1) << 40;
    row.addPerLong = 2;
    EXPECT_EQ(std::get<int64_t>(row.GetValue(4)), (int64_t(1) << 40) + 8);
    // Kind names match exactly, including case. Anything else has no data type, and both value and
    // increment fall back to an int32 zero.
    for (const char* kind : {"float", "INT", "", "Double"}) {
        row.dataType = kind;
        EXPECT_EQ(row.GetDataType(), std::nullopt) << kind;
        EXPECT_EQ(row.GetValue(3), UpgradeDB::UpgradeValue(int32_t(0))) << kind;
        EXPECT_EQ(row.GetAddValue(), UpgradeDB::UpgradeValue(int32_t(0))) << kind;
    }
}

TEST_F(TablesTest, BoxNamesAndPictures) {
    EXPECT_EQ(BoxDB::GetBoxName(1), "낡은 상자");
    EXPECT_EQ(BoxDB::GetBoxName(4), "하이퍼 상자");
    EXPECT_EQ(BoxDB::GetBoxName(0), "");
    EXPECT_EQ(BoxDB::GetBoxName(5), "");
    for (const char* p : {"UI/Box/box_1_1", "UI/Box/box_1_2", "UI/Box/box_3_1", "UI/Box/box_3_2"})
        AddSprite(p);
    BoxDB& boxes = BoxDB::Instance();
    // Type 0 is treated as type 1. One request fills both cache entries, the closed picture under
    // 1 and the open one under -1.
    EXPECT_EQ(PathOf(boxes.GetBoxImg(0)), "UI/Box/box_1_1");
    EXPECT_EQ(PathOf(*boxes.BoxImgs.Find(1)), "UI/Box/box_1_1");
    EXPECT_EQ(PathOf(*boxes.BoxImgs.Find(-1)), "UI/Box/box_1_2");
    EXPECT_EQ(PathOf(boxes.GetBoxImg(-1)), "UI/Box/box_1_2");
    // The open picture asked for first is still the open one.
    EXPECT_EQ(PathOf(boxes.GetBoxImg(-3)), "UI/Box/box_3_2");
    EXPECT_EQ(PathOf(boxes.GetBoxImg(3)), "UI/Box/box_3_1");
}

// The icon path is built from the kind and itemInt, not from the item id. Items 1 and 2 therefore
// share one sprite pointer, while item 3 has the same itemInt but another kind and must get its
// own picture.
TEST_F(TablesTest, ItemIconsAreSharedByKindAndItemInt) {
    for (const char* p : {"UI/Item/ticket_3", "UI/Item/quest_3"})
        AddSprite(p);
    ASSERT_EQ(ItemDB::Instance().InitDB(Parse(R"({"itemDB":[{"itemID":1,"itemType":1,"itemInt":3},
        {"itemID":2,"itemType":1,"itemInt":3},{"itemID":3,"itemType":0,"itemInt":3},{"itemID":4,"itemType":2,"itemInt":3}],
        "dataVersion":[]})")), std::nullopt);
    ItemDB& items = ItemDB::Instance();
    const Sprite* ticket = items.GetItemIcon(1);
    EXPECT_EQ(PathOf(ticket), "UI/Item/ticket_3");
    EXPECT_EQ(items.GetItemIcon(2), ticket);
    EXPECT_EQ(PathOf(items.GetItemIcon(3)), "UI/Item/quest_3");
    EXPECT_EQ(items.GetItemIcon(4), nullptr);
    EXPECT_EQ(items.GetItemIcon(99), nullptr);
}

TEST_F(TablesTest, EquipmentIconsFallBackOnceByKind) {
    // Pieces 8 and 2 stand in for types 4 and 6. They need table rows of their own here as well as
    // sprites.
    ASSERT_EQ(EquipDB::Instance().InitDB(Parse(R"({"equipDB":[
        {"equipID":8,"equipType":4},{"equipID":2,"equipType":6},{"equipID":6,"equipType":5},
        {"equipID":401,"equipType":4},{"equipID":601,"equipType":6},{"equipID":501,"equipType":5},
        {"equipID":701,"equipType":7},{"equipID":4,"equipType":7},{"equipID":301,"equipType":3},
        {"equipID":1203,"equipType":2}],"dataVersion":[]})")), std::nullopt);
    AddSprite("Hero/Equips/8");
    AddSprite("Hero/Equips/2");
    AddSprite("Hero/Equips/1203");
    EquipDB& equips = EquipDB::Instance();
    EXPECT_EQ(PathOf(equips.GetEquipImg(1203)), "Hero/Equips/1203");
    EXPECT_EQ(PathOf(equips.GetEquipImg(401)), "Hero/Equips/8");
    EXPECT_EQ(PathOf(equips.GetEquipImg(601)), "Hero/Equips/2");
    EXPECT_FALSE(equips.EquipImgs.Contains(401)); // the fallback is not cached under the asker
    // Face and decoration pieces whose fallback pieces have no icon either: nothing, no loop.
    EXPECT_EQ(equips.GetEquipImg(501), nullptr);
    EXPECT_EQ(equips.GetEquipImg(6), nullptr);
    EXPECT_EQ(equips.GetEquipImg(4), nullptr);
    EXPECT_EQ(equips.GetEquipImg(301), nullptr); // pants have no fallback
    EXPECT_EQ(equips.GetEquipImg(12345), nullptr);
}

TEST_F(TablesTest, CachedPicturesOutliveAnEngineResourceReset) {
    ASSERT_EQ(EquipDB::Instance().InitDB(Parse(R"({"equipDB":[{"equipID":8,"equipType":4},{"equipID":9,"equipType":4}],
        "dataVersion":[]})")), std::nullopt);
    AddSprite("Hero/Equips/8");
    AddSprite("UI/Box/box_2_1");
    EXPECT_EQ(PathOf(EquipDB::Instance().GetEquipImg(9)), "Hero/Equips/8");
    EXPECT_EQ(PathOf(BoxDB::Instance().GetBoxImg(2)), "UI/Box/box_2_1");
    Resources::ClearCache(); // what an engine reset does
    EXPECT_EQ(PathOf(EquipDB::Instance().GetEquipImg(8)), "Hero/Equips/8");
    EXPECT_EQ(PathOf(EquipDB::Instance().GetEquipImg(9)), "Hero/Equips/8");
    EXPECT_EQ(PathOf(BoxDB::Instance().GetBoxImg(2)), "UI/Box/box_2_1");
    EXPECT_EQ(BoxDB::Instance().GetBoxImg(-2), nullptr);

    // The quest client portraits live for the whole process as well.
    QuestData::ClientImgs().Clear();
    AddSprite("UI/NPC/npc_9101");
    EXPECT_EQ(PathOf(QuestData::GetClinetimg(9101)), "UI/NPC/npc_9101");
    EXPECT_EQ(QuestData::GetClinetimg(9102), nullptr);
    Resources::ClearCache();
    AddSprite("UI/NPC/npc_9102"); // a remembered miss stays a miss
    // The portrait is still the very sprite that the resource loader returns, so the pointers
    // compare equal after the cache was cleared.
    EXPECT_EQ(QuestData::GetClinetimg(9101), Resources::LoadSprite("UI/NPC/npc_9101"));
    EXPECT_EQ(QuestData::GetClinetimg(9102), nullptr);
    // Leaves no portrait or remembered miss behind for a later test in the same process.
    QuestData::ClientImgs().Clear();
}

TEST_F(TablesTest, AnimationFramesUseTheAbsoluteIdAndFallBackToColourOne) {
    AddSprite("Hero/Head/head_5");
    AddSprite("Hero/Body/shirts_1_0");
    AddSprite("Hero/Arms/attack_3_2");
    EquipDB& equips = EquipDB::Instance();
    // The head path uses only the absolute id and ignores the frame, but the cache keeps the
    // signed id and the frame as its keys.
    EXPECT_EQ(PathOf(equips.GetEquipAnimation(1, -5, 3)), "Hero/Head/head_5");
    EXPECT_EQ(PathOf(*equips.EquipAniSkins.at(-5).Find(3)), "Hero/Head/head_5");
    // There is no shirts_1203_0, so the lookup retries with colour 1 and the same frame.
    EXPECT_EQ(PathOf(equips.GetEquipAnimation(2, 1203, 0)), "Hero/Body/shirts_1_0");
    EXPECT_EQ(PathOf(equips.GetEquipAnimation(-2, -3, 2)), "Hero/Arms/attack_3_2");
    EXPECT_EQ(equips.GetEquipAnimation(3, 7, 0), nullptr);
    EXPECT_EQ(equips.GetEquipAnimation(9, 7, 0), nullptr);
    // The absolute value of INT_MIN does not fit in an int, so the path has to be built from a
    // wider type to read 2147483648.
    EXPECT_EQ(EquipDB::EquipAnimationPath(2, INT_MIN, 1), "Hero/Body/shirts_2147483648_1");
    EXPECT_EQ(EquipDB::EquipAnimationPath(3, -16, 4), "Hero/Body/pants_16_4");
    EXPECT_EQ(equips.GetEquipAnimation(2, INT_MIN, 0), equips.GetEquipAnimation(2, -1, 0));
}

TEST_F(TablesTest, StatisticNamesAndIcons) {
    AddSprite("UI/Common/stat_icon_3");
    ResetGameData();
    EquipDB& equips = EquipDB::Instance();
    EXPECT_EQ(equips.GetStatName(EquipDB::EQUIP_STAT_ATK), "공격력");
    EXPECT_EQ(equips.GetStatName(EquipDB::EQUIP_STAT_DEF), "저항력");
    EXPECT_EQ(equips.GetStatName(EquipDB::EQUIP_STAT_SP), "슈퍼파워");
    EXPECT_EQ(equips.GetStatName(9), "");
    EXPECT_EQ(PathOf(equips.GetStatIcon(EquipDB::EQUIP_STAT_DEF)), "UI/Common/stat_icon_3");
    EXPECT_EQ(equips.GetStatIcon(EquipDB::EQUIP_STAT_EVA), nullptr); // icon 2 is not there
}

TEST_F(TablesTest, RandomLooksDrawFromThePoolsWithoutGrowingThem) {
    EquipDB& equips = EquipDB::Instance();
    for (int i = 0; i < 20; ++i) {
        EquipDB::RandomLook look = equips.GetRandomLook();
        // With no rows loaded, colours come from the built-in pool of -1 to -16, and the other
        // pools offer just -1.
        for (int colour : {look.skin, look.body, look.leg}) {
            EXPECT_LE(colour, -1);
            EXPECT_GE(colour, -16);
        }
        EXPECT_EQ(look.face, -1);
        EXPECT_EQ(look.hair, -1);
        EXPECT_EQ(look.hat, -1);
        EXPECT_EQ(look.deco, -1);
    }
    EXPECT_EQ(equips.HairList.size(), 1u);
    EXPECT_EQ(equips.ColorList.size(), 16u);

    ASSERT_EQ(equips.InitDB(Parse(R"({"equipDB":[{"equipID":41,"equipType":4},{"equipID":51,"equipType":5},
        {"equipID":61,"equipType":6},{"equipID":71,"equipType":7}],"dataVersion":[]})")), std::nullopt);
    // SetRandomCharacter accepts any type with this seven-argument SetCharacter. Index 3 of the
    // recorded call is the face and index 4 the hair.
    struct Figure {
        std::vector<int> got;
        void SetCharacter(int a, int b, int c, int d, int e, int f, int g) { got = {a, b, c, d, e, f, g}; }
    } figure;
    std::set<int> hairs;
    // Repeated draws let both hair entries turn up. If the two are equally likely, 60 draws miss
    // one of them with a chance of 2^-59.
    for (int i = 0; i < 60; ++i) {
        equips.SetRandomCharacter(figure);
        ASSERT_EQ(figure.got.size(), 7u);
        EXPECT_EQ(figure.got[3], 51);
        hairs.insert(figure.got[4]);
    }
    EXPECT_EQ(hairs, (std::set<int>{41, -1}));
    // The no-hair entry -1 is in the pool once, after the loaded pieces, however many looks were
    // drawn. The face pool differs: once piece 51 is loaded, -1 is no longer drawn.
    EXPECT_EQ(equips.HairList, (std::vector<int>{41, -1}));
}

// Orders below 100 go to ShopCash and the rest to ShopPackage, each sorted ascending. gA and gB
// both have order 5 and must stay in the order the server sent.
TEST_F(TablesTest, ShopListsSplitAtOrderHundredAndKeepEqualOrders) {
    ASSERT_EQ(ShopDB::Instance().InitDB(Parse(R"({"shopDB":[{"itemKey":"p2","orderNo":101},{"itemKey":"g99","orderNo":99},
        {"itemKey":"p1","orderNo":100},{"itemKey":"gA","orderNo":5},{"itemKey":"gB","orderNo":5}],"dataVersion":[]})")),
              std::nullopt);
    auto keys = [](const std::vector<ShopDB::ShopMember>& list) {
        std::vector<std::string> out;
        for (const auto& m : list)
            out.push_back(m.itemKey);
        return out;
    };
    EXPECT_EQ(keys(ShopDB::Instance().ShopCash), (std::vector<std::string>{"gA", "gB", "g99"}));
    EXPECT_EQ(keys(ShopDB::Instance().ShopPackage), (std::vector<std::string>{"p1", "p2"}));
    ResetGameData();
    EXPECT_EQ(keys(ShopDB::Instance().ShopCash), (std::vector<std::string>{"gA", "gB", "g99"}));
    // The keyed map keeps the server's row order, so p2 is first here although it is last in its
    // sorted list.
    EXPECT_EQ(ShopDB::Instance().Shops.At(0).first, "p2");
}

TEST_F(TablesTest, RankBandLabels) {
    RankRewardDB::RankRewardInfo band;
    band.rankMin = 4;
    band.rankMax = 10;
    EXPECT_EQ(band.GetRankLabel(), "4 ~ 10등");
    band.rankMin = band.rankMax = 1;
    EXPECT_EQ(band.GetRankLabel(), "1등");
}

} // namespace hero::test

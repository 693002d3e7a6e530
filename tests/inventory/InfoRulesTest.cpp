// The rules behind the item card, the statistic totals and the upgrade popup's price list.
#include <vector>

#include "hub/UIItemInfo.h"
#include "hub/UIStateInfo.h"
#include "hub/UIUpgradePopup.h"
#include "tests/inventory/InventoryFixture.h"

namespace hero::test {
namespace {

// Checks the calculations behind the inventory widgets without building any widget tree. Each test
// first loads a small configuration or equipment table through the fixture, then calls mostly
// static functions that read it. Prices, grid heights and statistic rows are compared with results
// worked out by hand. The tables must be loaded before the calls, because grades, step costs and
// statistics are looked up in them.
class InfoRulesTest : public InventoryFixture {};

TEST_F(InfoRulesTest, PriceListCoversWhatThePointsPayFor) {
    // Adjust 10: levels 0-9 cost one step, 10-19 two steps. Grade 1 costs nothing per step.
    Config(10, {0, 2, 4, 6, 8});
    struct Case {
        const char* what;
        int points, grade, level;
        std::vector<int> expected;
    } cases[] = {
        {"fewer points than the first step", 3, 3, 1, {}},
        {"points for exactly three levels", 12, 3, 1, {4, 8, 12}},
        {"a remainder buys nothing", 13, 3, 1, {4, 8, 12}},
        {"the step doubles from level 10", 20, 3, 9, {4, 12, 20}},
        {"a grade outside 1..5 costs one point a step", 3, 7, 1, {1, 2, 3}},
        {"no points", 0, 2, 1, {}},
        {"negative points", -5, 2, 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIUpgradePopup::BuildPriceList(c.points, c.grade, c.level), c.expected) << c.what;
}

TEST_F(InfoRulesTest, FreeStepsAreFreeUpToTheCap) {
    // Grade 1 costs nothing a step: every level is free, with or without points, as far as the cap.
    Config(10, {0, 2, 4, 6, 8});
    for (int points : {0, 1000}) {
        const std::vector<int> list = UIUpgradePopup::BuildPriceList(points, 1, 1);
        EXPECT_EQ(list, std::vector<int>(UIUpgradePopup::PRICE_LIST_MAX, 0)) << points << " points";
    }
    // A negative step ends the list rather than paying the player for levels.
    Config(0, {-3, 2, 4, 6, 8});
    EXPECT_TRUE(UIUpgradePopup::BuildPriceList(1000, 1, 1).empty());
}

TEST_F(InfoRulesTest, PriceListIsBoundedAndSums) {
    // With adjust 0 every level costs the grade's step; a rich player still gets a bounded list.
    Config(0, {1, 2, 3, 4, 5});
    std::vector<int> list = UIUpgradePopup::BuildPriceList(1'000'000'000, 1, 1);
    ASSERT_EQ(list.size(), static_cast<size_t>(UIUpgradePopup::PRICE_LIST_MAX));
    EXPECT_EQ(list.front(), 1);
    // At one point a level the last total equals the number of entries, so this also catches a
    // wrong sum.
    EXPECT_EQ(list.back(), UIUpgradePopup::PRICE_LIST_MAX);

    // The popup's own list: a piece the equipment table lacks, or no piece, has no prices.
    Equips(Equip(50, 4, 2, "\"equipAttackPoint\":5"));
    UIUpgradePopup popup;
    popup.setUpgradEquipPriceList(10, 50, 1);
    // Piece 50 has grade 2, so ten points buy five levels at 2 each.
    EXPECT_EQ(popup._current_item_pt_price_list, (std::vector<int>{2, 4, 6, 8, 10}));
    // The list still holds five prices here, so an empty result proves that the old ones are
    // dropped.
    popup.setUpgradEquipPriceList(10, -1, 1);
    EXPECT_TRUE(popup._current_item_pt_price_list.empty());
    popup.setUpgradEquipPriceList(10, 51, 1);
    EXPECT_TRUE(popup._current_item_pt_price_list.empty());
}

TEST_F(InfoRulesTest, GridsKeepEveryCandidateReachable) {
    // A row holds five cells and is 73 high, with 10 added once. The minimum applies to short
    // lists: two rows give 2 * 73 + 10 = 156 even with no candidates.
    struct Case {
        int candidates, minRows;
        float height;
    } cases[] = {
        {0, 3, 3 * 73.f + 10}, {10, 3, 3 * 73.f + 10}, {15, 3, 3 * 73.f + 10},
        // A sixteenth piece starts a fourth row, which must be inside the content.
        {16, 3, 4 * 73.f + 10}, {21, 3, 5 * 73.f + 10},
        {0, 2, 156.f}, {10, 2, 156.f}, {11, 2, 3 * 73.f + 10},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(UIUpgradePopup::GridHeight(c.candidates, c.minRows), c.height)
            << c.candidates << " candidates, at least " << c.minRows << " rows";
}

TEST_F(InfoRulesTest, StatRowsTakeTheFirstThreeNonZeroInFixedOrder) {
    Equips(Equip(1, 4, 1, "\"equipAttackPoint\":0,\"equipDefencePoint\":1.5,\"equipEvasionPoint\":2") + "," +
           Equip(2, 5, 1, "\"equipAttackPoint\":100,\"addAttackPointPerLevel\":20") + "," +
           Equip(3, 6, 1,
                 "\"equipSuperPowerPoint\":3,\"equipCriticalRatePoint\":0.25,\"equipEvasionPoint\":1,"
                 "\"equipAttackPoint\":7") +
           "," + Equip(4, 7, 1));
    using V = std::vector<int>;
    EXPECT_EQ(UIItemInfo::GetStatRows(1), (V{EquipDB::EQUIP_STAT_DEF, EquipDB::EQUIP_STAT_EVA}));
    EXPECT_EQ(UIItemInfo::GetStatRows(2), (V{EquipDB::EQUIP_STAT_ATK}));
    // Piece 3 has four non-zero statistics and its table entry names super power first; that one
    // is dropped because the fixed order puts it after the other three.
    EXPECT_EQ(UIItemInfo::GetStatRows(3), (V{EquipDB::EQUIP_STAT_ATK, EquipDB::EQUIP_STAT_EVA, EquipDB::EQUIP_STAT_CRI_RATE}));
    EXPECT_TRUE(UIItemInfo::GetStatRows(4).empty());
    // An id absent from the table gives no rows, just like a piece without statistics.
    EXPECT_TRUE(UIItemInfo::GetStatRows(99).empty());

    EXPECT_EQ(UIItemInfo::FormatStatRow(EquipDB::EQUIP_STAT_DEF, UIItemInfo::GetStatValue(1, 1, EquipDB::EQUIP_STAT_DEF)),
              "저항력+1.5%");
    EXPECT_EQ(UIItemInfo::FormatStatRow(EquipDB::EQUIP_STAT_EVA, UIItemInfo::GetStatValue(1, 1, EquipDB::EQUIP_STAT_EVA)),
              "회피율+2%");
    // Growth counts from level 1, so level 3 adds two steps: 100 + 2 * 20 = 140. Attack carries no
    // percent sign, unlike defence and evasion.
    EXPECT_EQ(UIItemInfo::FormatStatRow(EquipDB::EQUIP_STAT_ATK, UIItemInfo::GetStatValue(2, 3, EquipDB::EQUIP_STAT_ATK)),
              "공격력+140");
    // Values are rounded to two decimals, and whole numbers show no decimal part.
    EXPECT_EQ(UIItemInfo::FormatStat(EquipDB::EQUIP_STAT_CRI_RATE, 1.256), "1.26");
    EXPECT_EQ(UIItemInfo::FormatStat(EquipDB::EQUIP_STAT_SP, 12), "12");
}

} // namespace
} // namespace hero::test

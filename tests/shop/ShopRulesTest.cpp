// The shop's sums without widgets: prices and the video discount, the countdown text, the wheel
// angles and the upgrade descriptions.
#include <gtest/gtest.h>

#include <cmath>

#include "hub/ShopRules.h"

namespace hero::test {
namespace {

// The price is the base plus the step times the owned level, 250 + 50 x 3 = 400, and the discount
// then takes a percentage off that sum and cuts the fraction, 400 less 20% = 320.
TEST(ShopRules, PricesAndDiscounts) {
    struct Case {
        int64_t base, perLevel;
        int owned;
        float discount;
        int64_t price, discounted;
    };
    const Case cases[] = {
        {1000, 0, 0, 20.f, 1000, 800},
        {333, 0, 0, 20.f, 333, 266},    // 266.4
        {1337, 0, 0, 20.f, 1337, 1069}, // 1069.6: cut, as charged, not rounded up to 1070
        {250, 50, 3, 20.f, 400, 320},   // an owned piece at level 3 costs three steps more
        {250, 50, -1, 20.f, 250, 200},  // a negative level counts as not owned
        {500, 0, 0, 0.f, 500, 500},
        {500, 0, 0, 100.f, 500, 0},
        {1, 0, 0, 50.f, 1, 0},
        {500, 0, 0, 150.f, 500, 0},     // a discount over 100 never pays the player
        {500, 0, 0, NAN, 500, 500},
    };
    for (const Case& c : cases) {
        // The computed price, not the expected one, goes on to the discount, so a wrong first step
        // shows up in both expectations of the row.
        const int64_t price = ShopRules::OfferPrice(c.base, c.perLevel, c.owned);
        EXPECT_EQ(price, c.price) << c.base << " + " << c.perLevel << " x " << c.owned;
        EXPECT_EQ(ShopRules::DiscountPrice(price, c.discount), c.discounted) << price << " less " << c.discount << "%";
    }
}

// Under an hour the text is minutes and seconds, both padded to two digits; from 3600 seconds on
// an unpadded hour goes in front. Fractions are cut: 59.9 stays at 59 seconds, and 14399.5 reads
// 3:59:59 rather than 4:00:00. Negative and NaN input read as no time left.
TEST(ShopRules, CountdownShowsHoursFromAnHourOn) {
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"},        {59.9, "00:59"},      {60, "01:00"},       {3599.9, "59:59"},
        // A whole hour left is not "00:00": the four-hour gift read that on every hour.
        {3600, "1:00:00"},   {5400, "1:30:00"},    {12600, "3:30:00"},  {14399.5, "3:59:59"},
        {14400, "4:00:00"},  {36005, "10:00:05"},  {-5, "00:00"},       {NAN, "00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(ShopRules::ShortCountdown(seconds), text) << seconds;
}

// An interval counts as a renewal when it is finite and above zero. NaN and infinity have to be
// refused explicitly or by the form of the comparison, since infinity is greater than zero.
TEST(ShopRules, RenewalNeedsAPositiveInterval) {
    EXPECT_TRUE(ShopRules::TimedRenewal(3600000.f));
    EXPECT_TRUE(ShopRules::TimedRenewal(1.f));
    EXPECT_FALSE(ShopRules::TimedRenewal(0.f));
    EXPECT_FALSE(ShopRules::TimedRenewal(-1000.f));
    EXPECT_FALSE(ShopRules::TimedRenewal(NAN));
    EXPECT_FALSE(ShopRules::TimedRenewal(INFINITY));
}

TEST(ShopRules, WheelAnglesPointAtTheResult) {
    // Results run from 1 to 8 and the wheel turns 45 degrees back per step: result 1 is at 0,
    // result 3 at -2 x 45 = -90, result 8 at -315.
    const float buff[] = {0, -45, -90, -135, -180, -225, -270, -315};
    for (int t = 1; t <= 8; ++t) {
        EXPECT_FLOAT_EQ(ShopRules::BuffAngle(t), buff[t - 1]);
        // The segment under the pointer is the result's own.
        EXPECT_EQ(ShopRules::SegmentAt(ShopRules::BuffAngle(t)), t);
    }
    // Results outside 1 to 8 fall back to 0, which is also the angle of result 1, so the angle
    // alone does not tell a bad result from the first one.
    for (int t : {0, -1, 9})
        EXPECT_FLOAT_EQ(ShopRules::BuffAngle(t), 0.f);
    // A fire type owns two neighbouring segments and the flag picks between them. Type 1 has -90
    // and -135, segments 3 and 4; type 2 has segments 1 and 2.
    const std::pair<int, std::pair<float, float>> fire[] = {
        {1, {-90, -135}}, {2, {0, -45}}, {3, {-270, -315}}, {4, {-180, -225}}};
    for (const auto& [type, angles] : fire) {
        EXPECT_FLOAT_EQ(ShopRules::FireAngle(type, false), angles.first);
        EXPECT_FLOAT_EQ(ShopRules::FireAngle(type, true), angles.second);
        // The way back must end at the same type for either segment: type 3 with the flag set
        // gives -315, that is segment 8, which belongs to type 3 again.
        for (bool second : {false, true})
            EXPECT_EQ(ShopRules::FireTypeOfSegment(ShopRules::SegmentAt(ShopRules::FireAngle(type, second))), type);
    }
    EXPECT_FLOAT_EQ(ShopRules::FireAngle(0, true), 0.f);
    EXPECT_FLOAT_EQ(ShopRules::FireAngle(5, false), 0.f);
}

// The name and description differ, so a text built from the wrong one fails. Cost is fixed at 10
// plus 5 per level for the price checks below.
UpgradeDB::UpgradeInfo Row(int id, const char* type, int defInt, float defFloat, int addInt, float addFloat) {
    UpgradeDB::UpgradeInfo r;
    r.upgradeID = id;
    r.upgradeName = "이름";
    r.upgradeDesc = "설명";
    r.dataType = type;
    r.defInt = defInt;
    r.defFloat = defFloat;
    r.addPerInt = addInt;
    r.addPerFloat = addFloat;
    r.defCost = 10;
    r.addPerCost = 5;
    return r;
}

TEST(ShopRules, UpgradeTextsByKindAndLevel) {
    // The cases below hold pointers to these rows, so the rows must stay alive until the loop is
    // done.
    const auto percent = Row(1, "Float", 0, 5.f, 0, 1.5f);
    const auto count = Row(2, "Int", 1, 0.f, 1, 0.f);
    const auto time = Row(3, "Int", 60000, 0.f, 30000, 0.f);
    const auto sp = Row(4, "Int", 500, 0.f, 250, 0.f);
    struct Case {
        int id;
        const UpgradeDB::UpgradeInfo* row;
        int level;
        const char* text;
    };
    // The id picks the unit and the level picks the value. Level 0 shows the base without the
    // yellow step; from level 1 the value is base + step x (level - 1), so 5 + 1.5 = 6.5% at level
    // 2. Ids 3 and 4 hold milliseconds: 60000 + 30000 reads 90 seconds, and a step of 250 reads
    // 0.3 because it is rounded to one decimal.
    const Case cases[] = {
        {1, &percent, 0, "설명 : <size=24>+5%</size>"},
        {1, &percent, 2, "설명 : <size=24>+6.5%<color=yellow> +1.5%</color></size>"},
        {2, &count, 0, "설명 : <size=24>1개</size>"},
        {2, &count, 2, "설명 : <size=24>2개<color=yellow> +1개</color></size>"},
        {3, &time, 0, "설명 : <size=24>60초</size>"},
        {3, &time, 2, "설명 : <size=24>90초<color=yellow> +30초</color></size>"},
        {4, &sp, 0, "설명 : <size=24>0.5초</size>"},
        {4, &sp, 1, "설명 : <size=24>0.5초<color=yellow> +0.3초</color></size>"},
    };
    for (const Case& c : cases) {
        auto text = ShopRules::UpgradeExplain(c.id, *c.row, c.level);
        // Stops the test here, as the next line dereferences the optional.
        ASSERT_TRUE(text.has_value()) << c.id;
        EXPECT_EQ(*text, c.text) << c.id << " at " << c.level;
    }
    // An id without a text of its own gives no value, even when the row passed in is a good one.
    EXPECT_FALSE(ShopRules::UpgradeExplain(5, percent, 1).has_value());
    // The price counts full levels, unlike the text: level 2 costs 10 + 5 x 2 = 20.
    EXPECT_EQ(ShopRules::UpgradePrice(percent, 0), 10);
    EXPECT_EQ(ShopRules::UpgradePrice(percent, 2), 20);

    // The server's description cannot style the line.
    auto marked = percent;
    // The tags are dropped and the word between them stays, while the size tag that the rules add
    // themselves is kept.
    marked.upgradeDesc = "<color=red>빨강</color>";
    EXPECT_EQ(*ShopRules::UpgradeExplain(1, marked, 0), "빨강 : <size=24>+5%</size>");
}

} // namespace
} // namespace hero::test

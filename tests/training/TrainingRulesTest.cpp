// The sums of a bout: strike damage and hit steps in single precision, and their guards.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hub/TrainingRules.h"
#include "platform/engine/Random.h"

namespace hero::test {
namespace {

// Each row feeds a fixed roll to StrikeDamage, so the expected damage is exact and no random state
// is involved. A critical strike adds the critical attack to the attack, 100 + 50 = 150, and
// fractions are cut off: 333 with a 0.05 bonus is about 349.65 and gives 349.
TEST(TrainingRules, StrikeDamageInSinglePrecision) {
    struct Case {
        int64_t attack, critical;
        // rate and roll are percentages, while both bonuses are fractions. A rate of 5 with a
        // criticalBonus of 0.05 gives a threshold of 5 + 5 = 10, so a roll of 10 crits and 10.01
        // does not.
        float rate, attackBonus, criticalBonus, roll;
        int64_t expected;
    };
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    // The last two rows overflow int64_t on purpose: the result must stop at the type's limit on
    // either side, since converting an out-of-range float to an integer is undefined in C++.
    const Case cases[] = {
        {100, 50, 10.f, 0.f, 0.f, 10.f, 150},          // a roll equal to the threshold is critical
        {100, 50, 10.f, 0.f, 0.f, 10.001f, 100},
        {100, 50, 5.f, 0.f, 0.05f, 10.f, 150},         // the critical bonus counts in percent
        {100, 50, 5.f, 0.f, 0.05f, 10.01f, 100},
        {100, 50, 0.f, 0.f, 0.f, 0.f, 150},            // rate 0 still crits on a roll of exactly 0
        {100, 0, 0.f, 0.15f, 0.f, 50.f, 115},          // 100 x 1.15f is 115 in floats (114 in doubles)
        {333, 0, 0.f, 0.05f, 0.f, 50.f, 349},
        {12345, 0, 0.f, 0.2f, 0.f, 50.f, 14814},
        {16777217, 0, 0.f, 0.f, 0.f, 50.f, 16777216},  // past 2^24 a float drops the last unit
        {100, 50, 100.f, 0.f, 0.f, 100.f, 150},
        {100, 50, NaN, 0.f, 0.f, 1.f, 100},            // a NaN rate never crits
        {100, 0, 0.f, NaN, 0.f, 50.f, 0},              // a NaN bonus gives 0, not garbage
        {std::numeric_limits<int64_t>::max(), 5, 100.f, 1e30f, 0.f, 0.f, std::numeric_limits<int64_t>::max()},
        {-100, 0, 0.f, 1e30f, 0.f, 50.f, std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.attack << " rate " << c.rate << " roll " << c.roll);
        EXPECT_EQ(TrainingRules::StrikeDamage(c.attack, c.critical, c.rate, c.attackBonus, c.criticalBonus, c.roll),
                  c.expected);
    }
}

TEST(TrainingRules, SeededRollsCritAtTheConfiguredRate) {
    // The fixed seed makes the rolls repeatable. A critical strike is recognised by its damage, 10
    // + 90 = 100 against a plain 10.
    Random::InitState(2024);
    int crits = 0;
    for (int i = 0; i < 10000; ++i)
        if (TrainingRules::StrikeDamage(10, 90, 25.f, 0.f, 0.05f, Random::Range(0.f, 100.f)) == 100)
            ++crits;
    // 25 % plus the 5 % bonus.
    EXPECT_NEAR(crits, 3000, 250);
}

// Adds steps one by one instead of dividing, so float rounding builds up as it does in a bout. A
// step of 0 would loop forever; the cap ends it, and a result of 10000 means the gauge never
// filled.
int HitsToFinish(int count, float health, float bonus) {
    float progress = 0.f;
    int hits = 0;
    while (progress < TrainingRules::PROGRESS_FULL && hits < 10000) {
        progress += TrainingRules::HitStep(count, health, bonus);
        ++hits;
    }
    return hits;
}

TEST(TrainingRules, TheGaugeFillsInTheHitsTheCountGives) {
    struct Case {
        int count;
        float health, bonus;
        int hits;
    };
    // With count 20, full health and a 0.15 bonus a step is 5.75: 17 hits reach 97.75 and the 18th
    // passes 100. Half health halves the step to 2.5, hence 40 hits.
    const Case cases[] = {
        {20, 100.f, 0.f, 20}, {6, 100.f, 0.f, 7},   // 6 steps of 16.666666f fall just short of 100
        {30, 100.f, 0.f, 30}, {7, 100.f, 0.f, 7},   {20, 50.f, 0.f, 40}, {30, 50.f, 0.f, 61},
        {20, 100.f, 0.15f, 18}, {20, 100.f, 0.05f, 20},
        {0, 100.f, 0.f, 20},                        // no count configured: the default 20
        {-3, 100.f, 0.f, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "count " << c.count << " health " << c.health << " bonus " << c.bonus);
        EXPECT_EQ(HitsToFinish(c.count, c.health, c.bonus), c.hits);
    }
}

TEST(TrainingRules, NoHealthOrNoNumberAddsNothingAndNeverNaN) {
    // NaN compares unequal to everything, so these equality checks also fail if a NaN comes back.
    EXPECT_EQ(TrainingRules::HitStep(20, 0.f, 0.f), 0.f);
    EXPECT_EQ(TrainingRules::HitStep(0, 0.f, 0.f), 0.f) << "0 hits and 0 health used to give NaN";
    EXPECT_EQ(TrainingRules::HitStep(20, std::nanf(""), 0.f), 0.f);
    EXPECT_EQ(TrainingRules::HitStep(20, std::numeric_limits<float>::infinity(), 0.f), 0.f);
    EXPECT_EQ(HitsToFinish(20, 0.f, 0.f), 10000) << "at 0 health the bout never ends";

    EXPECT_EQ(TrainingRules::SafeRatio(50.f, 100.f), 0.5f);
    EXPECT_EQ(TrainingRules::SafeRatio(50.f, 0.f), 0.f);
    EXPECT_EQ(TrainingRules::SafeRatio(std::nanf(""), 100.f), 0.f);
    EXPECT_EQ(TrainingRules::SanitizeProgress(std::nanf("")), 0.f);
    EXPECT_EQ(TrainingRules::SanitizeProgress(-std::numeric_limits<float>::infinity()), 0.f);
    EXPECT_EQ(TrainingRules::SanitizeProgress(105.f), 105.f) << "progress past 100 is kept";
    // The conversion cuts toward zero; rounding down would give -3.
    EXPECT_EQ(TrainingRules::ClampToLong(-2.9f), -2);
}

TEST(TrainingRules, GainsAddByType) {
    TrainingGains bout;
    for (int type = 1; type <= 6; ++type)
        EXPECT_TRUE(bout.Add(type, 3, 0.05f));
    // Types outside 1 to 6 are refused, including 0, the all-stat bout, which a caller has to
    // handle itself. The totals checked below also prove that a refused call adds nothing.
    EXPECT_FALSE(bout.Add(7, 3, 0.05f));
    EXPECT_FALSE(bout.Add(0, 3, 0.05f));
    EXPECT_EQ(bout.attack, 3);
    EXPECT_EQ(bout.criticalAttack, 3);
    EXPECT_EQ(bout.superPower, 3);
    EXPECT_FLOAT_EQ(bout.defence, 0.05f);
    EXPECT_FLOAT_EQ(bout.evasion, 0.05f);
    EXPECT_FLOAT_EQ(bout.criticalRate, 0.05f);
}

} // namespace
} // namespace hero::test

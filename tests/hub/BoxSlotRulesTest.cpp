// The box and bonus slot sums: time labels, the open-now price and the reward board's places.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "hub/BoxSlotRules.h"
#include "platform/engine/Random.h"

namespace hero {
namespace {

TEST(BoxSlotRules, RemainTimeText) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {90 * 60.0, "01시간 30분"},
        {3600.0, "00분 00초"},  // the hour form starts above an hour; 3600 mod 3600 is 0
        {3600.5, "01시간 00분"},
        {59.5, "00분 59초"},
        {0.0, "00분 00초"},
        {12 * 3600.0 + 59 * 60 + 59, "12시간 59분"},
        {150 * 3600.0, "150시간 00분"},
        {-0.5, "-01분 -01초"},  // the one frame a countdown is past its end
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxSlotRules::RemainTimeText(c.seconds), c.text) << c.seconds;
}

TEST(BoxSlotRules, OpenCashPriceByRemainingTime) {
    struct Case {
        double seconds;
        int stepMs;
        float gems;
        int64_t price;
    } cases[] = {
        {25 * 60.0, 600000, 2.f, 4},     // two whole steps
        {5 * 60.0, 600000, 2.f, 2},      // under one step: the minimum of one
        {3 * 3600.0, 600000, 2.f, 36},
        {3 * 3600.0 - 1, 600000, 2.f, 34},
        {-10.0, 600000, 2.f, 2},         // time already up: still one step
        {25 * 60.0, 600000, 2.9f, 4},    // the per-step price is truncated
        {25 * 60.0, 0, 2.f, 2},          // no step length: one step, no division
        {25 * 60.0, -5, 3.f, 3},
        {1e12, 1, 1.f, 2147483647},      // clamped, never an out-of-range conversion
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxSlotRules::OpenCashPrice(c.seconds, c.stepMs, c.gems), c.price)
            << c.seconds << " s, step " << c.stepMs << ", " << c.gems;
}

TEST(BoxSlotRules, OpenHoursDropsTheFraction) {
    EXPECT_EQ(BoxSlotRules::OpenHoursText(8LL * 3600000), "8시간");
    EXPECT_EQ(BoxSlotRules::OpenHoursText(8LL * 3600000 - 1), "7시간");
    EXPECT_EQ(BoxSlotRules::OpenHoursText(0), "0시간");
}

TEST(BoxSlotRules, BoardPlacesAreDistinctAndNeverMoreThanThePlaces) {
    struct Case {
        int rewards, places;
        size_t drawn;
    } cases[] = {{4, 8, 4}, {2, 8, 2}, {4, 4, 4}, {4, 3, 3}, {4, 1, 1}, {0, 8, 0}, {3, 0, 0}};
    for (const Case& c : cases) {
        for (uint64_t seed = 1; seed <= 50; ++seed) {
            Random::InitState(seed);
            std::vector<int> got = BoxSlotRules::DrawBoardPlaces(c.rewards, c.places);
            ASSERT_EQ(got.size(), c.drawn) << c.rewards << " rewards on " << c.places;
            std::set<int> distinct(got.begin(), got.end());
            EXPECT_EQ(distinct.size(), got.size());
            for (int p : got) {
                EXPECT_GE(p, 0);
                EXPECT_LT(p, c.places);
            }
        }
    }
    // Every place is reachable.
    std::set<int> seen;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        Random::InitState(seed);
        for (int p : BoxSlotRules::DrawBoardPlaces(1, 8))
            seen.insert(p);
    }
    EXPECT_EQ(seen.size(), 8u);
}

} // namespace
} // namespace hero

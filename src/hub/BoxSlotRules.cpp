/*
 * Works out the remaining-time text, the gem price for opening early, the opening-hours text and
 * the places for rewards on a board. The functions share no state and do not call each other. The
 * time text and the price replace non-finite input before they use it, because such a value has no
 * meaningful integer form.
 */
#include "hub/BoxSlotRules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "kit/NumberFormat.h"
#include "platform/engine/Random.h"

namespace hero {

std::string BoxSlotRules::RemainTimeText(double s) {
    if (!std::isfinite(s))
        s = 0.0;
    // 3725 s gives 01시간 02분: 3725 / 3600 floors to 1, and the 125 s left over floor to 2 minutes.
    if (s > 3600.0)
        return NumberFormat::Compose("{0:00}시간 {1:00}분", {std::floor(s / 3600.0), std::floor(std::fmod(s, 3600.0) / 60.0)});
    return NumberFormat::Compose("{0:00}분 {1:00}초", {std::floor(std::fmod(s, 3600.0) / 60.0), std::floor(std::fmod(s, 60.0))});
}

int64_t BoxSlotRules::OpenCashPrice(double secondsLeft, int stepMs, float gemsPerStep) {
    int64_t units = 1;
    if (stepMs > 0 && std::isfinite(secondsLeft)) {
        // Single precision, as the server computes the same price.
        float q = static_cast<float>(secondsLeft * 1000.0) / static_cast<float>(stepMs);
        // 150 s left with a 60000 ms step gives 2.5, cut to 2 units; at 10 gems per step the price
        // is 20.
        float t = std::trunc(q);
        // As a float the int32 maximum rounds up to 2147483648, so >= also catches that value
        // before the cast.
        if (t >= static_cast<float>(std::numeric_limits<int32_t>::max()))
            units = std::numeric_limits<int32_t>::max();
        else if (t > 1.f)
            units = static_cast<int64_t>(t);
    }
    float p = std::trunc(gemsPerStep);
    if (!std::isfinite(p) || std::fabs(p) >= static_cast<float>(std::numeric_limits<int32_t>::max()))
        p = 0.f;
    // Both factors stay within the int32 range, so the 64-bit product cannot overflow.
    return units * static_cast<int64_t>(p);
}

std::string BoxSlotRules::OpenHoursText(int64_t openTimeMs) {
    // Whole hours by integer division, so a millisecond short of eight hours reads 7.
    return NumberFormat::WholeHours(static_cast<double>(openTimeMs / 3600000));
}

std::vector<int> BoxSlotRules::DrawBoardPlaces(int rewardCount, int placeCount) {
    if (rewardCount <= 0 || placeCount <= 0)
        return {};
    std::vector<int> places(static_cast<size_t>(placeCount));
    std::iota(places.begin(), places.end(), 0);
    // A shuffle from the end down: each place swaps with one at or below it. Range must exclude
    // its upper bound, or the first round could index past the vector.
    for (int i = placeCount - 1; i > 0; --i)
        std::swap(places[static_cast<size_t>(i)], places[static_cast<size_t>(Random::Range(0, i + 1))]);
    places.resize(static_cast<size_t>(std::min(rewardCount, placeCount)));
    return places;
}

} // namespace hero

#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hero {

// The sums behind the box slots, the bonus slots and the box reward board. Pure functions, so
// the panels and hero-server's previews can be checked against the same cases.
class BoxSlotRules {
public:
    // "{0:00}시간 {1:00}분" above 3600 s, else "{0:00}분 {1:00}초"; floored parts of at least two
    // digits. A negative span (the frame a countdown runs out) keeps its minus signs.
    static std::string RemainTimeText(double seconds);

    // Gems to open a running box now: trunc(p) per whole `stepMs` still to wait, at least one
    // step. A step of 0 or less counts as a single step rather than dividing by it.
    static int64_t OpenCashPrice(double secondsLeft, int stepMs, float gemsPerStep);

    // "{0:f0}시간" of a box's opening time in whole hours (fraction dropped).
    static std::string OpenHoursText(int64_t openTimeMs);

    // Board places for `rewardCount` rewards among `placeCount` places: distinct places drawn
    // from a shuffled list of all of them, never more than there are places.
    static std::vector<int> DrawBoardPlaces(int rewardCount, int placeCount);
};

} // namespace hero

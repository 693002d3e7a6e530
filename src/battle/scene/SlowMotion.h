#pragma once
#include <functional>

#include "platform/engine/Routine.h"

namespace hero {

// The brief slow motion that ends a battle. The time scale and the fixed physics step it changes
// are process-wide, so they are put back however the battle is left: when the routine ends, when
// it is stopped or its owner destroyed (the guard in its frame), and by Restore, which every
// battle scene calls on its way out.
class SlowMotion {
public:
    static constexpr float SLOW_SCALE = 0.05f;
    static constexpr float NORMAL_FIXED_STEP = 0.02f;
    static constexpr float LEAD_IN_SECONDS = 0.1f;
    static constexpr float RAMP_RATE = 5.f;
    static constexpr float NORMAL_FIELD_OF_VIEW = 60.f;

    // Waits 0.1 s and a frame, slows time to 5 % for `seconds` of real time, then ramps back up
    // over real time. `onEnd` runs once the scale is back at 1 (not when the routine is cut short).
    static Routine Play(float seconds, std::function<void()> onEnd = {});
    // Time scale 1 and the normal fixed step; safe to call at any time.
    static void Restore();
    // A slow motion is holding the time scale down now.
    static bool IsActive();
};

} // namespace hero

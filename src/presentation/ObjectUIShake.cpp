/*
 * Runs a shake as a routine that moves the target around its starting position and finally puts it
 * back.
 */
#include "presentation/ObjectUIShake.h"

#include "platform/engine/Node.h"
#include "platform/engine/Random.h"

namespace hero {

void ObjectUIShake::SetShake() {
    if (!Target)
        return;
    // Two running shakes would both write the target's position.
    StopShake();
    routine_ = StartRoutine(Shake());
}

void ObjectUIShake::StopShake() {
    if (routine_)
        StopRoutine(routine_);
    routine_ = {};
}

Routine ObjectUIShake::Shake() {
    Vector2 base = Target->GetLocalPosition();
    for (int i = 0; i < ShakeCount; ++i) {
        // Size and sign are drawn apart, so with 2 and 8 each axis jumps by at least 2 either way.
        float a = Random::Range(ShakeAmountMin, ShakeAmountMax) * (Random::Range(0, 2) == 0 ? -1.f : 1.f);
        float b = Random::Range(ShakeAmountMin, ShakeAmountMax) * (Random::Range(0, 2) == 0 ? -1.f : 1.f);
        Target->SetLocalPosition(base + Vector2{a, b});
        co_await NextFrame{};
        co_await NextFrame{};
    }
    Target->SetLocalPosition(base);
}

} // namespace hero

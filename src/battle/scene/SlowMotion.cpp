/*
 * Runs the slow motion as one coroutine: lead-in, hold, ramp back, then camera and callback. A
 * guard in the coroutine's frame pairs the active count with the restoring of time, so both are
 * undone on an early end too.
 */
#include "battle/scene/SlowMotion.h"

#include "platform/engine/Camera.h"
#include "platform/engine/Time.h"

namespace hero {

namespace {

int activeCount = 0;

// Lives in the routine's frame: destroying the frame early (the scene went away) restores time.
struct TimeGuard {
    bool armed = false;
    void Arm() {
        if (!armed) {
            armed = true;
            ++activeCount;
        }
    }
    void Release() {
        // The flag makes a second call harmless, as the destructor runs after the normal release.
        if (armed) {
            armed = false;
            --activeCount;
            SlowMotion::Restore();
        }
    }
    ~TimeGuard() { Release(); }
};

} // namespace

void SlowMotion::Restore() {
    Time::timeScale = 1.f;
    Time::fixedDeltaTime = NORMAL_FIXED_STEP;
}

bool SlowMotion::IsActive() { return activeCount > 0; }

Routine SlowMotion::Play(float seconds, std::function<void()> onEnd) {
    TimeGuard guard;
    co_await WaitForSecondsRealtime{LEAD_IN_SECONDS};
    co_await NextFrame{};
    guard.Arm();
    Time::timeScale = SLOW_SCALE;
    Time::fixedDeltaTime = SLOW_SCALE * NORMAL_FIXED_STEP;
    // Counted from the unscaled frame time, this frame included.
    float held = 0.f;
    for (;;) {
        held += Time::unscaledDeltaTime;
        if (held >= seconds)
            break;
        co_await NextFrame{};
    }
    // From 0.05 at 5 per real second, the ramp takes about 0.19 s.
    for (;;) {
        co_await NextFrame{};
        float scale = Time::timeScale + RAMP_RATE * Time::unscaledDeltaTime;
        if (scale >= 1.f)
            break;
        Time::timeScale = scale;
    }
    // Released before the callback, which thus runs at normal speed.
    guard.Release();
    if (Camera* cam = Camera::main())
        cam->fieldOfView = NORMAL_FIELD_OF_VIEW;
    if (onEnd)
        onEnd();
}

} // namespace hero

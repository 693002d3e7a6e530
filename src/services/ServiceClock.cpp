/*
 * Turns a delay and a callback into a coroutine that suspends at least once, so the callback does
 * not run inside the caller.
 */
#include "services/ServiceClock.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"

namespace hero {

namespace {

// Arguments are taken by value: the coroutine outlives the call that started it.
Routine Delay(float seconds, std::function<void()> fn) {
    if (seconds > 0.f)
        co_await WaitForSecondsRealtime{seconds};
    else
        co_await NextFrame{};
    fn();
}

} // namespace

void ServiceClock::After(float seconds, std::function<void()> fn) {
    Get().StartRoutine(Delay(seconds, std::move(fn)));
}

} // namespace hero

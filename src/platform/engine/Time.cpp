/*
 * Puts the shared clocks and the adjustable steps and scale back to the values they are declared
 * with.
 */
#include "platform/engine/Time.h"

namespace hero {

void Time::Reset() {
    deltaTime = 0.f;
    unscaledDeltaTime = 0.f;
    time = 0.0;
    unscaledTime = 0.0;
    realtimeSinceStartup = 0.0;
    timeScale = 1.f;
    fixedDeltaTime = 0.02f;
    fixedTime = 0.f;
    maximumDeltaTime = 0.3333333f;
    frameCount = 0;
}

} // namespace hero

/*
 * Poses the closed and the open box from one running time, which restarts on enable and stops at
 * LENGTH.
 */
#include "hub/BoxOpenAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Node.h"

namespace hero {

void BoxOpenAnimation::OnEnable() {
    time = 0.f;
    Pose();
}

void BoxOpenAnimation::Update(float dt) {
    // Once finished, the last pose stays until the next enable.
    if (time >= LENGTH)
        return;
    time = std::min(LENGTH, time + dt);
    Pose();
}

void BoxOpenAnimation::Pose() {
    const bool open = time >= OPEN_AT;
    if (Before) {
        Before->SetActive(!open);
        // A quickening wobble while it swells a little.
        const float t = std::min(time / OPEN_AT, 1.f);
        // The swing widens from 0 to 8 as t nears 1.
        Before->localRotation = 8.f * t * std::sin(time * 40.f);
        const float s = 1.f + 0.15f * t;
        Before->localScale = {s, s};
    }
    if (After) {
        After->SetActive(open);
        const float u = open ? std::min((time - OPEN_AT) / (LENGTH - OPEN_AT), 1.f) : 0.f;
        // The open box shrinks from 1.3 at 0.85 s to 1.0 at 1 s.
        const float s = 1.3f - 0.3f * u;
        After->localScale = {s, s};
    }
}

} // namespace hero

/*
 * Integrates velocity first and position second, so a step moves the node at its updated speed.
 * Impulses change velocity at once; forces add up until a step that is not skipped consumes them.
 */
#include "platform/engine/Rigidbody2D.h"

#include "platform/engine/Node.h"

namespace hero {

void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
    if (mode == ForceMode2D::Impulse)
        velocity += force / (mass > 0.f ? mass : 1.f);
    else
        pendingForce_ += force;
}

void Rigidbody2D::Step(float dt) {
    if (!simulated || !node || dt <= 0.f)
        return;
    float m = mass > 0.f ? mass : 1.f;
    velocity += (gravity * gravityScale + pendingForce_ / m) * dt;
    pendingForce_ = {};
    if (drag > 0.f)
        velocity *= 1.f / (1.f + drag * dt);
    node->anchoredPosition += velocity * dt;
}

} // namespace hero

#pragma once
#include "platform/engine/Behaviour.h"
#include "platform/engine/Vector2.h"

namespace hero {

enum class ForceMode2D { Force, Impulse };

// A simple physics body that moves its node's anchored position on every fixed step:
// v += (gravity * gravityScale + force / mass) * dt; v *= 1 / (1 + drag * dt); p += v * dt.
// Forces added with AddForce act during the next fixed step only.
class Rigidbody2D : public Behaviour {
public:
    Vector2 velocity{};
    float mass = 1.f;
    float gravityScale = 1.f;
    float drag = 0.f;
    bool simulated = true;

    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
    // One fixed step (the engine calls it; tests may too).
    void Step(float dt);

    // Units per second squared in the canvas space.
    static inline Vector2 gravity{0.f, -9.81f};

protected:
    void FixedUpdate(float fixedDt) override { Step(fixedDt); }

private:
    Vector2 pendingForce_{};
};

} // namespace hero

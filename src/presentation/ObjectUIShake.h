#pragma once
#include "platform/engine/Behaviour.h"
#include "platform/engine/Routine.h"

namespace hero {

class Node;

// Shakes an element: ShakeCount jumps to random offsets, two frames each, then back home.
class ObjectUIShake : public Behaviour {
public:
    Node* Target = nullptr;
    int ShakeCount = 10;
    float ShakeAmountMin = 2.f;
    float ShakeAmountMax = 8.f;

    void SetShake();
    // Stops where it is: the element keeps its last offset.
    void StopShake();

private:
    Routine Shake();
    RoutineHandle routine_;
};

} // namespace hero

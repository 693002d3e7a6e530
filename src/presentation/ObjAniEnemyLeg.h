#pragma once
#include "platform/engine/Behaviour.h"

namespace hero {

class Node;

// A wobbling monster part: drifts inside a box and breathes in height, at speeds drawn anew at
// every turn.
class ObjAniEnemyLeg : public Behaviour {
public:
    Node* Leg = nullptr;
    float MoveMinX = -10.f, MoveMaxX = 10.f, MoveMinY = -10.f, MoveMaxY = 10.f;
    float MvSpeedMinX = 5.f, MvSpeedMaxX = 15.f, MvSpeedMinY = 5.f, MvSpeedMaxY = 15.f;
    float SizeMin = 0.9f, SizeMax = 1.1f;
    float SzSpeedMin = 0.1f, SzSpeedMax = 0.3f;
    float move_spd_x = 0.f, move_spd_y = 0.f, size_spd = 0.f;
    int dir_x = 1, dir_y = 1, size = 1;

protected:
    void Start() override;
    void Update(float dt) override;
};

} // namespace hero

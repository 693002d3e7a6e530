/*
 * Makes a leg drift and stretch at random speeds. Start draws speeds and directions, and Update
 * moves the leg, turning each axis and the vertical scale around independently at their limits.
 */
#include "presentation/ObjAniEnemyLeg.h"

#include "platform/engine/Node.h"
#include "platform/engine/Random.h"

namespace hero {

namespace {
int Sign() { return Random::Range(0, 2) == 0 ? -1 : 1; }
} // namespace

void ObjAniEnemyLeg::Start() {
    move_spd_x = Random::Range(MvSpeedMinX, MvSpeedMaxX);
    move_spd_y = Random::Range(MvSpeedMinY, MvSpeedMaxY);
    size_spd = Random::Range(SzSpeedMin, SzSpeedMax);
    dir_x = Sign();
    dir_y = Sign();
    size = Sign();
}

void ObjAniEnemyLeg::Update(float t) {
    if (!Leg)
        return;
    Vector2 p = Leg->GetLocalPosition();
    p.x += move_spd_x * t * static_cast<float>(dir_x);
    p.y += move_spd_y * t * static_cast<float>(dir_y);
    Leg->SetLocalPosition(p);
    // The limit counts only in the direction of travel. A leg that overshot MoveMaxX turns once
    // and is not flipped again while it is still outside on the way back.
    if ((dir_x > 0 && p.x >= MoveMaxX) || (dir_x < 0 && p.x <= MoveMinX)) {
        dir_x = -dir_x;
        move_spd_x = Random::Range(MvSpeedMinX, MvSpeedMaxX);
    }
    if ((dir_y > 0 && p.y >= MoveMaxY) || (dir_y < 0 && p.y <= MoveMinY)) {
        dir_y = -dir_y;
        move_spd_y = Random::Range(MvSpeedMinY, MvSpeedMaxY);
    }
    float sy = Leg->localScale.y + size_spd * t * static_cast<float>(size);
    // The horizontal scale is reset to 1 each frame; only the height varies.
    Leg->localScale = {1.f, sy};
    if ((size > 0 && sy >= SizeMax) || (size < 0 && sy <= SizeMin)) {
        size = -size;
        size_spd = Random::Range(SzSpeedMin, SzSpeedMax);
    }
}

} // namespace hero

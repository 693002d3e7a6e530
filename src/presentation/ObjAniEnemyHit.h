#pragma once
#include <string>

#include "platform/engine/Behaviour.h"

namespace hero {

class Animator;

// A monster part's hit animation: once per hit, in a loop while the monster dies.
class ObjAniEnemyHit : public Behaviour {
public:
    Animator* Ani = nullptr;
    // The clip of the element's animation player that is played.
    std::string clip = "Hit";

    void PlayHitAni();
    void PlayHitDead();

protected:
    void Start() override;

private:
    void Play(bool loop);
};

} // namespace hero

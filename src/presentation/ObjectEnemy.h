#pragma once
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace hero {

class Animator;
class Node;
class ObjAniEnemyHit;

// The monster figure: idles, attacks a hero along its attack line, flinches and dies.
class ObjectEnemy : public Behaviour {
public:
    Animator* Ani = nullptr;
    std::string AniIdle = "EnemyIdle";
    std::string AniAttack = "EnemyAttack";
    Node* ImgAttackLine = nullptr;
    std::vector<ObjAniEnemyHit*> HitAnis;
    // The knocked-out picture, shown over the figure from its death until it is shown again
    // (optional).
    Node* ImgDead = nullptr;

    static constexpr float DEAD_SECONDS = 3.f;

    void SetPlayAttack(Node* target);
    void SetPlayHit();
    void SetPlayDead();
    void SetDisable();

protected:
    void Update(float dt) override;
    void OnEnable() override;

private:
    void CollectHitAnis();
    bool collected_ = false;
};

} // namespace hero

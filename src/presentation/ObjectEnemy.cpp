/*
 * Runs a monster's attack, hit and death display. Update falls back to the idle clip whenever
 * neither idle nor attack plays, so an attack needs no end handling. Death plays on the hit parts,
 * then a delayed SetDisable hides the node; OnEnable clears the death picture for the next use.
 */
#include "presentation/ObjectEnemy.h"

#include <cmath>

#include "platform/engine/Animator.h"
#include "platform/engine/Node.h"
#include "presentation/ObjAniEnemyHit.h"
#include "services/SoundManager.h"

namespace hero {

void ObjectEnemy::Update(float) {
    if (!Ani)
        return;
    if (!Ani->IsPlaying(AniAttack) && !Ani->IsPlaying(AniIdle))
        Ani->Play(AniIdle);
}

void ObjectEnemy::OnEnable() {
    if (ImgDead)
        ImgDead->SetActive(false);
}

void ObjectEnemy::SetPlayAttack(Node* target) {
    if (Ani) {
        Ani->Stop();
        Ani->Play(AniAttack);
    }
    if (!ImgAttackLine)
        return;
    ImgAttackLine->SetActive(true);
    if (target) {
        // In the plane, the look rotation turns the line's up axis toward the target hero.
        Vector2 from = ImgAttackLine->GetWorldPosition();
        Vector2 to = target->GetWorldPosition();
        Vector2 d = to - from;
        // Too close to give a direction, the line keeps its old rotation.
        if (d.Length() > 1e-4f) {
            // Minus 90 because the line points up at rotation 0: a target straight right gives
            // -90. Under parents turned by 30 in total, the local rotation becomes -120.
            float world = std::atan2(d.y, d.x) * 57.29578f - 90.f;
            float parentRotation = 0.f;
            for (Node* p = ImgAttackLine->parent(); p; p = p->parent())
                parentRotation += p->localRotation;
            ImgAttackLine->localRotation = world - parentRotation;
        }
    }
}

// Gathered once, even if none are found, so parts added later are not animated.
void ObjectEnemy::CollectHitAnis() {
    if (collected_)
        return;
    HitAnis = node->GetComponentsInChildren<ObjAniEnemyHit>(true);
    collected_ = true;
}

void ObjectEnemy::SetPlayHit() {
    CollectHitAnis();
    for (ObjAniEnemyHit* h : HitAnis)
        h->PlayHitAni();
}

void ObjectEnemy::SetPlayDead() {
    if (SoundManager::Instance)
        SoundManager::Instance->PlayEffects(SoundManager::Instance->EFFECT_HERO_DAMAGE);
    CollectHitAnis();
    for (ObjAniEnemyHit* h : HitAnis)
        h->PlayHitDead();
    if (ImgDead)
        ImgDead->SetActive(true);
    Invoke("SetDisable", DEAD_SECONDS, [this] { SetDisable(); });
}

void ObjectEnemy::SetDisable() {
    if (SoundManager::Instance)
        SoundManager::Instance->PlayEffects(SoundManager::Instance->EFFECT_ENEMY_DEAD_END);
    node->SetActive(false);
}

} // namespace hero

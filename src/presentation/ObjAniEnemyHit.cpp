/*
 * Plays one named clip, either once or looping, through an Animator looked up on the same node.
 */
#include "presentation/ObjAniEnemyHit.h"

#include "platform/engine/Animator.h"
#include "platform/engine/Node.h"

namespace hero {

void ObjAniEnemyHit::Start() {
    if (!Ani)
        Ani = node->GetComponent<Animator>();
}

void ObjAniEnemyHit::Play(bool loop) {
    // Looked up again in case Play comes before Start.
    if (!Ani)
        Ani = node->GetComponent<Animator>();
    if (!Ani)
        return;
    // Set on every play, since the clip keeps the previous setting.
    if (AnimationClip* c = Ani->GetClip(clip))
        c->loop = loop;
    Ani->Play(clip);
}

void ObjAniEnemyHit::PlayHitAni() { Play(false); }
void ObjAniEnemyHit::PlayHitDead() { Play(true); }

} // namespace hero

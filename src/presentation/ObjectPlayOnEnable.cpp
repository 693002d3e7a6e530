/*
 * Plays a node's clip and particles on each enable. OnEnable leads to Restart, and Start repeats
 * it if the clip is not running yet.
 */
#include "presentation/ObjectPlayOnEnable.h"

#include "platform/engine/Animator.h"
#include "platform/engine/Node.h"
#include "platform/engine/ParticleEffect.h"

namespace hero {

void ObjectPlayOnEnable::OnEnable() { Restart(); }

// The first enable can come before the Animator is attached (the builder adds it afterwards).
void ObjectPlayOnEnable::Start() {
    Animator* ani = node->GetComponent<Animator>();
    if (ani && !clip.empty() && !ani->IsPlaying(clip))
        Restart();
}

void ObjectPlayOnEnable::Restart() {
    if (!node)
        return;
    if (Animator* ani = node->GetComponent<Animator>()) {
        if (hideOnEnd && !hooked_) {
            // The hook is installed once, at the first restart that finds an Animator, and
            // replaces any end callback set there before.
            hooked_ = true;
            Node* self = node;
            ani->onClipEnd = [self](const std::string&) { self->SetActive(false); };
        }
        if (!clip.empty())
            ani->Play(clip);
    }
    if (particles)
        if (ParticleEffect* fx = node->GetComponent<ParticleEffect>()) {
            fx->Clear(true);
            fx->Play(true);
        }
}

} // namespace hero

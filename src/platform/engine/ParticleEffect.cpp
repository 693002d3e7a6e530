/*
 * Keeps the clock of a particle effect: the time played, then a tail during which emitted
 * particles live on. Play, Stop and Clear act on one effect or its node's whole subtree, and
 * Update moves the clock forward.
 */
#include "platform/engine/ParticleEffect.h"

#include "platform/engine/Node.h"

namespace hero {

namespace {
template <class F>
void ForEach(ParticleEffect* self, bool withChildren, F f) {
    if (!withChildren || !self->node) {
        f(*self);
        return;
    }
    // Inactive children are included, and this node's own effects come first.
    for (ParticleEffect* p : self->node->GetComponentsInChildren<ParticleEffect>(true))
        f(*p);
}
} // namespace

void ParticleEffect::Play(bool withChildren) {
    ForEach(this, withChildren, [](ParticleEffect& p) { p.PlaySelf(); });
}

void ParticleEffect::Stop(bool withChildren) {
    ForEach(this, withChildren, [](ParticleEffect& p) { p.StopSelf(false); });
}

void ParticleEffect::Clear(bool withChildren) {
    ForEach(this, withChildren, [](ParticleEffect& p) { p.StopSelf(true); });
}

void ParticleEffect::PlaySelf() {
    playing_ = true;
    time_ = 0.f;
    aliveFor_ = 0.f;
    ++playCount_;
}

void ParticleEffect::StopSelf(bool clear) {
    // Only a stop while playing starts the tail; stopping again leaves a running tail alone, and
    // clearing ends it at once.
    if (playing_)
        aliveFor_ = clear ? 0.f : PARTICLE_LIFETIME;
    else if (clear)
        aliveFor_ = 0.f;
    playing_ = false;
}

void ParticleEffect::Start() {
    // An effect already playing is not restarted or counted twice.
    if (playOnAwake && !playing_)
        PlaySelf();
}

void ParticleEffect::Update(float dt) {
    if (playing_) {
        time_ += dt;
        if (!looping && time_ >= duration)
            StopSelf(false);
    } else if (aliveFor_ > 0.f) {
        aliveFor_ -= dt;
        if (aliveFor_ < 0.f)
            aliveFor_ = 0.f;
    }
}

} // namespace hero

/*
 * Plays and stops the particle effects in Targets by index. A negative index, one past the end or
 * an empty slot is ignored, so callers need no check.
 */
#include "presentation/ObjectSpinEffect.h"

#include "platform/engine/ParticleEffect.h"

namespace hero {

void ObjectSpinEffect::PlayEffect(int _id) {
    if (_id >= 0 && _id < static_cast<int>(Targets.size()) && Targets[static_cast<size_t>(_id)])
        Targets[static_cast<size_t>(_id)]->Play(true);
}

void ObjectSpinEffect::StopEffect(int _id) {
    if (_id >= 0 && _id < static_cast<int>(Targets.size()) && Targets[static_cast<size_t>(_id)])
        Targets[static_cast<size_t>(_id)]->Stop(true);
}

} // namespace hero

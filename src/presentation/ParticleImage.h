#pragma once
#include "platform/engine/Behaviour.h"

namespace hero {

class Image;
class ParticleEffect;

// Draws a particle effect as its node's picture, pulsing while the effect plays and fading out
// after it stops: the renderers draw pictures, not particles.
class ParticleImage : public Behaviour {
public:
    float pulse = 0.15f; // scale swing while playing

protected:
    void Start() override;
    void LateUpdate(float dt) override;

private:
    Image* image_ = nullptr;
    ParticleEffect* fx_ = nullptr;
    float fade_ = 0.f;
    float phase_ = 0.f;
};

} // namespace hero

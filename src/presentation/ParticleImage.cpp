/*
 * Turns the state of a particle effect into the scale and opacity of an image, which stays
 * transparent until the effect first plays.
 */
#include "presentation/ParticleImage.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Image.h"
#include "platform/engine/Node.h"
#include "platform/engine/ParticleEffect.h"

namespace hero {

void ParticleImage::Start() {
    image_ = node->GetComponent<Image>();
    fx_ = node->GetComponent<ParticleEffect>();
}

void ParticleImage::LateUpdate(float dt) {
    if (!image_ || !fx_)
        return;
    if (fx_->isPlaying()) {
        fade_ = 1.f;
        // Two swings per second. The phase stands still after the effect stops, so the picture
        // fades without pulsing.
        phase_ += dt * 6.2831853f * 2.f;
    } else {
        fade_ = std::max(0.f, fade_ - dt / ParticleEffect::PARTICLE_LIFETIME);
    }
    image_->color.a = fade_;
    float s = 1.f + pulse * std::sin(phase_);
    node->localScale = {s, s};
}

} // namespace hero

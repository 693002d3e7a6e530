#pragma once
#include "platform/engine/Behaviour.h"

namespace hero {

// A particle switch: playing or not, for `duration` seconds (forever when looping). Play/Stop/Clear
// with children act on every ParticleEffect below the node too. Backends may draw it.
class ParticleEffect : public Behaviour {
public:
    float duration = 1.f;
    bool looping = false;
    bool playOnAwake = false;

    void Play(bool withChildren = true);
    // Stops emitting; particles in flight stay until they fade (the backend's concern).
    void Stop(bool withChildren = true);
    // Stops and removes every particle.
    void Clear(bool withChildren = true);
    bool isPlaying() const { return playing_; }
    // Playing, or stopped less than a moment ago with particles still alive.
    bool IsAlive() const { return playing_ || aliveFor_ > 0.f; }
    float time() const { return time_; }
    // Bumped by every Play so renderers can restart their particles.
    unsigned playCount() const { return playCount_; }

    // How long particles outlive a Stop.
    static constexpr float PARTICLE_LIFETIME = 0.5f;

protected:
    void Start() override;
    void Update(float dt) override;

private:
    void PlaySelf();
    void StopSelf(bool clear);
    bool playing_ = false;
    float time_ = 0.f;
    float aliveFor_ = 0.f;
    unsigned playCount_ = 0;
};

} // namespace hero

#pragma once
#include "platform/engine/Backend.h"
#include "platform/engine/Behaviour.h"

namespace hero {

struct AudioClip;

// Plays clips through the backend. `music` sources share the single music stream.
class AudioSource : public Behaviour {
public:
    const AudioClip* clip = nullptr;
    bool loop = false;
    bool mute = false;
    bool music = false;
    bool playOnAwake = false;

    float volume() const { return volume_; }
    // 0..1; applies to the sound that is playing.
    void SetVolume(float v);
    void Play();
    void Stop();
    bool isPlaying() const;
    // An overlapping play of `oneShot` at volume * volumeScale; Stop does not cut it.
    void PlayOneShot(const AudioClip* oneShot, float volumeScale = 1.f);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    float volume_ = 1.f;
    AudioVoice voice_ = 0;
};

} // namespace hero

/*
 * Drives at most one tracked voice per source through the installed backend, with voice_ at 0 when
 * there is none to stop or adjust. One-shots are started without keeping their voice, so later
 * Stop and SetVolume calls do not reach them.
 */
#include "platform/engine/AudioSource.h"

#include <algorithm>

#include "platform/engine/AudioClip.h"
#include "platform/engine/Engine.h"

namespace hero {

void AudioSource::SetVolume(float v) {
    // The negated test also turns NaN into 0, which a plain v < 0 would let through.
    if (!(v >= 0.f))
        v = 0.f;
    volume_ = std::min(v, 1.f);
    if (voice_)
        if (Backend* b = Engine::Get().backend())
            b->SetAudioVolume(voice_, mute ? 0.f : volume_);
}

void AudioSource::Play() {
    Stop();
    if (!clip)
        return;
    if (Backend* b = Engine::Get().backend())
        voice_ = b->PlayAudio(*clip, mute ? 0.f : volume_, loop, music);
}

void AudioSource::Stop() {
    if (!voice_)
        return;
    if (Backend* b = Engine::Get().backend())
        b->StopAudio(voice_);
    voice_ = 0;
}

bool AudioSource::isPlaying() const {
    if (!voice_)
        return false;
    Backend* b = Engine::Get().backend();
    return b && b->IsAudioPlaying(voice_);
}

void AudioSource::PlayOneShot(const AudioClip* oneShot, float volumeScale) {
    if (!oneShot || mute)
        return;
    if (Backend* b = Engine::Get().backend())
        b->PlayAudio(*oneShot, std::clamp(volume_ * volumeScale, 0.f, 1.f), false, false);
}

void AudioSource::Start() {
    // A voice already started by an earlier Play is left running instead of being restarted.
    if (playOnAwake && clip && !voice_)
        Play();
}

void AudioSource::OnDestroy() { Stop(); }

} // namespace hero

#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Backend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace hero {

struct AudioClip;

// Music (one stream) and overlapping effects (mixer channels) through SDL_mixer. When no audio
// device opens, it says so once in the log and every call does nothing.
class SdlAudio {
public:
    static constexpr int FREQUENCY = 44100;
    static constexpr int INITIAL_CHANNELS = 16;
    static constexpr int MAX_CHANNELS = 64;

    SdlAudio() = default;
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the device; false (logged once) when there is none. Safe to call again.
    bool Open();
    void Close();
    bool IsOpen() const { return open; }

    AudioVoice Play(const AudioClip& clip, float volume, bool loop, bool music);
    void Stop(AudioVoice voice);
    void SetVolume(AudioVoice voice, float volume);
    bool IsPlaying(AudioVoice voice);
    // Silences everything (what plays keeps its place) until unmuted; kept across Open.
    void SetMuted(bool muted);
    bool IsMuted() const { return muted; }

private:
    Mix_Chunk* Chunk(const std::string& file);
    Mix_Music* Music(const std::string& file);
    int ChannelOf(AudioVoice voice) const;

    bool open = false;
    bool tried = false;
    bool initedSubsystem = false;
    bool muted = false;
    float musicVolume = 1.f;
    AudioVoice nextVoice = 1;
    AudioVoice musicVoice = 0;
    std::vector<AudioVoice> channelVoices;
    std::unordered_map<std::string, Mix_Chunk*> chunks;
    std::unordered_map<std::string, Mix_Music*> musics;
};

} // namespace hero

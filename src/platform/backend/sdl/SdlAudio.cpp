/*
 * Plays sounds through SDL_mixer and hands out a number for each, its voice, by which it is later
 * stopped, queried or changed. Play opens the device on first use, fetches the loaded file from a
 * cache and starts it on the music stream or on a mixer channel. channelVoices holds for each
 * channel the voice last started there, and musicVoice does the same for the stream. A voice of 0
 * means nothing was started.
 */
#include "platform/backend/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "platform/engine/AudioClip.h"
#include "platform/log/Log.h"

namespace hero {
namespace {

// Rounds to the nearest mixer step: 0.7 of 128 is 89.6, and adding 0.5 before the cut gives 90.
// Values outside 0 to 1 are clamped first.
int ToMixVolume(float volume) {
    return static_cast<int>(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f);
}

} // namespace

SdlAudio::~SdlAudio() { Close(); }

bool SdlAudio::Open() {
    if (open) return true;
    // A failed attempt is remembered, so the Open inside each Play neither probes the device nor
    // logs again.
    if (tried) return false;
    tried = true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Warn(std::string("audio: no sound device (") + SDL_GetError() + "); playing silently");
            return false;
        }
        initedSubsystem = true;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Warn(std::string("audio: no sound device (") + Mix_GetError() + "); playing silently");
        Mix_Quit();
        // Only a subsystem started here is shut down; one the program already had keeps running.
        if (initedSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initedSubsystem = false;
        return false;
    }
    Mix_AllocateChannels(INITIAL_CHANNELS);
    channelVoices.assign(INITIAL_CHANNELS, 0);
    open = true;
    if (muted) Mix_MasterVolume(0);
    return true;
}

void SdlAudio::Close() {
    if (!open) return;
    // Playback stops before the sounds it reads are freed, and both caches are emptied before the
    // mixer closes.
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
    for (auto& [file, m] : musics)
        if (m) Mix_FreeMusic(m);
    for (auto& [file, c] : chunks)
        if (c) Mix_FreeChunk(c);
    musics.clear();
    chunks.clear();
    channelVoices.clear();
    Mix_CloseAudio();
    Mix_Quit();
    if (initedSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initedSubsystem = false;
    open = false;
    tried = false;
    musicVoice = 0;
}

Mix_Chunk* SdlAudio::Chunk(const std::string& file) {
    if (auto it = chunks.find(file); it != chunks.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(file.c_str());
    if (!c) Log::Warn("audio: cannot decode " + file + ": " + Mix_GetError());
    // A null is cached too, so a file that cannot be decoded is tried and logged once.
    chunks[file] = c;
    return c;
}

Mix_Music* SdlAudio::Music(const std::string& file) {
    if (auto it = musics.find(file); it != musics.end()) return it->second;
    Mix_Music* m = Mix_LoadMUS(file.c_str());
    if (!m) Log::Warn("audio: cannot decode " + file + ": " + Mix_GetError());
    musics[file] = m;
    return m;
}

int SdlAudio::ChannelOf(AudioVoice voice) const {
    // Unused and stopped channels hold 0 in the table, so voice 0 would otherwise match one of
    // them.
    if (voice == 0) return -1;
    for (size_t ch = 0; ch < channelVoices.size(); ++ch)
        if (channelVoices[ch] == voice) return static_cast<int>(ch);
    return -1;
}

AudioVoice SdlAudio::Play(const AudioClip& clip, float volume, bool loop, bool music) {
    if (!Open() || clip.file.empty()) return 0;
    if (music) {
        Mix_Music* m = Music(clip.file);
        if (!m) return 0;
        musicVolume = volume;
        Mix_VolumeMusic(muted ? 0 : ToMixVolume(volume));
        // Music counts plays, so 1 is once; channels count repeats, so there 0 is once. -1 loops
        // in both.
        if (Mix_PlayMusic(m, loop ? -1 : 1) != 0) {
            Log::Warn(std::string("audio: cannot play ") + clip.path + ": " + Mix_GetError());
            return 0;
        }
        musicVoice = nextVoice++;
        return musicVoice;
    }
    Mix_Chunk* c = Chunk(clip.file);
    if (!c) return 0;
    int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    // The pool doubles from 16 to 32 to 64 and the effect is tried again at once on the new idle
    // channels; with 64 busy it is dropped.
    if (ch < 0 && static_cast<int>(channelVoices.size()) < MAX_CHANNELS) {
        // Every channel is busy: grow the pool rather than drop the effect.
        int grown = std::min(MAX_CHANNELS, static_cast<int>(channelVoices.size()) * 2);
        Mix_AllocateChannels(grown);
        channelVoices.resize(grown, 0);
        ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    }
    if (ch < 0) {
        Log::Debug(std::string("audio: no free channel for ") + clip.path);
        return 0;
    }
    if (ch >= static_cast<int>(channelVoices.size())) channelVoices.resize(ch + 1, 0);
    Mix_Volume(ch, ToMixVolume(volume));
    AudioVoice voice = nextVoice++;
    channelVoices[ch] = voice;
    return voice;
}

void SdlAudio::Stop(AudioVoice voice) {
    if (!open || voice == 0) return;
    if (voice == musicVoice) {
        Mix_HaltMusic();
        musicVoice = 0;
        return;
    }
    int ch = ChannelOf(voice);
    if (ch >= 0) {
        Mix_HaltChannel(ch);
        channelVoices[ch] = 0;
    }
}

void SdlAudio::SetVolume(AudioVoice voice, float volume) {
    if (!open || voice == 0) return;
    if (voice == musicVoice) {
        // Kept while muted too, so unmuting restores the level asked for last.
        musicVolume = volume;
        Mix_VolumeMusic(muted ? 0 : ToMixVolume(volume));
        return;
    }
    if (int ch = ChannelOf(voice); ch >= 0) Mix_Volume(ch, ToMixVolume(volume));
}

void SdlAudio::SetMuted(bool on) {
    muted = on;
    if (!open) return;
    // The master volume silences effects started while muted too; music has its own volume.
    Mix_MasterVolume(on ? 0 : MIX_MAX_VOLUME);
    Mix_VolumeMusic(on ? 0 : ToMixVolume(musicVolume));
}

bool SdlAudio::IsPlaying(AudioVoice voice) {
    if (!open || voice == 0) return false;
    if (voice == musicVoice) return Mix_PlayingMusic() != 0;
    int ch = ChannelOf(voice);
    // A finished sound keeps its table entry until the channel is used again, so the mixer is
    // asked as well.
    return ch >= 0 && Mix_Playing(ch) != 0;
}

} // namespace hero

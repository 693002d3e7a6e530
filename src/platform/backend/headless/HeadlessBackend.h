#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/engine/Backend.h"
#include "platform/engine/Input.h"
#include "platform/engine/Vector2.h"

namespace hero {

// No window and no clock: the caller steps frames with a chosen delta and queues input, which is
// fed at the start of the next frame. Text is measured with Engine::DefaultMeasureText. Sounds
// are recorded, not played; a sound "plays" for its clip length (forever when unknown or looping)
// counted in frames stepped.
class HeadlessBackend : public Backend {
public:
    struct AudioPlay {
        std::string path; // resource path of the clip
        float volume = 1.f;
        bool loop = false;
        bool music = false;
        AudioVoice voice = 0;
    };

    // A press now and the release one frame later, at a screen point.
    void QueueTap(Vector2 screenPos);
    void QueuePointerDown(Vector2 screenPos);
    void QueuePointerMove(Vector2 screenPos);
    void QueuePointerUp(Vector2 screenPos);
    void QueueKey(KeyCode key); // down now, up next frame
    void QueueText(const std::string& utf8);
    void QueueFocus(bool focused);
    // A pointer move to the point, then the wheel turned there (notches as Input::FeedScroll).
    void QueueWheel(Vector2 screenPos, Vector2 notches);
    void QueueQuit();
    bool HasQueuedInput() const { return !frames_.empty(); }

    const std::vector<AudioPlay>& audioPlays() const { return audioPlays_; }
    void ClearAudioPlays() { audioPlays_.clear(); }
    int renderCount() const { return renderCount_; }
    bool keepAwake() const { return keepAwake_; }

    void PollEvents() override;
    void Render(Engine& engine) override;
    float MeasureText(std::string_view utf8, int fontSize, FontStyle style) override;
    AudioVoice PlayAudio(const AudioClip& clip, float volume, bool loop, bool music) override;
    void StopAudio(AudioVoice voice) override;
    void SetAudioVolume(AudioVoice voice, float volume) override;
    bool IsAudioPlaying(AudioVoice voice) override;
    void SetKeepAwake(bool keepAwake) override { keepAwake_ = keepAwake; }

private:
    struct Event {
        enum class Kind { Down, Move, Up, KeyDown, KeyUp, Text, Focus, Quit, Wheel } kind;
        explicit Event(Kind k, Vector2 p = {}) : kind(k), pos(p) {}
        Vector2 pos{}; // Wheel: the notches
        KeyCode key = KeyCode::Escape;
        std::string text;
        bool flag = false;
    };
    struct Voice {
        AudioVoice id;
        double endsAt; // in unscaled seconds; < 0 = forever
        bool music;
    };
    // Events grouped per frame: frames_[0] is fed at the next PollEvents.
    std::deque<std::vector<Event>> frames_;
    std::vector<Event>& FrameAt(size_t index);
    std::vector<AudioPlay> audioPlays_;
    std::vector<Voice> voices_;
    AudioVoice nextVoice_ = 1;
    int renderCount_ = 0;
    bool keepAwake_ = false;
};

} // namespace hero

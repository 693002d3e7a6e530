#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace hero {

class Node;
struct Sprite;

struct AnimationEvent {
    float time = 0.f;                  // seconds into the clip
    std::string name;                  // passed to Animator::onEvent when `handler` is empty
    std::function<void()> handler{};
};

// A named clip. `sample` (optional) poses the node for a time in seconds; sprite frames (optional)
// are resource paths shown one after another on the node's Image at `frameRate` per second.
struct AnimationClip {
    std::string name;
    float length = 1.f;
    bool loop = false;
    std::vector<AnimationEvent> events{};
    std::function<void(Node&, float time)> sample{};
    std::vector<std::string> spriteFrames{};
    float frameRate = 12.f;
};

// Plays named clips in scaled time (or unscaled with useUnscaledTime). Events fire once each time
// their moment is passed, in time order, also across a loop wrap. A non-looping clip stops at its end.
class Animator : public Behaviour {
public:
    float speed = 1.f;
    bool useUnscaledTime = false;
    std::string playOnStart;            // clip started by Start, when set
    std::function<void(const std::string&)> onEvent;
    std::function<void(const std::string&)> onClipEnd; // a non-looping clip reached its end

    void AddClip(AnimationClip clip);
    bool HasClip(const std::string& name) const;
    AnimationClip* GetClip(const std::string& name);
    // Restarts the clip from 0. Unknown names are logged and ignored; returns success.
    bool Play(const std::string& name);
    void Stop();
    bool IsPlaying() const { return playing_; }
    bool IsPlaying(const std::string& name) const { return playing_ && current_ == name; }
    const std::string& currentClip() const { return current_; }
    float time() const { return time_; }
    // Moves the playhead without firing events.
    void SetTime(float seconds);
    // Advances the playhead (called every frame with the frame delta; tests may call it).
    void Advance(float dt);

protected:
    void Start() override;
    void Update(float dt) override;

private:
    void ApplyPose();
    std::vector<AnimationClip> clips_;
    std::string current_;
    float time_ = 0.f;
    bool FireUpTo(float until); // false when a handler changed the playback
    bool playing_ = false;
    int lastFrame_ = -1;
    float firedUpTo_ = -1.f;
    uint64_t generation_ = 0;
};

} // namespace hero

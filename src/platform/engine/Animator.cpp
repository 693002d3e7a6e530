/*
 * Moves a playhead through the current clip, fires events it passes and poses the node. Update
 * feeds Advance, which calls FireUpTo for each stretch of time and then ApplyPose, so handlers run
 * before the pose is set. Handlers may call Play, Stop or AddClip in the middle of this:
 * generation_ reveals changed playback, and clips are looked up again by name because pointers
 * into clips_ may be stale.
 */
#include "platform/engine/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Image.h"
#include "platform/engine/Node.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"

namespace hero {

void Animator::AddClip(AnimationClip clip) {
    // FireUpTo walks events from front to back and relies on this order.
    std::sort(clip.events.begin(), clip.events.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    for (auto& c : clips_)
        if (c.name == clip.name) {
            c = std::move(clip);
            return;
        }
    clips_.push_back(std::move(clip));
}

bool Animator::HasClip(const std::string& name) const {
    return std::any_of(clips_.begin(), clips_.end(), [&](const auto& c) { return c.name == name; });
}

AnimationClip* Animator::GetClip(const std::string& name) {
    for (auto& c : clips_)
        if (c.name == name)
            return &c;
    return nullptr;
}

bool Animator::Play(const std::string& name) {
    if (!GetClip(name)) {
        Log::Warn("Animator: no clip '" + name + "' on " + (node ? node->name : std::string("?")));
        return false;
    }
    // Tells a FireUpTo still on the stack to give up. Below, a negative firedUpTo_ lets an event
    // at time 0 fire on the next Advance, and lastFrame_ = -1 forces the first sprite to be set.
    ++generation_;
    current_ = name;
    time_ = 0.f;
    firedUpTo_ = -1.f;
    lastFrame_ = -1;
    playing_ = true;
    ApplyPose();
    return true;
}

void Animator::Stop() {
    ++generation_;
    playing_ = false;
}

void Animator::SetTime(float seconds) {
    time_ = std::max(0.f, seconds);
    // Moving back makes later events due again; moving forward skips those passed over.
    firedUpTo_ = time_;
    ApplyPose();
}

void Animator::Start() {
    if (!playOnStart.empty() && !playing_)
        Play(playOnStart);
}

void Animator::Update(float dt) { Advance(useUnscaledTime ? Time::unscaledDeltaTime : dt); }

bool Animator::FireUpTo(float until) {
    AnimationClip* clip = GetClip(current_);
    if (!clip)
        return false;
    uint64_t gen = generation_;
    // Index walk: handlers may add clips (which can move the vector).
    for (size_t i = 0; i < clip->events.size(); ++i) {
        float t = clip->events[i].time;
        if (t > firedUpTo_ && t <= until) {
            firedUpTo_ = t;
            // Copied because the handler may replace this clip and destroy the stored function
            // while it runs.
            AnimationEvent ev = clip->events[i];
            if (ev.handler)
                ev.handler();
            else if (onEvent)
                onEvent(ev.name);
            if (gen != generation_)
                return false;
            clip = GetClip(current_);
            if (!clip)
                return false;
        }
    }
    firedUpTo_ = std::max(firedUpTo_, until);
    return true;
}

void Animator::Advance(float dt) {
    if (!playing_)
        return;
    AnimationClip* clip = GetClip(current_);
    if (!clip) {
        playing_ = false;
        return;
    }
    time_ += dt * speed;
    float length = std::max(clip->length, 0.f);
    // A looping clip of length 0 stays in this branch, since subtracting 0 below would get nowhere
    // and fmod by 0 gives NaN.
    if (time_ < length || (length <= 0.f && clip->loop)) {
        FireUpTo(time_);
        if (playing_)
            ApplyPose();
        return;
    }
    if (clip->loop) {
        // Whole loops in one long frame still fire every event once per loop, bounded.
        for (int guard = 0; time_ >= length && guard < 100; ++guard) {
            if (!FireUpTo(length))
                return;
            // With length 1, time 0.9 and a step of 0.3, events up to 1 come first, time_ becomes
            // 0.2, and those from 0 to 0.2 follow.
            time_ -= length;
            firedUpTo_ = -1.f;
            clip = GetClip(current_);
        }
        if (time_ >= length)
            time_ = std::fmod(time_, length);
        if (!FireUpTo(time_))
            return;
        ApplyPose();
        return;
    }
    time_ = length;
    if (!FireUpTo(length))
        return;
    ApplyPose();
    // Cleared before the callback so that onClipEnd can start another clip; the name is copied
    // because Play overwrites current_.
    playing_ = false;
    std::string ended = current_;
    if (onClipEnd)
        onClipEnd(ended);
}

void Animator::ApplyPose() {
    AnimationClip* clip = GetClip(current_);
    if (!clip || !node)
        return;
    if (clip->sample)
        clip->sample(*node, time_);
    if (!clip->spriteFrames.empty()) {
        int count = static_cast<int>(clip->spriteFrames.size());
        int frame = static_cast<int>(std::floor(time_ * clip->frameRate));
        // Adding count handles the negative time a negative speed can give: of 4 frames, -1
        // becomes 3. Frame 6 becomes 2 when looping and 3 otherwise.
        frame = clip->loop ? ((frame % count) + count) % count : std::clamp(frame, 0, count - 1);
        if (frame != lastFrame_) {
            lastFrame_ = frame;
            if (Image* img = node->GetComponent<Image>())
                img->SetSprite(clip->spriteFrames[static_cast<size_t>(frame)]);
        }
    }
}

} // namespace hero

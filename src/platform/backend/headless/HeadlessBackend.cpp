/*
 * Stands in for a real window: input is queued as frames of events and sounds are kept as records.
 * Each Queue call appends behind what is already queued, and PollEvents takes one frame off the
 * front and feeds it to Input or Application, so a script plays out one step per poll. Voices run
 * by stepped time too: PlayAudio stamps an end time from Time::unscaledTime and PollEvents drops
 * the voices that have reached it.
 */
#include "platform/backend/headless/HeadlessBackend.h"

#include <algorithm>

#include "platform/engine/Application.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"

namespace hero {

// Grows the queue with empty frames up to index. A deque keeps references to its elements valid
// while it grows at the end, so a returned frame may still be filled afterwards.
std::vector<HeadlessBackend::Event>& HeadlessBackend::FrameAt(size_t index) {
    while (frames_.size() <= index)
        frames_.emplace_back();
    return frames_[index];
}

void HeadlessBackend::QueueTap(Vector2 screenPos) {
    // The size is taken once, before FrameAt grows the queue. With two frames waiting, at is 2:
    // the press goes in frame 2, the release in frame 3, and the next call starts at 4.
    size_t at = frames_.size();
    FrameAt(at).emplace_back(Event::Kind::Move, screenPos);
    FrameAt(at).emplace_back(Event::Kind::Down, screenPos);
    FrameAt(at + 1).emplace_back(Event::Kind::Up, screenPos);
}

void HeadlessBackend::QueuePointerDown(Vector2 screenPos) {
    size_t at = frames_.size();
    FrameAt(at).emplace_back(Event::Kind::Move, screenPos);
    FrameAt(at).emplace_back(Event::Kind::Down, screenPos);
}

void HeadlessBackend::QueuePointerMove(Vector2 screenPos) { FrameAt(frames_.size()).emplace_back(Event::Kind::Move, screenPos); }
void HeadlessBackend::QueuePointerUp(Vector2 screenPos) { FrameAt(frames_.size()).emplace_back(Event::Kind::Up, screenPos); }

void HeadlessBackend::QueueKey(KeyCode key) {
    size_t at = frames_.size();
    Event down(Event::Kind::KeyDown);
    down.key = key;
    Event up(Event::Kind::KeyUp);
    up.key = key;
    FrameAt(at).push_back(down);
    FrameAt(at + 1).push_back(up);
}

void HeadlessBackend::QueueText(const std::string& utf8) {
    Event e(Event::Kind::Text);
    e.text = utf8;
    FrameAt(frames_.size()).push_back(e);
}

void HeadlessBackend::QueueFocus(bool focused) {
    Event e(Event::Kind::Focus);
    e.flag = focused;
    FrameAt(frames_.size()).push_back(e);
}

void HeadlessBackend::QueueWheel(Vector2 screenPos, Vector2 notches) {
    size_t at = frames_.size();
    FrameAt(at).emplace_back(Event::Kind::Move, screenPos);
    Event wheel(Event::Kind::Wheel, notches);
    FrameAt(at).push_back(wheel);
}

void HeadlessBackend::QueueQuit() { FrameAt(frames_.size()).emplace_back(Event::Kind::Quit); }

void HeadlessBackend::PollEvents() {
    // Sounds of known length end by the clock of stepped frames.
    std::erase_if(voices_, [](const Voice& v) { return v.endsAt >= 0 && Time::unscaledTime >= v.endsAt; });
    if (frames_.empty())
        return;
    // The frame leaves the queue before it is fed, so input queued during the feeding lands in a
    // later frame and cannot disturb the loop.
    std::vector<Event> events = std::move(frames_.front());
    frames_.pop_front();
    for (const Event& e : events) {
        switch (e.kind) {
        case Event::Kind::Down: Input::FeedPointerDown(e.pos); break;
        case Event::Kind::Move: Input::FeedPointerMove(e.pos); break;
        case Event::Kind::Up: Input::FeedPointerUp(e.pos); break;
        case Event::Kind::KeyDown: Input::FeedKeyDown(e.key); break;
        case Event::Kind::KeyUp: Input::FeedKeyUp(e.key); break;
        case Event::Kind::Text: Input::FeedText(e.text); break;
        case Event::Kind::Focus: Application::FeedFocus(e.flag); break;
        case Event::Kind::Quit: Application::Quit(); break;
        case Event::Kind::Wheel: Input::FeedScroll(e.pos); break;
        }
    }
}

void HeadlessBackend::Render(Engine&) { ++renderCount_; }

float HeadlessBackend::MeasureText(std::string_view utf8, int fontSize, FontStyle style) {
    return Engine::DefaultMeasureText(utf8, fontSize, style);
}

AudioVoice HeadlessBackend::PlayAudio(const AudioClip& clip, float volume, bool loop, bool music) {
    AudioVoice id = nextVoice_++;
    if (music)
        voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.music; }), voices_.end());
    // A 0.5 s clip started at 2.0 ends at 2.5 and is dropped by the first poll at or after that.
    // -1 marks a voice that lasts until StopAudio or, for music, the next track.
    double ends = (loop || clip.length <= 0.f) ? -1.0 : Time::unscaledTime + clip.length;
    voices_.push_back({id, ends, music});
    // The record outlives the voice and stays until ClearAudioPlays.
    audioPlays_.push_back({clip.path, volume, loop, music, id});
    return id;
}

void HeadlessBackend::StopAudio(AudioVoice voice) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void HeadlessBackend::SetAudioVolume(AudioVoice, float) {}

bool HeadlessBackend::IsAudioPlaying(AudioVoice voice) {
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
}

} // namespace hero

#pragma once
#include <functional>
#include <string>

#include "platform/engine/Label.h"

namespace hero {

class Behaviour;
class Camera;
class Node;
class SoundManager;
struct AudioClip;

// The small jobs every screen does, each done one way here (requests are ScreenRequest's).
namespace kit {

// The message popup with one OK button. Server and player texts are shown as typed, so that is
// the default; a screen's own texts with colour tags pass TextMode::Markup. An empty text opens
// no empty box: it only takes away the wait popup it would have replaced.
void ShowMessage(const std::string& text, TextMode mode = TextMode::AsTyped);

// The wait popup ("잠시 기다려주세요...") over the screen while something that is not a
// ScreenRequest runs (a video, a store purchase). CloseWaitPopup leaves any other popup open.
void ShowWaitPopup();
void CloseWaitPopup();

// A sound effect, by the sound manager's clip or a clip of its own; the manager is made on first
// use, as every persistent service is.
void PlayEffect(const AudioClip* SoundManager::*clip);
void PlayEffect(const AudioClip* clip);

// Whether a touch began (or, without touches, the mouse went down) inside `area` this frame, or
// Space or Enter went down while `area` is shown (the desktop's tap on a fighting or training
// field); the camera defaults to the UI camera. A missing area is never tapped.
bool TappedThisFrame(const Node* area, const Camera* camera = nullptr);

// Popup: the wait popup covers the screen while the video plays (the ads' app-wide handlers
// replace it on a failure or close it). None: the screen stays as it is.
enum class VideoWait { Popup, None };
// Plays a rewarded video; once its reward is earned `then` runs (usually a request), but only
// while `owner` lives, since the video may end after the screen has gone.
void WatchVideoThen(Behaviour* owner, std::function<void()> then, VideoWait wait = VideoWait::Popup);

} // namespace kit
} // namespace hero

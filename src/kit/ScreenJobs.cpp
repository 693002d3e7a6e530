/*
 * Gives screens one call each for a message, the wait popup, a sound effect, a tap test and a
 * rewarded video. The popup calls go through PopupManager::Instance and do nothing while it is
 * null; effects go through SoundManager::Ensure. WatchVideoThen builds on ShowWaitPopup and does
 * not close that popup itself.
 */
#include "kit/ScreenJobs.h"

#include "kit/PopupManager.h"
#include "platform/engine/BehaviourRef.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Input.h"
#include "platform/engine/Node.h"
#include "services/AdManager.h"
#include "services/SoundManager.h"

namespace hero::kit {

void ShowMessage(const std::string& text, TextMode mode) {
    PopupManager* pm = PopupManager::Instance;
    if (!pm)
        return;
    if (text.empty()) {
        // An empty box tells the player nothing.
        CloseWaitPopup();
        return;
    }
    pm->SetPopup(text, nullptr, false, "", "", mode);
}

void ShowWaitPopup() {
    if (PopupManager* pm = PopupManager::Instance)
        pm->SetPopupWait();
}

void CloseWaitPopup() {
    if (PopupManager* pm = PopupManager::Instance; pm && pm->isWaitPopup())
        pm->SetOffPopup();
}

// The member pointer is read only after Ensure, so a caller can name a clip before the manager
// exists.
void PlayEffect(const AudioClip* SoundManager::*clip) {
    SoundManager& s = SoundManager::Ensure();
    s.PlayEffects(s.*clip);
}

void PlayEffect(const AudioClip* clip) { SoundManager::Ensure().PlayEffects(clip); }

bool TappedThisFrame(const Node* area, const Camera* camera) {
    if (!area)
        return false;
    if (!camera)
        camera = Camera::ui();
    // While a touch exists, the keys and the mouse are not looked at.
    if (Input::touchCount() > 0) {
        for (int i = 0; i < Input::touchCount(); ++i) {
            Touch t = Input::GetTouch(i);
            if (t.phase == TouchPhase::Began && area->ContainsScreenPoint(t.position, camera))
                return true;
        }
        return false;
    }
    // A keyboard has no point to tap: Space or Enter is a tap on whichever field is shown.
    if (Input::GetFieldKeyDown() && area->activeInHierarchy())
        return true;
    return Input::GetMouseButtonDown(0) && area->ContainsScreenPoint(Input::mousePosition(), camera);
}

void WatchVideoThen(Behaviour* owner, std::function<void()> then, VideoWait wait) {
    if (wait == VideoWait::Popup)
        ShowWaitPopup();
    BehaviourRef<Behaviour> self(owner);
    // The callback outlives this call, so it holds a BehaviourRef instead of the raw owner and
    // checks it when it runs.
    AdManager::getInstance().showVideoAd([self, then = std::move(then)] {
        if (self.Get() && then)
            then();
    });
}

} // namespace hero::kit

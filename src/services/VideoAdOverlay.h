#pragma once
#include <functional>
#include <string>

#include "platform/engine/Behaviour.h"

namespace hero {

class Label;

// The desktop stand-in of a rewarded video: a full-screen overlay with a countdown and a close
// button ("BtnAdClose"). It ends once, through onEnd(watched): watched is true when the countdown
// ran out, false when the player closed it early (or the stand-in was told to skip).
class VideoAdOverlay : public Behaviour {
public:
    static constexpr const char* NODE_NAME = "VideoAdOverlay";
    static constexpr int SORTING_ORDER = 500; // above every scene's popups

    // Opens the overlay. skipAfter >= 0 makes the stand-in close itself early after that many
    // seconds (a player who skips).
    static VideoAdOverlay* Show(const std::string& providerName, float seconds, float skipAfter,
                                std::function<void(bool watched)> onEnd);
    static bool IsShowing();

    // The close button.
    void Close();

protected:
    void Update(float dt) override;

private:
    void Finish(bool watched);
    float left_ = 0.f;
    float skipAfter_ = -1.f;
    float shown_ = 0.f;
    bool ended_ = false;
    Label* countdown_ = nullptr;
    std::function<void(bool)> onEnd_;
};

} // namespace hero

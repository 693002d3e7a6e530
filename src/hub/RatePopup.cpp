/*
 * Asks the player for a star rating and acts on it: a low one gets a message of thanks, a high one
 * opens the store page and requests a coupon. SetPopup opens with no stars, and each SetRate
 * stores the choice in _current_rate. SetRateConfirm closes the popup and then branches on that
 * value.
 */
#include "hub/RatePopup.h"

#include "hub/HubListView.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/Application.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Node.h"
#include "platform/log/Log.h"
#include "protocol/NetworkManager.h"
#include "services/ServiceSettings.h"
#include "services/SoundManager.h"
#include "state/LocalData.h"

namespace hero {

void RatePopup::Awake() { ClaimInstance(); }

void RatePopup::OnDestroy() {
    ReleaseInstance();
}

bool RatePopup::isOnPopup() const { return PopupBase && PopupBase->activeSelf(); }

void RatePopup::SetPopup() {
    PopupBase->SetActive(true);
    // Root is moved rather than PopupBase, because Root is what stands beside the other panels.
    Root->SetAsLastSibling();
    SetRate(0);
}

// A star is lit when its index is below the rate, so 3 lights indices 0, 1 and 2.
void RatePopup::SetRate(int _rate) {
    _current_rate = _rate;
    for (int i = 0; i < static_cast<int>(ImgRateBtns.size()); ++i)
        ImgRateBtns[i]->sprite = i < _rate ? SpriteRateActive : SpriteRateInactive;
    if (_rate > 0 && BtnRateConfirm)
        BtnRateConfirm->node->SetActive(true);
}

void RatePopup::SetRateConfirm() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    SetOffPopup();
    // With GOOD_RATE at 4, a rating of 3 ends here, while 4 and 5 go on to the store.
    if (_current_rate < GOOD_RATE) {
        kit::ShowMessage(TEXT_THANKS);
        // Past the asking count, so the popup does not come back.
        LocalData::Instance().AddPlayCountForRate();
        return;
    }
    Application::OpenURL(ServiceSettings::Get(ServiceSettings::RATE_STORE_URL, ServiceSettings::DEFAULT_RATE_STORE_URL));
    const std::string coupon = ServiceSettings::Get(ServiceSettings::RATE_COUPON, ServiceSettings::DEFAULT_RATE_COUPON);
    // The reward arrives by the server's own means; the popup has nothing to show for the answer.
    NetworkManager::Instance().RequestActiveCoupon(
        coupon, [](const JsonValue&) {}, [](int code, const std::string&) {
            Log::Info("rating coupon refused: " + std::to_string(code));
        },
        [](const std::string&) { Log::Info("rating coupon not answered"); });
}

void RatePopup::SetOffPopup() {
    if (PopupBase)
        PopupBase->SetActive(false);
}

} // namespace hero

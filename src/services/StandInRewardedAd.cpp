/*
 * Plays one rewarded ad from load to close as a series of delayed callbacks. A load must have
 * succeeded before Show does anything, and Show then uses it up. The outcome setting is read
 * afresh at each of the two steps.
 */
#include "services/StandInRewardedAd.h"

#include "services/ServiceClock.h"
#include "services/ServiceSettings.h"
#include "services/VideoAdOverlay.h"

namespace hero {

namespace {
// Kept as text rather than a StandInOutcome, because "showfail" has no value there.
std::string Mode() {
    std::string m = ServiceSettings::Get(ServiceSettings::AD1_OUTCOME);
    if (m.empty())
        m = ServiceSettings::Get(ServiceSettings::AD_OUTCOME, "success");
    return m;
}
constexpr float LOAD_SECONDS = 0.1f;
constexpr float SKIP_SECONDS = 0.5f;
} // namespace

StandInRewardedAd::StandInRewardedAd(std::string unitId) : unitId_(std::move(unitId)) {}

void StandInRewardedAd::Detach() { detached_ = true; }

void StandInRewardedAd::LoadAd() {
    std::string mode = Mode();
    if (mode == "none")
        return;
    // The weak pointer lets an ad dropped by its owner die while loading; its answer is then
    // discarded.
    std::weak_ptr<StandInRewardedAd> weak = weak_from_this();
    ServiceClock::After(LOAD_SECONDS, [weak, mode] {
        auto self = weak.lock();
        if (!self || self->detached_)
            return;
        if (mode == "fail" || mode == "failure") {
            if (self->onAdFailedToLoad)
                self->onAdFailedToLoad("No fill.");
            return;
        }
        self->loaded_ = true;
        if (self->onAdLoaded)
            self->onAdLoaded();
    });
}

void StandInRewardedAd::Show() {
    if (!loaded_)
        return;
    loaded_ = false; // a rewarded ad shows once
    std::string mode = Mode();
    // From here the callbacks share ownership, so the ad survives until its video has ended.
    auto self = shared_from_this();
    if (mode == "showfail") {
        ServiceClock::After(0.f, [self] {
            if (!self->detached_ && self->onAdFailedToShow)
                self->onAdFailedToShow("The ad could not be shown.");
        });
        return;
    }
    float seconds = ServiceSettings::GetSeconds(ServiceSettings::AD_SECONDS, 3.f);
    VideoAdOverlay::Show("1", seconds, mode == "cancel" ? SKIP_SECONDS : -1.f, [self](bool watched) {
        if (self->detached_)
            return;
        if (watched && self->onUserEarnedReward)
            self->onUserEarnedReward();
        // The close follows the reward. The flag is tested again because the reward handler may
        // have called Detach.
        if (!self->detached_ && self->onAdClosed)
            self->onAdClosed();
    });
}

} // namespace hero

#pragma once
#include <functional>
#include <memory>
#include <string>

namespace hero {

// The first video provider's rewarded ad object, desktop stand-in. One object per load request;
// its events arrive on later frames. What it does is the setting "ad1-outcome" (else
// "ad-outcome"): success, cancel (the player skips), fail (nothing to load), showfail (loads but
// cannot be shown) or none (the load never answers).
class StandInRewardedAd : public std::enable_shared_from_this<StandInRewardedAd> {
public:
    std::function<void()> onAdLoaded;
    std::function<void(const std::string&)> onAdFailedToLoad;
    std::function<void(const std::string&)> onAdFailedToShow;
    std::function<void()> onUserEarnedReward;
    std::function<void()> onAdClosed;

    explicit StandInRewardedAd(std::string unitId);
    const std::string& unitId() const { return unitId_; }

    void LoadAd();
    bool IsLoaded() const { return loaded_; }
    void Show();
    // The events of a replaced object are dropped.
    void Detach();

private:
    std::string unitId_;
    bool loaded_ = false;
    bool detached_ = false;
};

} // namespace hero

#pragma once
#include <functional>
#include <memory>
#include <string>

namespace hero {

class StandInRewardedAd;

// Shows rewarded videos from two providers: for each request one is tried first at random and
// the other is the fallback. The request's success handler runs once the reward is earned; the
// app-wide handlers hear of failures and closes.
class AdManager {
public:
    static constexpr const char* NO_AD_MESSAGE = "준비된 광고가 없습니다.";
    static constexpr const char* PLAY_FAILED_MESSAGE = "광고재생을 실패했습니다.";
    // Consecutive failed loads of the first provider after which it stops asking.
    static constexpr int MAX_LOAD_RETRIES = 3;

    static AdManager& getInstance();
    static void ResetInstance();

    void init();
    void setCallBackFunction(std::function<void(const std::string&)> _callBackVideoAdFailed,
                             std::function<void()> _callBackVideoAdClosed);
    void showVideoAd(std::function<void()> _callBackVideoAdSuccess);

    void videoAdFailed(const std::string& text);
    void videoAdSuccess();
    void videoAdClosed();

    // Provider settings (settings "ad1-*" and "ad2-*").
    std::string firstAppId;
    std::string firstRewardedUnitId;
    std::string firstTestUnitId;
    bool firstTestMode = false;
    std::string secondGameId;
    std::string secondRewardedPlacementId;
    bool secondTestMode = false;

    // State.
    std::shared_ptr<StandInRewardedAd> rewardedAd; // the first provider's ad last requested
    int loadFailureCount = 0;
    std::string placementInUse;
    bool rewardPending = false;
    std::function<void()> callBackVideoAdSuccess;
    std::function<void(const std::string&)> callBackVideoAdFailed;
    std::function<void()> callBackVideoAdClosed;
    // Runs when a video starts showing, so the app can tell which wait popup the video covers.
    std::function<void()> onVideoShown;

    // First provider events.
    void HandleAdLoaded();
    void HandleAdFailedToLoad(const std::string& message);
    void HandleAdFailedToShow(const std::string& message);
    void HandleUserEarnedReward();
    void HandleAdClosed();
    // Second provider result of a showing.
    enum class SecondResult { Failed, Skipped, Finished };
    void HandleSecondResult(SecondResult result);

    // How many first-provider ads were requested (diagnostics and tests).
    int loadRequests = 0;

private:
    AdManager() = default;
    void RequestFirstAd();
    bool ShowFirst();
    bool ShowSecond();
};

} // namespace hero

/*
 * Plays rewarded videos from two sources and reports the result through callbacks. showVideoAd
 * picks which source to try first and falls back to the other. The first source is an ad object
 * that is loaded ahead and replaced after a close or a failed show; the second is a shared service
 * asked for a placement. Events from both end in the same success, failed and closed callbacks.
 * init has to run before a video can be shown, and setCallBackFunction after it, because init
 * clears the failure callback.
 */
#include "services/AdManager.h"

#include <memory>

#include "platform/engine/Random.h"
#include "platform/log/Log.h"
#include "platform/process/ProcessState.h"
#include "services/ServiceSettings.h"
#include "services/StandInRewardedAd.h"
#include "services/StandInVideoService.h"

namespace hero {

namespace {
std::unique_ptr<AdManager>& Slot() {
    static std::unique_ptr<AdManager> s;
    return s;
}
// The match is exact and case-sensitive: "on" gives true, while "On", "TRUE" and an empty string
// give false.
bool IsTrue(const std::string& v) { return v == "1" || v == "true" || v == "yes" || v == "on"; }
} // namespace

AdManager& AdManager::getInstance() {
    if (!Slot())
        Slot().reset(new AdManager());
    return *Slot();
}

// References from earlier getInstance calls dangle afterwards. The ad is detached first because
// its handlers capture the manager, and another shared owner could keep the ad alive longer.
void AdManager::ResetInstance() {
    if (Slot() && Slot()->rewardedAd)
        Slot()->rewardedAd->Detach();
    Slot().reset();
}

void AdManager::init() {
    firstAppId = ServiceSettings::Get(ServiceSettings::AD1_APP_ID, "stand-in-app");
    firstRewardedUnitId = ServiceSettings::Get(ServiceSettings::AD1_UNIT_ID, "stand-in-rewarded");
    firstTestUnitId = ServiceSettings::Get(ServiceSettings::AD1_TEST_UNIT_ID, "stand-in-rewarded-test");
    firstTestMode = IsTrue(ServiceSettings::Get(ServiceSettings::AD1_TEST_MODE, "false"));
    secondGameId = ServiceSettings::Get(ServiceSettings::AD2_GAME_ID, "stand-in-game");
    secondRewardedPlacementId = ServiceSettings::Get(ServiceSettings::AD2_PLACEMENT_ID, "rewardedVideo");
    secondTestMode = IsTrue(ServiceSettings::Get(ServiceSettings::AD2_TEST_MODE, "false"));

    StandInVideoService::Get().Initialize(secondGameId, secondTestMode);
    placementInUse = secondRewardedPlacementId;
    RequestFirstAd();
    callBackVideoAdSuccess = nullptr;
    callBackVideoAdFailed = nullptr;
}

void AdManager::RequestFirstAd() {
    if (rewardedAd)
        rewardedAd->Detach();
    // The unit id is chosen anew for each request, so retries and replacements follow the mode
    // read by init.
    rewardedAd = std::make_shared<StandInRewardedAd>(firstTestMode ? firstTestUnitId : firstRewardedUnitId);
    ++loadRequests;
    // The object's events reach the manager only while it is the current one.
    StandInRewardedAd* ad = rewardedAd.get();
    // Captures a raw pointer, since a shared one held in the ad's own handlers would keep the ad
    // alive forever.
    auto current = [this, ad] { return rewardedAd.get() == ad; };
    ad->onAdLoaded = [this, current] {
        if (current())
            HandleAdLoaded();
    };
    ad->onAdFailedToLoad = [this, current](const std::string& m) {
        if (current())
            HandleAdFailedToLoad(m);
    };
    ad->onAdFailedToShow = [this, current](const std::string& m) {
        if (current())
            HandleAdFailedToShow(m);
    };
    ad->onUserEarnedReward = [this, current] {
        if (current())
            HandleUserEarnedReward();
    };
    ad->onAdClosed = [this, current] {
        if (current())
            HandleAdClosed();
    };
    // Loading starts last, so an event raised during the call already finds its handler.
    ad->LoadAd();
}

void AdManager::setCallBackFunction(std::function<void(const std::string&)> _callBackVideoAdFailed,
                                    std::function<void()> _callBackVideoAdClosed) {
    callBackVideoAdFailed = std::move(_callBackVideoAdFailed);
    callBackVideoAdClosed = std::move(_callBackVideoAdClosed);
}

bool AdManager::ShowFirst() {
    if (!rewardedAd || !rewardedAd->IsLoaded())
        return false;
    if (onVideoShown)
        onVideoShown();
    rewardedAd->Show();
    return true;
}

bool AdManager::ShowSecond() {
    StandInVideoService& service = StandInVideoService::Get();
    if (!service.IsReady(placementInUse))
        return false;
    if (onVideoShown)
        onVideoShown();
    // Set before Show, so a result delivered from inside that call still counts.
    rewardPending = true;
    service.Show(placementInUse, [this](StandInVideoService::ShowResult r) {
        HandleSecondResult(r == StandInVideoService::ShowResult::Failed    ? SecondResult::Failed
                           : r == StandInVideoService::ShowResult::Skipped ? SecondResult::Skipped
                                                                           : SecondResult::Finished);
    });
    return true;
}

void AdManager::showVideoAd(std::function<void()> _callBackVideoAdSuccess) {
    callBackVideoAdSuccess = std::move(_callBackVideoAdSuccess);
    bool firstFirst = Random::Range(0, 2) == 1;
    // Short-circuiting makes the fallback: the second source is asked only when the first one
    // tried had nothing ready and returned false.
    bool shown = firstFirst ? (ShowFirst() || ShowSecond()) : (ShowSecond() || ShowFirst());
    if (!shown)
        videoAdFailed(NO_AD_MESSAGE);
}

void AdManager::HandleSecondResult(SecondResult result) {
    switch (result) {
    case SecondResult::Failed:
        rewardPending = false;
        videoAdFailed(PLAY_FAILED_MESSAGE);
        break;
    case SecondResult::Finished:
        // The flag pays one reward per show: a repeated Finished finds it false and is ignored.
        if (rewardPending) {
            rewardPending = false;
            videoAdSuccess();
        }
        break;
    case SecondResult::Skipped:
        // No reward, but the video is gone: report the close so no wait popup stays up.
        rewardPending = false;
        videoAdClosed();
        break;
    }
}

void AdManager::HandleAdLoaded() { loadFailureCount = 0; }

void AdManager::HandleAdFailedToLoad(const std::string& message) {
    Log::Info("AdManager: rewarded ad failed to load: " + message);
    // The count goes up before each retry and the test is inclusive, so failures in a row from
    // zero give MAX_LOAD_RETRIES + 1 retries. A successful load starts the count again.
    if (loadFailureCount <= MAX_LOAD_RETRIES) {
        ++loadFailureCount;
        RequestFirstAd();
    }
}

void AdManager::HandleAdFailedToShow(const std::string& message) {
    // The failure is reported while the failed ad is still the current one; its replacement is
    // requested afterwards.
    videoAdFailed(message);
    RequestFirstAd();
}

void AdManager::HandleUserEarnedReward() {
    Log::Info("onUserEarnedReward");
    videoAdSuccess();
}

void AdManager::HandleAdClosed() {
    // The next ad is requested before the close is reported, so a handler that starts another
    // video meets the new ad. From here on the closed ad is no longer current, so a reward counts
    // only if it arrives before the close.
    RequestFirstAd();
    Log::Info("AdManager: rewarded ad closed");
    videoAdClosed();
}

void AdManager::videoAdFailed(const std::string& text) {
    if (callBackVideoAdFailed)
        callBackVideoAdFailed(text);
}

void AdManager::videoAdSuccess() {
    // A copy: the handler may start another video, which replaces the slot.
    auto success = callBackVideoAdSuccess;
    if (success)
        success();
}

void AdManager::videoAdClosed() {
    if (callBackVideoAdClosed)
        callBackVideoAdClosed();
}

namespace {
// Refers to a static function, so it needs no live manager; ResetInstance accepts an empty slot.
const ResetHook resetHook{ResetPhase::Services, &AdManager::ResetInstance};
} // namespace

} // namespace hero

/*
 * Answers video requests from the outcome settings through one shared instance. A caller
 * initialises it, asks IsReady and then calls Show, which does not repeat the readiness check.
 */
#include "services/StandInVideoService.h"

#include "services/ServiceClock.h"
#include "services/ServiceSettings.h"
#include "services/VideoAdOverlay.h"

namespace hero {

namespace {
StandInOutcome Mode() {
    // The shared key falls back to success, and its result is in turn the fallback for this
    // provider's own key.
    StandInOutcome fallback = ServiceSettings::Outcome(ServiceSettings::AD_OUTCOME, StandInOutcome::Success);
    return ServiceSettings::Outcome(ServiceSettings::AD2_OUTCOME, fallback);
}
} // namespace

StandInVideoService& StandInVideoService::Get() {
    static StandInVideoService service;
    return service;
}

void StandInVideoService::Initialize(const std::string&, bool) { initialized_ = true; }

bool StandInVideoService::IsReady(const std::string& placementId) const {
    return initialized_ && !placementId.empty() && Mode() != StandInOutcome::NoAnswer;
}

void StandInVideoService::Show(const std::string&, std::function<void(ShowResult)> onResult) {
    StandInOutcome mode = Mode();
    // NoAnswer is reported as a failure here, so a caller that did not ask IsReady still gets a
    // result.
    if (mode == StandInOutcome::Failure || mode == StandInOutcome::NoAnswer) {
        ServiceClock::After(0.f, [onResult] {
            if (onResult)
                onResult(ShowResult::Failed);
        });
        return;
    }
    float seconds = ServiceSettings::GetSeconds(ServiceSettings::AD_SECONDS, 3.f);
    // Cancel skips by itself after half a second; -1 turns the automatic skip off.
    VideoAdOverlay::Show("2", seconds, mode == StandInOutcome::Cancel ? 0.5f : -1.f, [onResult](bool watched) {
        if (onResult)
            onResult(watched ? ShowResult::Finished : ShowResult::Skipped);
    });
}

} // namespace hero

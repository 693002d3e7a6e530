#pragma once
#include <functional>
#include <string>

namespace hero {

// The second video provider, desktop stand-in. The setting "ad2-outcome" (else "ad-outcome")
// chooses: success (the video plays to its end), cancel (the player skips it), fail (the video
// fails) or none (never ready).
class StandInVideoService {
public:
    enum class ShowResult { Failed, Skipped, Finished };

    static StandInVideoService& Get();

    void Initialize(const std::string& gameId, bool testMode);
    bool IsInitialized() const { return initialized_; }
    bool IsReady(const std::string& placementId) const;
    // Plays a video of the placement; the result arrives on a later frame.
    void Show(const std::string& placementId, std::function<void(ShowResult)> onResult);

private:
    bool initialized_ = false;
};

} // namespace hero

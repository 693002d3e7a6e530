#pragma once
#include <functional>
#include <string>

#include "platform/engine/Routine.h"
#include "platform/json/Json.h"

namespace hero {

// The one way a screen hands over to the next scene: loaded in the background, replacing the
// current one, with activation held until the load has reached 0.9, so the old scene keeps
// drawing (and its indicator keeps turning) while the new one is built.
class SceneLoader {
public:
    static constexpr float ACTIVATION_PROGRESS = 0.9f;

    // Start it with the owner's StartRoutine; it ends when the new scene is active.
    static Routine LoadMainProcess(std::string _scene);

    // Takes a reward summary from a scene below the hub to the hub's box reward presentation
    // (shown on the hub's first frame). The hub sets it when it registers; unset, a summary is
    // only logged.
    static inline std::function<void(const JsonValue& rewardInfos)> SetHubRewardInfos;
};

} // namespace hero

#pragma once
#include <optional>

#include "platform/json/Json.h"
#include "hub/HubPanel.h"

namespace hero {

class Node;

// Controller of the box reward presentation.
// Its layout is built by Build (in BoxRewardManagerLayout.cpp) under the root the hub
// frame made for it ("BaseBoxReward").
// isOnPopup = the presentation is showing; OnBackKey = SkipEffect(). The first frame presents a
// pending RewardInfos through SetReward.
class BoxRewardManager : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseBoxReward";

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static BoxRewardManager* Build(Node* root);

    Node* Root = nullptr;

    bool isOnPopup() const override;

    void SetReward(const JsonValue& N);
    void SkipEffect();
    // A reward answer waiting for the next hub start (from the boss battle or the tutorial).
    static inline std::optional<JsonValue> RewardInfos;
    static inline BoxRewardManager* Instance = nullptr;
};

} // namespace hero

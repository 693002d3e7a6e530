#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "hub/HubPanel.h"
#include "platform/engine/SceneInstance.h"
#include "platform/json/Json.h"

namespace hero {

class Button;
class Image;
class Node;
class UIProductMoveEffect;

// The box reward presentation, used by every box opening of the game (box slots, the mailbox) and
// for a reward brought from another scene (the boss battle, the tutorial) through RewardInfos.
// Hidden -> the box opens (1 s) -> one particle per reward flies to its board place -> all places
// filled -> the exit button -> hidden. A press, or the back key, skips to all places filled.
// Its layout is built by Build (BoxRewardManagerLayout.cpp) under "BaseBoxReward".
class BoxRewardManager : public HubPanel, public SceneInstance<BoxRewardManager> {
public:
    // Space between two places shown side by side on the board.
    static constexpr float PLACE_GAP = 12.f;
    static constexpr const char* ROOT_NAME = "BaseBoxReward";
    // Reward kinds on the board, in the order they are shown.
    static constexpr int REWARD_KIND_GOLD = 0;
    static constexpr int REWARD_KIND_CASH = 1;
    static constexpr int REWARD_KIND_ITEM = 2;
    static constexpr int REWARD_KIND_EQUIP = 3;
    static constexpr float SHOW_REWARD_DELAY = 1.f;

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static BoxRewardManager* Build(Node* root);

    Node* Root = nullptr;
    Node* PopupBase = nullptr;
    Node* RewardBase = nullptr;
    Node* BoxAnimation = nullptr;
    Image* BoxBeforeImg = nullptr;
    Image* BoxAfterImg = nullptr;
    Node* EffectRootPos = nullptr;
    Button* BtnExit = nullptr;
    // The board's places (hidden ones included) and the flying effects.
    std::vector<Node*> Slots;
    std::vector<UIProductMoveEffect*> Effects;

    int RewardBoxType = 1;
    int64_t RewardGold = -1;
    int64_t RewardCash = -1;
    int RewardItem = -1;
    int RewardEquip = -1;
    std::vector<int> RewardTypes;
    std::vector<int> EffectPos;
    int _slot_active_count = 0;

    // A reward answer waiting for the next hub start (from the boss battle or the tutorial).
    static inline std::optional<JsonValue> RewardInfos;

    void OnHubCreate() override;
    bool isOnPopup() const override { return isOnReward(); }
    bool OnBackKey() override;

    // Presents the reward fields of an answer ("rewardGold", "rewardCash", "rewardItemID",
    // "rewardEquipID", "boxType"; 0 or less is none).
    void SetReward(const JsonValue& N);
    void ShowReward();
    void SkipEffect();
    bool isOnReward() const;
    // The exit button: hides the presentation; in the tutorial the quest popup comes next.
    void OnBoxRewardClose();

protected:
    void Awake() override;
    void Update(float dt) override;
    void OnDestroy() override;

private:
    // Gathers the board places and effects under PopupBase; Build calls it once the layout stands.
    void Collect();
    void SetSlot(int _index);
    std::vector<bool> filled_;
};

} // namespace hero

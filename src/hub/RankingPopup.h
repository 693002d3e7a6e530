#pragma once
#include <optional>
#include <string>
#include <vector>

#include "hub/HubListView.h"
#include "hub/HubPanel.h"
#include "kit/RecycledList.h"
#include "kit/ScreenRequest.h"
#include "platform/json/Json.h"

namespace hero {

class Label;
class Node;
struct Sprite;

// Controller of the ranking popup (BaseRank).
// Its layout is built by Build (in RankingPopupLayout.cpp) under the root the hub
// frame made for it ("BaseRank").
// Hooks: OnHubFrame (while shown) = the recycled rows follow the scroll; OnBackKey = close when open.
class RankingPopup : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseRank";
    static constexpr float ROW_HEIGHT = 120.f;
    static constexpr int ROW_COUNT = 8;
    static constexpr int RANK_STATE_TODAY = 0;
    static constexpr int RANK_STATE_TOTAL = 1;
    static constexpr int RANK_STATE_REWARD = 2;

    static constexpr const char* TEXT_TITLE_TODAY = "일일랭킹";
    static constexpr const char* TEXT_TITLE_TOTAL = "파워랭킹";
    static constexpr const char* TEXT_TITLE_REWARD = "일일랭킹 보상";

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static RankingPopup* Build(Node* root);

    Node* Root = nullptr;
    Label* RankTitle = nullptr;
    HubListView RankList;
    Node* RankListBase = nullptr;
    Node* RankListRoot = nullptr;
    std::vector<Node*> RankNodes;
    Node* RankMyNodeEmpty = nullptr;
    Node* RankMyNodeBase = nullptr;
    Node* RankMyNodeReward = nullptr;
    Node* RankMyPos = nullptr;
    HubListView RankReward;
    Node* RankRewardBase = nullptr;
    Node* RankRewardRoot = nullptr;
    Node* RankRewardNode = nullptr;
    std::vector<Node*> TabButtons;

    JsonValue RankListToday;
    JsonValue RankListTotal;
    std::optional<JsonValue> RankInfoToday;
    std::optional<JsonValue> RankInfoTotal;
    JsonValue RankListCurrent;
    std::optional<JsonValue> RankinfoCurrent;
    int RankCurrentState = RANK_STATE_TODAY;
    int RankCurrentScrollIdx = 0;
    RecycledList Rows;

    // Sprites of ranks 1 to 5 ("UI/Rank/rank_" + rank).
    static std::vector<const Sprite*>& RankIcons();

    void OnHubCreate() override;
    void OnHubFrame(float dt) override;
    bool OnBackKey() override;
    bool isOnPopup() const override;

    void SetOnRankUI();
    void SetRankUIInfo();
    void SetRankNodeInfo(Node* _base, const JsonValue& _node);
    void SetRankState(int _id);
    void SetRankListScrollNodes();
    void SetOffRankUI();
    // Applies the answer of the ranking request (its two lists and the player's two records).
    void SetRankAnswer(const JsonValue& answer);
    // The reward row's rank text: "3등" or "4 ~ 10등".
    static std::string RewardRankText(int rankMin, int rankMax);

private:
    // Shows the list view or the reward table as the current state says.
    void ShowStateView();
    void BuildRewardTable();
    // A row of the reward table (the template and its copies are built alike).
    static Node* CreateRewardRow(Node* parent, const std::string& name);
    ScreenRequest request_{this};
};

} // namespace hero

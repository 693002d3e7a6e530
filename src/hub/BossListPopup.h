#pragma once
#include <vector>

#include "hub/HubListView.h"
#include "hub/HubPanel.h"
#include "kit/RecycledList.h"
#include "kit/ScreenRequest.h"

namespace hero {

class Node;

// Controller of the boss list popup (BaseBoss).
// Its layout is built by Build (in BossListPopupLayout.cpp) under the root the hub
// frame made for it ("BaseBoss").
// Hooks: OnHubFrame (while shown) = the recycled rows follow the scroll; OnBackKey = close when open.
class BossListPopup : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseBoss";
    static constexpr const char* BOSS_SCENE = "BossScene";
    static constexpr float ROW_HEIGHT = 241.f;
    static constexpr float LIST_TOP = 10.f;
    static constexpr float LIST_FOOT = 174.f;
    static constexpr float VIEW_HEIGHT = 495.f;
    static constexpr int ROW_COUNT = 4;

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static BossListPopup* Build(Node* root);

    Node* Root = nullptr;
    HubListView BossList;
    Node* BossListRoot = nullptr;
    std::vector<Node*> BossNodes;
    Node* BossEndNode = nullptr;
    int BossCurrentScrollIdx = 0;
    RecycledList Rows;

    void OnHubCreate() override;
    void OnHubFrame(float dt) override;
    bool OnBackKey() override;
    bool isOnPopup() const override;

    void SetOnBossUI();
    void SetBossUIInfo();
    void SetBossListScrollNodes();
    void SetOffBossUI();
    // Any row's start button: always the current boss, the last of the ladder.
    void OnBossStart();

private:
    ScreenRequest request_{this};
};

} // namespace hero

#pragma once
#include "hub/HubPanel.h"

namespace hero {

class Node;

// Controller of the ranking popup (BaseRank).
// Its layout is built by Build (in RankingPopupLayout.cpp) under the root the hub
// frame made for it ("BaseRank").
// Hooks: OnHubFrame (while shown) = SetRankListScrollNodes(); OnBackKey = close when open.
class RankingPopup : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseRank";

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static RankingPopup* Build(Node* root);

    Node* Root = nullptr;

    void SetOnRankUI();
    void SetRankUIInfo();
    void SetRankState(int _id);
    void SetRankListScrollNodes();
};

} // namespace hero

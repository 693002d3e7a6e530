#pragma once
#include "hub/HubPanel.h"

namespace hero {

class Node;

// Controller of the boss list popup (BaseBoss).
// Its layout is built by Build (in BossListPopupLayout.cpp) under the root the hub
// frame made for it ("BaseBoss").
// Hooks: OnHubFrame (while shown) = SetBossListScrollNodes(); OnBackKey = close when open.
class BossListPopup : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseBoss";

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static BossListPopup* Build(Node* root);

    Node* Root = nullptr;

    void SetOnBossUI();
    void SetBossUIInfo();
    void SetBossListScrollNodes();
};

} // namespace hero

#pragma once
#include "hub/HubPanel.h"

namespace hero {

class Node;

// Controller of the mailbox tab (BaseGift).
// Its layout is built by Build (in GiftPanelLayout.cpp) under the root the hub
// frame made for it ("BaseGift").
// The frame sends RequestMailList when the tab opens and calls SetGiftUIInfo() on success.
// Hooks: OnHubFrame (while shown) = SetGiftListScrollNodes().
class GiftPanel : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseGift";

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static GiftPanel* Build(Node* root);

    Node* Root = nullptr;

    void SetGiftUIInfo();
    void SetGiftListScrollNodes();
    void GetMailGift(int _idx);
};

} // namespace hero

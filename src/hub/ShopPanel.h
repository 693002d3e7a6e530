#pragma once
#include "hub/HubPanel.h"

namespace hero {

class Node;

// Controller of the shop tab with its four pages (BaseShop).
// Its layout is built by Build (in ShopPanelLayout.cpp) under the root the hub
// frame made for it ("BaseShop").
// Hooks: first frame = SetShopBase(ShopEquipBase); OnHubFrame (every frame, shown or not) = the
// current page's countdowns (ShopEquipUpdate / ShopBuffUpdate / free gift labels); OnTabShown = redraw
// the selected offer (equipment page) or the upgrade list (upgrade page).
class ShopPanel : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseShop";

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static ShopPanel* Build(Node* root);

    Node* Root = nullptr;

    void SetShopBase(Node* _base);
    void SetShopEquipList();
    void SetShop();
    void SetShopInfo(int _id);
    void ShopEquipUpdate();
    void ShopBuffUpdate();
    void SetShopUpgradeInfo();
    void SetShopBuffSlot(int _id);
    // The four pages under BaseShop and the page now selected (it stays selected while the tab is hidden).
    Node* ShopEquipBase = nullptr;
    Node* ShopBuffBase = nullptr;
    Node* ShopUpgradeBase = nullptr;
    Node* ShopCashBase = nullptr;
    Node* ShopCurrentBase = nullptr;
};

} // namespace hero

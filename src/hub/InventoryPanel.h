#pragma once
#include "hub/HubPanel.h"

namespace hero {

class Node;

// Controller of the inventory tab (BaseCharacter).
// Its layout is built by Build (in InventoryPanelLayout.cpp) under the root the hub
// frame made for it ("BaseCharacter").
// Hooks: OnTabShown = remember InventoryCurrentType, set it to -1, SetInventoryType(remembered),
// SetInventoryCharacterState(), SetInventoryBtnState(); OnBackKey = close the first open of the upgrade
// popup, its result view (BaseResult), the dismantling popup, the dismantling result popup; true if one
// was closed. After equipping: hub->RedrawCurrentTab() and hub->DressMainCharacters().
class InventoryPanel : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseCharacter";

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static InventoryPanel* Build(Node* root);

    Node* Root = nullptr;

    void SetInventoryType(int _type);
    void SetInventoryScroll();
    void SetInventoryScrollNodes();
    void SetInventoryBtnState();
    void SetInventoryCharacterState();
    void RequestEquip();
    void OpenSellPopup();
    void RequestSell();
    // The page type shown (6 = head items, which the hint markers ask about).
    int InventoryCurrentType = 0;
};

} // namespace hero

#pragma once
#include "hub/HubPanel.h"

namespace hero {

class Node;

// Controller of the box slots (BoxArea), the bonus slots (BuffArea) and the box popup on the main panel.
// Its layout is built by Build (in BoxSlotPanelLayout.cpp) under the root the hub
// frame made for it ("BaseMain").
// Hooks: OnHubCreate = creation steps 1-3 (slot nodes under BoxArea / BuffArea sorted by ID, the box
// popup); OnTabShown (main tab) = SetBoxList() if BoxArea is shown, else SetBuffList() if BuffArea is;
// OnHubFrame (main panel shown) = SetBoxListUpdate() or SetBuffListUpdate(); OnBackKey = close the
// box popup if open; isOnPopup = the box popup is open. Put a GuideMainBox marker per box slot and a
// GuideMainBuff marker per bonus slot (fire slot fourth) into GuideManager::Instance.
class BoxSlotPanel : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseMain";

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static BoxSlotPanel* Build(Node* root);

    Node* Root = nullptr;

    void SetBoxList();
    void SetBoxListUpdate();
    void SetBoxPopup(int _slot);
    void SetBoxPopupUpdate();
    void SetBuffList();
    void SetBuffListUpdate();
    bool isOnBoxPopup() const;
    void SetOffBoxPopup();
    Node* BoxArea = nullptr;
    Node* BuffArea = nullptr;
};

} // namespace hero

#pragma once
#include "hub/HubPanel.h"

namespace hero {

class Node;

// Controller of the rating popup.
// Its layout is built by Build (in RatePopupLayout.cpp) under the root the hub
// frame made for it ("BaseRate").
// Opened by the first frame when memberGrade <= 2 and the play count is exactly 6; while it is open
// the back key does nothing (isOnPopup).
class RatePopup : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseRate";

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static RatePopup* Build(Node* root);

    Node* Root = nullptr;

    bool isOnPopup() const override;

    void SetPopup();
    void SetOffPopup();
};

} // namespace hero

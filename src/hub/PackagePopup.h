#pragma once
#include "hub/HubPanel.h"

namespace hero {

class Node;

// Controller of the package popup that the banners open.
// Its layout is built by Build (in PackagePopupLayout.cpp) under the root the hub
// frame made for it ("BasePackage").
// isOnPopup() is the popup's own open test (the back key asks it second, after the message popup).
class PackagePopup : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BasePackage";

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static PackagePopup* Build(Node* root);

    Node* Root = nullptr;

    bool isOnPopup() const override;

    void SetPopup(int _id);
    void OnEscape();
};

} // namespace hero

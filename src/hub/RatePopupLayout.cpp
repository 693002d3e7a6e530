/*
 * Attaches the rating controller to the given root and leaves the panel hidden until SetPopup.
 */
#include "hub/RatePopup.h"

#include "platform/engine/Node.h"

namespace hero {

RatePopup* RatePopup::Build(Node* root) {
    auto* panel = root->AddComponent<RatePopup>();
    panel->Root = root;
    root->SetActive(false);
    return panel;
}

} // namespace hero

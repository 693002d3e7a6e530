/*
 * Attaches the controller to the tab's root and hands it that root.
 */
#include "hub/GiftPanel.h"

#include "platform/engine/Node.h"

namespace hero {

GiftPanel* GiftPanel::Build(Node* root) {
    auto* panel = root->AddComponent<GiftPanel>();
    panel->Root = root;
    return panel;
}

} // namespace hero

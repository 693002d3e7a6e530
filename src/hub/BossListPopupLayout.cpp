/*
 * Attaches the controller to the given node and makes that node its Root.
 */
#include "hub/BossListPopup.h"

#include "platform/engine/Node.h"

namespace hero {

BossListPopup* BossListPopup::Build(Node* root) {
    auto* panel = root->AddComponent<BossListPopup>();
    panel->Root = root;
    return panel;
}

} // namespace hero

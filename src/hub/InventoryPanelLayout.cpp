#include "hub/InventoryPanel.h"

#include "platform/engine/Node.h"

namespace hero {

InventoryPanel* InventoryPanel::Build(Node* root) {
    auto* panel = root->AddComponent<InventoryPanel>();
    panel->Root = root;
    return panel;
}

} // namespace hero

#include "hub/BoxSlotPanel.h"

#include "platform/engine/Node.h"

namespace hero {

// The frame makes BoxArea and BuffArea under BaseMain; the slots go inside them.
BoxSlotPanel* BoxSlotPanel::Build(Node* root) {
    auto* panel = root->AddComponent<BoxSlotPanel>();
    panel->Root = root;
    panel->BoxArea = root->Find("BoxArea");
    panel->BuffArea = root->Find("BuffArea");
    return panel;
}

} // namespace hero

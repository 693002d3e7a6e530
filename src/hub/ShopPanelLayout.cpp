#include "hub/ShopPanel.h"

#include "platform/engine/Node.h"

namespace hero {

ShopPanel* ShopPanel::Build(Node* root) {
    auto* panel = root->AddComponent<ShopPanel>();
    panel->Root = root;
    return panel;
}

} // namespace hero

#include "hub/PackagePopup.h"

#include "platform/engine/Node.h"

namespace hero {

PackagePopup* PackagePopup::Build(Node* root) {
    auto* panel = root->AddComponent<PackagePopup>();
    panel->Root = root;
    root->SetActive(false);
    return panel;
}

} // namespace hero

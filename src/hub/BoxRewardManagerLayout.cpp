#include "hub/BoxRewardManager.h"

#include "platform/engine/Node.h"

namespace hero {

BoxRewardManager* BoxRewardManager::Build(Node* root) {
    auto* panel = root->AddComponent<BoxRewardManager>();
    panel->Root = root;
    root->SetActive(false);
    return panel;
}

} // namespace hero

#include "hub/TrainingPanel.h"

#include "platform/engine/Node.h"

namespace hero {

TrainingPanel* TrainingPanel::Build(Node* root) {
    auto* panel = root->AddComponent<TrainingPanel>();
    panel->Root = root;
    return panel;
}

} // namespace hero

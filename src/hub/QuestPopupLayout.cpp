/*
 * Attaches the quest controller to the given root and hands it back.
 */
#include "hub/QuestPopup.h"

#include "platform/engine/Node.h"

namespace hero {

QuestPopup* QuestPopup::Build(Node* root) {
    auto* panel = root->AddComponent<QuestPopup>();
    panel->Root = root;
    return panel;
}

} // namespace hero

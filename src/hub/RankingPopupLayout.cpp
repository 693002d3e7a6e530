/*
 * Attaches the ranking controller to the given root and hands it back.
 */
#include "hub/RankingPopup.h"

#include "platform/engine/Node.h"

namespace hero {

RankingPopup* RankingPopup::Build(Node* root) {
    auto* panel = root->AddComponent<RankingPopup>();
    panel->Root = root;
    return panel;
}

} // namespace hero

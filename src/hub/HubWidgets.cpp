/*
 * Gives hub panels their button click, and a label lookup that passes a null base or a missing
 * node through as null.
 */
#include "hub/HubWidgets.h"

#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "services/SoundManager.h"

namespace hero::hubwidgets {

void PlayButtonSound() {
    SoundManager& s = SoundManager::Ensure();
    s.PlayEffects(s.EFFECT_BUTTON);
}

Label* LabelAt(Node* base, const char* path) {
    Node* n = base ? base->Find(path) : nullptr;
    return n ? n->GetComponent<Label>() : nullptr;
}

} // namespace hero::hubwidgets

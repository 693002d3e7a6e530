#pragma once
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"

namespace hero::battelscene {

// Node lookups the battle scene's source files share; a missing node is passed over.

inline Label* LabelAt(Node* n, const char* path) {
    Node* child = n ? n->Find(path) : nullptr;
    return child ? child->GetComponent<Label>() : nullptr;
}

inline void SetActive(Node* n, bool on) {
    if (n)
        n->SetActive(on);
}

// Switched off and on so its clip plays from the start.
inline void Restart(Node* n) {
    if (!n)
        return;
    n->SetActive(false);
    n->SetActive(true);
}

} // namespace hero::battelscene

/*
 * Finds a label by path, accepting a null base so callers check only the result.
 */
#include "hub/HubWidgets.h"

#include "platform/engine/Label.h"
#include "platform/engine/Node.h"

namespace hero::hubwidgets {

Label* LabelAt(Node* base, const char* path) {
    Node* n = base ? base->Find(path) : nullptr;
    return n ? n->GetComponent<Label>() : nullptr;
}

} // namespace hero::hubwidgets

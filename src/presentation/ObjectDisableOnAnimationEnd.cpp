/*
 * Hides the node when any clip of its Animator ends, using the Animator's end callback, which
 * Start fills only if it is still empty.
 */
#include "presentation/ObjectDisableOnAnimationEnd.h"

#include "platform/engine/Animator.h"
#include "platform/engine/Node.h"

namespace hero {

void ObjectDisableOnAnimationEnd::SetDisable() {
    if (isActive)
        node->SetActive(false);
}

void ObjectDisableOnAnimationEnd::Start() {
    if (auto* ani = node->GetComponent<Animator>())
        if (!ani->onClipEnd)
            ani->onClipEnd = [this](const std::string&) { SetDisable(); };
}

} // namespace hero

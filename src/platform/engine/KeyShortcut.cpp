/*
 * Turns a key press into a click on a button: Update polls the key, and Reachable asks the engine
 * what lies at the button's centre before Click is called.
 */
#include "platform/engine/KeyShortcut.h"

#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"

namespace hero {

KeyShortcut* KeyShortcut::Attach(Button* button, KeyCode key) {
    if (!button || !button->node)
        return nullptr;
    auto* shortcut = button->node->AddComponent<KeyShortcut>();
    shortcut->button = button;
    shortcut->key = key;
    return shortcut;
}

bool KeyShortcut::Reachable(const Button* button) {
    if (!button || !button->node || !button->interactable || !button->isActiveAndEnabled())
        return false;
    Node* hit = Engine::Get().Raycast(button->node->GetScreenRect().Center());
    // The hit may be a descendant of the button's node, such as its caption, so the walk climbs
    // the parents; no hit at all ends in false.
    for (Node* n = hit; n; n = n->parent())
        if (n == button->node)
            return true;
    return false;
}

void KeyShortcut::Update(float) {
    if (!Input::GetKeyDown(key) || Engine::Get().focusedInput())
        return;
    if (Reachable(button))
        button->Click();
}

} // namespace hero

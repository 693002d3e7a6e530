#pragma once
#include "platform/engine/Behaviour.h"
#include "platform/engine/Input.h"

namespace hero {

class Button;

// A key that presses a button, for desktop players: on the frame the key goes down it clicks
// `button` only if a tap at the button's centre would reach it (nothing covers it, it is shown
// and interactable), and never while an input field takes the typing.
class KeyShortcut : public Behaviour {
public:
    KeyCode key = KeyCode::Return;
    Button* button = nullptr;

    // Adds a shortcut for `button` on its own node.
    static KeyShortcut* Attach(Button* button, KeyCode key);
    // Whether a tap at the centre of `button` would land on it.
    static bool Reachable(const Button* button);

protected:
    void Update(float dt) override;
};

} // namespace hero

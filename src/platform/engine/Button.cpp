/*
 * Turns pointer events into callbacks. pressed_ pairs onUp with an accepted press, so a button
 * made non-interactable while held still reports its release.
 */
#include "platform/engine/Button.h"

namespace hero {

void Button::Click() {
    if (interactable && isActiveAndEnabled() && onClick)
        onClick();
}

void Button::OnPointerDown(const PointerEvent&) {
    if (!interactable)
        return;
    pressed_ = true;
    if (onDown)
        onDown();
}

void Button::OnPointerUp(const PointerEvent&) {
    if (!pressed_)
        return;
    pressed_ = false;
    if (onUp)
        onUp();
}

void Button::OnPointerClick(const PointerEvent&) { Click(); }

} // namespace hero

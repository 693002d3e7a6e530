/*
 * Stores the on/off state and keeps the graphic's visibility in step; clicks go through SetIsOn,
 * which notifies only on a real change, after the graphic is updated.
 */
#include "platform/engine/Toggle.h"

#include "platform/engine/Node.h"

namespace hero {

void Toggle::SetIsOn(bool value) {
    if (isOn_ == value)
        return;
    isOn_ = value;
    Refresh();
    if (onValueChanged)
        onValueChanged(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn_ = value;
    Refresh();
}

void Toggle::Refresh() {
    if (graphic)
        graphic->SetActive(isOn_);
}

void Toggle::OnPointerClick(const PointerEvent&) {
    if (interactable)
        SetIsOn(!isOn_);
}

} // namespace hero

#pragma once
#include <functional>

#include "platform/engine/Behaviour.h"
#include "platform/engine/PointerHandler.h"

namespace hero {

class Node;

// An on/off switch; a click flips it. `graphic` (optional) is shown only while on.
class Toggle : public Behaviour, public PointerHandler {
public:
    std::function<void(bool)> onValueChanged;
    bool interactable = true;
    Node* graphic = nullptr;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);

    void OnPointerClick(const PointerEvent&) override;

private:
    void Refresh();
    bool isOn_ = false;
};

} // namespace hero

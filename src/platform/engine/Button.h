#pragma once
#include <functional>

#include "platform/engine/Behaviour.h"
#include "platform/engine/PointerHandler.h"

namespace hero {

// A clickable area (its node needs a raycast target, usually an Image).
class Button : public Behaviour, public PointerHandler {
public:
    std::function<void()> onClick;
    std::function<void()> onDown; // pressed
    std::function<void()> onUp;   // released, over it or not
    bool interactable = true;

    bool isPressed() const { return pressed_; }
    // Calls onClick as a tap would (when interactable and active).
    void Click();

    void OnPointerDown(const PointerEvent&) override;
    void OnPointerUp(const PointerEvent&) override;
    void OnPointerClick(const PointerEvent&) override;

private:
    bool pressed_ = false;
};

} // namespace hero

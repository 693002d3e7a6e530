#pragma once
#include "platform/engine/Vector2.h"

namespace hero {

struct PointerEvent {
    Vector2 position;      // screen space, y-down
    Vector2 pressPosition; // where the press began
    Vector2 delta;         // movement since the last event, screen space
};

// Mixed into components that react to the primary pointer. The engine routes a press to the
// nearest handler at or above the topmost raycast target; a click fires on release over the same
// handler unless a drag began on another handler in between.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnPointerClick(const PointerEvent&) {}
    // Drag handlers receive moves once the pointer moved beyond DRAG_THRESHOLD.
    virtual bool WantsDrag() const { return false; }
    virtual void OnBeginDrag(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnEndDrag(const PointerEvent&) {}
    // Wheel handlers receive the wheel turned over them (the nearest one at or above the hit),
    // in notches as Input::mouseScrollDelta gives them.
    virtual bool WantsScroll() const { return false; }
    virtual void OnScroll(const PointerEvent&, Vector2 notches) {}

    static constexpr float DRAG_THRESHOLD = 10.f;
};

} // namespace hero

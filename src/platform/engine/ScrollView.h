#pragma once
#include <functional>

#include "platform/engine/Behaviour.h"
#include "platform/engine/PointerHandler.h"
#include "platform/engine/Vector2.h"

namespace hero {

class Node;

// Drags `content` inside `viewport` (the scroll view's own node when null). Normalised position:
// x 0 = left edge shown, 1 = right; y 0 = bottom shown, 1 = top. Content smaller than the viewport
// stays put. Keep content's pivot at the top-left (0,1) with anchors at the top-left for vertical
// lists (what SetNormalizedPosition assumes).
class ScrollView : public Behaviour, public PointerHandler {
public:
    Node* content = nullptr;
    Node* viewport = nullptr;
    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f; // velocity left after one second
    // Content units one wheel notch moves (a row of the hub's longer lists).
    float wheelStep = 120.f;
    std::function<void(Vector2)> onValueChanged;

    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float y);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float x);
    bool isDragging() const { return dragging_; }
    void StopMovement() { velocity_ = {}; }

    bool WantsDrag() const override { return true; }
    void OnBeginDrag(const PointerEvent&) override;
    void OnDrag(const PointerEvent&) override;
    void OnEndDrag(const PointerEvent&) override;
    bool WantsScroll() const override { return true; }
    // Moves the content as a drag of `wheelStep` per notch would, with the same clamping; a
    // list that only scrolls sideways takes the vertical wheel too.
    void OnScroll(const PointerEvent&, Vector2 notches) override;

protected:
    void LateUpdate(float dt) override;

private:
    Node* View() const;
    // Scrollable extent (content size minus viewport size, >= 0) on each axis.
    Vector2 Range() const;
    void Clamp();
    bool dragging_ = false;
    Vector2 velocity_{};
};

} // namespace hero

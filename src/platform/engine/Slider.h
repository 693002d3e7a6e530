#pragma once
#include <functional>

#include "platform/engine/Behaviour.h"
#include "platform/engine/PointerHandler.h"

namespace hero {

class Node;

// A value between minValue and maxValue, set by pressing or dragging along the node's rect.
// `fillRect` (optional) gets its anchorMax.x (or .y) set to the normalised value.
class Slider : public Behaviour, public PointerHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    std::function<void(float)> onValueChanged;
    float minValue = 0.f;
    float maxValue = 1.f;
    bool wholeNumbers = false;
    bool interactable = true;
    Direction direction = Direction::LeftToRight;
    Node* fillRect = nullptr;

    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(const PointerEvent&) override;
    bool WantsDrag() const override { return true; }
    void OnDrag(const PointerEvent&) override;

private:
    void Apply(float v, bool notify);
    void SetFromScreen(Vector2 screenPos);
    float value_ = 0.f;
};

} // namespace hero

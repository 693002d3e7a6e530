/*
 * Value changes all go through Apply, which limits the value, stores it, moves the fill's anchors
 * and then notifies. Pointer input takes a longer path to it: SetFromScreen turns the screen
 * position into a point in the node's own space, then into a fraction along the direction, and
 * passes that to SetNormalizedValue.
 */
#include "platform/engine/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/engine/Node.h"

namespace hero {

void Slider::SetValue(float v) { Apply(v, true); }
void Slider::SetValueWithoutNotify(float v) { Apply(v, false); }

float Slider::normalizedValue() const {
    if (maxValue == minValue)
        return 0.f;
    return (value_ - minValue) / (maxValue - minValue);
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

void Slider::Apply(float v, bool notify) {
    // The limits may be reversed: with minValue 10 and maxValue 0, a value of 8 is still valid and
    // normalises to 0.2.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // Only NaN differs from itself; it would pass through clamp and reach the anchors.
    if (!(v == v))
        v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers)
        v = std::round(v);
    bool changed = v != value_;
    // Stored before the fill and the callback, since normalizedValue and listeners read it.
    value_ = v;
    if (fillRect) {
        float t = std::clamp(normalizedValue(), 0.f, 1.f);
        switch (direction) {
        case Direction::LeftToRight: fillRect->anchorMin.x = 0.f; fillRect->anchorMax.x = t; break;
        case Direction::RightToLeft: fillRect->anchorMin.x = 1.f - t; fillRect->anchorMax.x = 1.f; break;
        case Direction::BottomToTop: fillRect->anchorMin.y = 0.f; fillRect->anchorMax.y = t; break;
        case Direction::TopToBottom: fillRect->anchorMin.y = 1.f - t; fillRect->anchorMax.y = 1.f; break;
        }
    }
    if (changed && notify && onValueChanged)
        onValueChanged(value_);
}

void Slider::SetFromScreen(Vector2 screenPos) {
    if (!interactable || !node)
        return;
    Affine2 inv;
    // A matrix without an inverse, such as one with zero scale, gives no local point, so the value
    // stays.
    if (!node->GetWorldMatrix().Inverse(inv))
        return;
    Vector2 local = inv.Apply(Camera::ui()->ScreenToWorldPoint(screenPos));
    Rect r = node->GetLocalRect();
    float t = 0.f;
    switch (direction) {
    // The rect's origin is subtracted because it needn't be zero: x -100, width 200 and a local x
    // of 50 give 0.75.
    case Direction::LeftToRight: t = r.width > 0 ? (local.x - r.x) / r.width : 0.f; break;
    case Direction::RightToLeft: t = r.width > 0 ? 1.f - (local.x - r.x) / r.width : 0.f; break;
    case Direction::BottomToTop: t = r.height > 0 ? (local.y - r.y) / r.height : 0.f; break;
    case Direction::TopToBottom: t = r.height > 0 ? 1.f - (local.y - r.y) / r.height : 0.f; break;
    }
    SetNormalizedValue(std::clamp(t, 0.f, 1.f));
}

void Slider::OnPointerDown(const PointerEvent& e) { SetFromScreen(e.position); }
void Slider::OnDrag(const PointerEvent& e) { SetFromScreen(e.position); }

} // namespace hero

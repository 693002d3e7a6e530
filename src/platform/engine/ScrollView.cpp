#include "platform/engine/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Node.h"
#include "platform/engine/Time.h"

namespace hero {

Node* ScrollView::View() const { return viewport ? viewport : node; }

Vector2 ScrollView::Range() const {
    if (!content)
        return {};
    Vector2 cs = content->GetSize(), vs = View()->GetSize();
    // Content 1000 high at scale 1.5 in a viewport 600 high can scroll 900.
    return {std::max(0.f, cs.x * content->localScale.x - vs.x), std::max(0.f, cs.y * content->localScale.y - vs.y)};
}

// Content's anchoredPosition runs x: 0 .. -range.x (left to right), y: 0 .. +range.y (top to bottom).
Vector2 ScrollView::normalizedPosition() const {
    if (!content)
        return {0.f, 1.f};
    Vector2 r = Range();
    float x = r.x > 0 ? std::clamp(-content->anchoredPosition.x / r.x, 0.f, 1.f) : 0.f;
    // With a range of 400, a y of 100 gives 1 - 0.25 = 0.75. An axis without range reports left or
    // top, which also avoids dividing by zero.
    float y = r.y > 0 ? std::clamp(1.f - content->anchoredPosition.y / r.y, 0.f, 1.f) : 1.f;
    return {x, y};
}

void ScrollView::SetNormalizedPosition(Vector2 p) {
    if (!content)
        return;
    Vector2 r = Range();
    content->anchoredPosition.x = -std::clamp(p.x, 0.f, 1.f) * r.x;
    content->anchoredPosition.y = (1.f - std::clamp(p.y, 0.f, 1.f)) * r.y;
    // Leftover inertia would carry the content away from the position just set.
    velocity_ = {};
    if (onValueChanged)
        onValueChanged(normalizedPosition());
}

void ScrollView::SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({normalizedPosition().x, y}); }
void ScrollView::SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, normalizedPosition().y}); }

void ScrollView::Clamp() {
    if (!content)
        return;
    Vector2 r = Range();
    // Range is never negative, so the lower bound can't exceed the upper one, as std::clamp
    // requires.
    content->anchoredPosition.x = std::clamp(content->anchoredPosition.x, -r.x, 0.f);
    content->anchoredPosition.y = std::clamp(content->anchoredPosition.y, 0.f, r.y);
}

void ScrollView::OnBeginDrag(const PointerEvent&) {
    dragging_ = true;
    velocity_ = {};
}

void ScrollView::OnDrag(const PointerEvent& e) {
    if (!content)
        return;
    // Screen deltas are y-down; content moves with the finger.
    Vector2 move{horizontal ? e.delta.x : 0.f, vertical ? -e.delta.y : 0.f};
    Vector2 before = content->anchoredPosition;
    content->anchoredPosition += move;
    Clamp();
    // Measured after Clamp, so pushing against an edge leaves no speed behind. A step of 10 units
    // gives 300 per second.
    Vector2 moved = content->anchoredPosition - before;
    velocity_ = moved * 30.f; // a rough per-second estimate from the last drag step
    if (onValueChanged && !(moved == Vector2{}))
        onValueChanged(normalizedPosition());
}

void ScrollView::OnEndDrag(const PointerEvent&) { dragging_ = false; }

void ScrollView::OnScroll(const PointerEvent&, Vector2 notches) {
    if (!content || dragging_)
        return;
    float sideways = notches.x;
    if (horizontal && !vertical && sideways == 0.f)
        sideways = -notches.y; // wheel down reads as "further along"
    // Wheel up shows what lies above: content moves down, as a finger dragging down moves it.
    Vector2 move{horizontal ? -sideways * wheelStep : 0.f, vertical ? -notches.y * wheelStep : 0.f};
    Vector2 before = content->anchoredPosition;
    content->anchoredPosition += move;
    Clamp();
    // The wheel places the content; no glide afterwards.
    velocity_ = {};
    if (onValueChanged && !(content->anchoredPosition == before))
        onValueChanged(normalizedPosition());
}

void ScrollView::LateUpdate(float dt) {
    if (!content || dragging_ || !inertia)
        return;
    if (std::fabs(velocity_.x) < 1.f && std::fabs(velocity_.y) < 1.f) {
        velocity_ = {};
        return;
    }
    float udt = Time::unscaledDeltaTime; // scrolling keeps going in slow motion or pause
    Vector2 before = content->anchoredPosition;
    content->anchoredPosition += velocity_ * udt;
    Clamp();
    // The exponent makes slowing independent of frame rate: two steps of 0.5 s multiply to the
    // same 0.135 as one step of 1 s.
    velocity_ *= std::pow(decelerationRate, udt);
    if (onValueChanged && !(content->anchoredPosition == before))
        onValueChanged(normalizedPosition());
}

} // namespace hero

/*
 * Describes an axis-aligned box by one corner and a size; Contains counts points on all four edges
 * as inside, so two boxes that share an edge both contain its points.
 */
#pragma once
#include "platform/engine/Vector2.h"

namespace hero {

// Axis-aligned rectangle: x,y is the minimum corner.
struct Rect {
    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;

    constexpr Vector2 Min() const { return {x, y}; }
    constexpr Vector2 Max() const { return {x + width, y + height}; }
    constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

} // namespace hero

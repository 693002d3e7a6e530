/*
 * A small value type for 2D arithmetic: the binary operators and helpers return new vectors, and
 * only the compound assignments change the object they are called on.
 */
#pragma once
#include <cmath>

namespace hero {

// A 2D point or vector in logical units (the design canvas is 720x1280).
struct Vector2 {
    float x = 0.f;
    float y = 0.f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Compares both floats exactly, without a tolerance, so results that differ by rounding count
    // as different.
    constexpr bool operator==(const Vector2&) const = default;

    // Component-wise product.
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // The factor isn't limited: between x 0 and x 10, a t of 1.5 gives 15.
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
    float Length() const { return std::sqrt(x * x + y * y); }
    Vector2 Normalized() const {
        float len = Length();
        // (3, 4) becomes (0.6, 0.8). A length of 1e-6 or less gives the zero vector instead of a
        // division by almost nothing.
        return len > 1e-6f ? Vector2{x / len, y / len} : Vector2{};
    }

    static constexpr Vector2 Zero() { return {0.f, 0.f}; }
    static constexpr Vector2 One() { return {1.f, 1.f}; }
    static constexpr Vector2 Up() { return {0.f, 1.f}; }
};

} // namespace hero

#pragma once
#include "platform/engine/Vector2.h"

namespace hero {

// 2D affine transform: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine2 {
    float a = 1.f, b = 0.f, c = 0.f, d = 1.f, tx = 0.f, ty = 0.f;

    static Affine2 Identity() { return {}; }
    static Affine2 Translation(Vector2 t) { return {1.f, 0.f, 0.f, 1.f, t.x, t.y}; }
    // Translate, then rotate (degrees, counter-clockwise) and scale about the local origin.
    static Affine2 TRS(Vector2 t, float degrees, Vector2 s);

    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this * o: applies o first.
    Affine2 operator*(const Affine2& o) const;
    // False when the transform is singular (a zero scale); out is left unchanged then.
    bool Inverse(Affine2& out) const;
};

} // namespace hero

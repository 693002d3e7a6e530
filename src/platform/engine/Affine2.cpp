/*
 * Builds, combines and inverts 2D transforms held as two column vectors plus an offset.
 */
#include "platform/engine/Affine2.h"

#include <cmath>

namespace hero {

Affine2 Affine2::TRS(Vector2 t, float degrees, Vector2 s) {
    float cs = 1.f, sn = 0.f;
    if (degrees != 0.f) {
        float rad = degrees * 3.14159265358979f / 180.f;
        cs = std::cos(rad);
        sn = std::sin(rad);
    }
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

Affine2 Affine2::operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

bool Affine2::Inverse(Affine2& out) const {
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f)
        return false;
    float id = 1.f / det;
    // out must not be this same object, because its fields are written while the originals are
    // still being read. The offset comes last, as it needs the inverted columns.
    out.a = d * id;
    out.b = -b * id;
    out.c = -c * id;
    out.d = a * id;
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

} // namespace hero

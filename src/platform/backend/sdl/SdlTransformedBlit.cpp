#include "platform/backend/sdl/SdlTransformedBlit.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace hero {
namespace {

// The x range [lo, hi) of pixels whose source coordinate a + b*x lies in [from, to).
void Narrow(double a, double b, double from, double to, double& lo, double& hi) {
    if (std::abs(b) < 1e-12) {
        if (a < from || a >= to) hi = lo - 1.0;
        return;
    }
    double x0 = (from - a) / b, x1 = (to - a) / b;
    if (x0 > x1) std::swap(x0, x1);
    lo = std::max(lo, x0);
    hi = std::min(hi, x1);
}

// x / 255 for each of two 16-bit lanes (bits 0-15 and 16-31) holding 0..65025: exact.
inline Uint32 Div255x2(Uint32 x) { return ((x + ((x >> 8) & 0x00FF00FFu) + 0x00010001u) >> 8) & 0x00FF00FFu; }

// Rows of the target with the source's visible part premultiplied and tinted beforehand:
// `pixels` holds it (alpha in the top byte, colour channels already weighted by alpha), `pitch`
// pixels a row, its corner at the visible part's corner.
template <bool ALPHA>
void DrawRows(const Uint32* pixels, int pitch, SDL_Surface* target, const SDL_Rect& rows, const TransformedBlit& t,
              double det) {
    const double kx = t.areaW / det, ky = t.areaH / det;
    // Source pixel (in area pixels from the area's corner) of target pixel centre (x, y):
    // u = ((x - ox) * eyY - (y - oy) * eyX) * w / det, v = ((y - oy) * exX - (x - ox) * exY) * h / det.
    const double duDx = t.eyY * kx, dvDx = -t.exY * ky;
    const double duDy = -t.eyX * kx, dvDy = t.exX * ky;
    const double lx0 = t.limitX - t.areaX, lx1 = lx0 + t.limitW;
    const double ly0 = t.limitY - t.areaY, ly1 = ly0 + t.limitH;
    const int64_t du = std::llround(duDx * 65536.0), dv = std::llround(dvDx * 65536.0);
    for (int y = rows.y; y < rows.y + rows.h; ++y) {
        const double cy = y + 0.5 - t.originY;
        const double cx = rows.x + 0.5 - t.originX;
        // At x = rows.x + i: u = u0 + i * duDx, v = v0 + i * dvDx.
        const double u0 = cx * duDx + cy * duDy, v0 = cx * dvDx + cy * dvDy;
        double lo = 0.0, hi = rows.w;
        Narrow(u0, duDx, lx0, lx1, lo, hi);
        Narrow(v0, dvDx, ly0, ly1, lo, hi);
        if (!(hi > lo)) continue;
        // A pixel more each side: the fixed-point test below decides, the same way whatever the clip.
        const int i0 = std::max(0, static_cast<int>(std::floor(lo)) - 1);
        const int i1 = std::min(rows.w, static_cast<int>(std::ceil(hi)) + 1);
        if (i1 <= i0) continue;
        // 16.16 fixed point from the row's first target pixel, in pixels of the visible part, so
        // that a pixel's source never depends on where a clip starts the span.
        const double ax = 0.5 - t.originX;
        const int64_t uRow = std::llround((ax * duDx + cy * duDy - lx0) * 65536.0);
        const int64_t vRow = std::llround((ax * dvDx + cy * dvDy - ly0) * 65536.0);
        int64_t u = uRow + (rows.x + i0) * du, v = vRow + (rows.x + i0) * dv;
        Uint32* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + y * target->pitch) + rows.x;
        for (int i = i0; i < i1; ++i, u += du, v += dv) {
            // Negative coordinates shift to negative values, which the unsigned test refuses.
            const auto sx = static_cast<unsigned>(static_cast<int>(u >> 16));
            const auto sy = static_cast<unsigned>(static_cast<int>(v >> 16));
            if (sx >= static_cast<unsigned>(t.limitW) || sy >= static_cast<unsigned>(t.limitH)) continue;
            const Uint32 p = pixels[sy * static_cast<unsigned>(pitch) + sx];
            const Uint32 a = p >> 24;
            if (a == 0) continue;
            if (a == 255) {
                out[i] = ALPHA ? p : p & 0xFFFFFFu;
                continue;
            }
            // As SDL's blend: the weighted source over what the target keeps, two channels at a time.
            const Uint32 d = out[i], keep = 255u - a;
            const Uint32 rb = Div255x2((d & 0x00FF00FFu) * keep);
            const Uint32 ag = Div255x2(((d >> 8) & 0x00FF00FFu) * keep);
            Uint32 result = p + rb + (ag << 8);
            if constexpr (!ALPHA) result &= 0xFFFFFFu;
            out[i] = result;
        }
    }
}

} // namespace

bool DrawTransformed(SDL_Surface* source, SDL_Surface* target, const SDL_Rect& clip, const TransformedBlit& t) {
    if (!source || !target || source->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
    const Uint32 format = target->format->format;
    const bool alpha = format == SDL_PIXELFORMAT_ARGB8888;
    if (!alpha && format != SDL_PIXELFORMAT_RGB888) return false;
    const double det = static_cast<double>(t.exX) * t.eyY - static_cast<double>(t.exY) * t.eyX;
    if (std::abs(det) < 1e-6 || t.areaW <= 0 || t.areaH <= 0) return false;
    // The visible part must lie in the area, and the area in the source.
    SDL_Rect limit{t.limitX, t.limitY, t.limitW, t.limitH};
    const SDL_Rect area{t.areaX, t.areaY, t.areaW, t.areaH};
    const SDL_Rect whole{0, 0, source->w, source->h};
    SDL_Rect inArea;
    if (!SDL_IntersectRect(&area, &whole, &inArea) || inArea.w != area.w || inArea.h != area.h) return false;
    if (!SDL_IntersectRect(&limit, &area, &limit)) return true; // nothing visible
    TransformedBlit blit = t;
    blit.limitX = limit.x;
    blit.limitY = limit.y;
    blit.limitW = limit.w;
    blit.limitH = limit.h;

    // Rows and columns the picture's corners can reach, inside the clip and the target.
    const float xs[4] = {t.originX, t.originX + t.exX, t.originX + t.eyX, t.originX + t.exX + t.eyX};
    const float ys[4] = {t.originY, t.originY + t.exY, t.originY + t.eyY, t.originY + t.exY + t.eyY};
    const int x0 = static_cast<int>(std::floor(*std::min_element(xs, xs + 4))) - 1;
    const int x1 = static_cast<int>(std::ceil(*std::max_element(xs, xs + 4))) + 1;
    const int y0 = static_cast<int>(std::floor(*std::min_element(ys, ys + 4))) - 1;
    const int y1 = static_cast<int>(std::ceil(*std::max_element(ys, ys + 4))) + 1;
    SDL_Rect rows{x0, y0, x1 - x0, y1 - y0};
    const SDL_Rect all{0, 0, target->w, target->h};
    if (!SDL_IntersectRect(&rows, &clip, &rows) || !SDL_IntersectRect(&rows, &all, &rows)) return true;

    // The visible part tinted and premultiplied once (a sprite's thousands of pixels rather than
    // the screen's million), with SDL's arithmetic: colour * tint / 255, then * alpha / 255.
    thread_local std::vector<Uint32> prepared;
    prepared.resize(static_cast<size_t>(limit.w) * static_cast<size_t>(limit.h));
    if (SDL_MUSTLOCK(source)) SDL_LockSurface(source);
    const unsigned tr = t.tint[0], tg = t.tint[1], tb = t.tint[2], ta = t.tint[3];
    for (int y = 0; y < limit.h; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(source->pixels) +
                                                            (limit.y + y) * source->pitch) + limit.x;
        Uint32* to = prepared.data() + static_cast<size_t>(y) * limit.w;
        for (int x = 0; x < limit.w; ++x) {
            const Uint32 p = row[x];
            const unsigned a = (p >> 24) * ta / 255u;
            const unsigned r = ((p >> 16) & 255u) * tr / 255u * a / 255u;
            const unsigned g = ((p >> 8) & 255u) * tg / 255u * a / 255u;
            const unsigned b = (p & 255u) * tb / 255u * a / 255u;
            to[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    if (SDL_MUSTLOCK(source)) SDL_UnlockSurface(source);
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    if (alpha) DrawRows<true>(prepared.data(), limit.w, target, rows, blit, det);
    else DrawRows<false>(prepared.data(), limit.w, target, rows, blit, det);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    return true;
}

} // namespace hero

// What the renderer asks of SDL while it draws one frame, recorded so that the very same calls
// can be issued again straight to SDL: the bare-SDL cost of that picture, beside the renderer's.
//
// The program that includes this header (once: it defines functions) defines the SDL drawing
// functions itself; each passes the call on to SDL's own (found with dlsym(RTLD_NEXT)) and,
// while recording, keeps a copy of its arguments. Only calls that draw on the window's renderer or on its surface are kept:
// texture uploads, text rasterising and the scaled copies the renderer caches are ours and are
// left out (bare SDL would also need its textures first). The one drawing the renderer does with
// its own loop, a half-transparent fill written into the window's surface, is found by the
// bounds it clips against and replayed as SDL's own blended fill of the same pixels, in the
// colour worked out from the pixels it changed; a picture it turns with its own loop (onto the
// surface, pixel by pixel) is replayed as SDL's geometry of the same quad, what it was before.
#pragma once

#include <SDL.h>
#include <dlfcn.h>

#include "platform/backend/sdl/SdlTransformedBlit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

namespace hero::bench {

struct SdlCall {
    enum class Op : uint8_t {
        Clear,
        FillRectF,
        FillRect,
        CopyF,
        Copy,
        CopyExF,
        Geometry,
        RenderClip,
        DrawColor,
        DrawBlend,
        TexColorMod,
        TexAlphaMod,
        TexBlend,
        TexScaleMode,
        Flush,
        Blit,
        BlitScaled,
        SurfaceClip,
        SurfaceFill,
        OwnBlendFill,
        Turned,
    };
    Op op{};
    bool hasSrc = false, hasDst = false;
    SDL_Texture* texture = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Rect src{}, dst{};
    SDL_FRect fdst{};
    uint8_t c[4]{};
    int mode = 0;
    double angle = 0.0;
    bool hasCenter = false;
    SDL_FPoint center{};
    uint32_t value = 0;
    // The renderer's own fill: pixels of the target before and after it, to find its colour.
    static constexpr int SAMPLES = 9;
    int sampleCount = 0;
    uint32_t before[SAMPLES]{}, after[SAMPLES]{};
    int sampleX[SAMPLES]{}, sampleY[SAMPLES]{};
    bool colourFound = false;
    // Geometry: where its vertices and indices sit in the recording's arrays.
    uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
};

namespace detail {

template <class F>
F RealSdl(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
#define HERO_REAL_SDL(fn)                                                                          \
    inline decltype(&::fn) Real_##fn() {                                                           \
        static const auto real = RealSdl<decltype(&::fn)>(#fn);                                    \
        return real;                                                                               \
    }
HERO_REAL_SDL(SDL_RenderClear)
HERO_REAL_SDL(SDL_RenderFillRectF)
HERO_REAL_SDL(SDL_RenderFillRect)
HERO_REAL_SDL(SDL_RenderCopyF)
HERO_REAL_SDL(SDL_RenderCopy)
HERO_REAL_SDL(SDL_RenderCopyExF)
HERO_REAL_SDL(SDL_RenderGeometry)
HERO_REAL_SDL(SDL_RenderSetClipRect)
HERO_REAL_SDL(SDL_SetRenderDrawColor)
HERO_REAL_SDL(SDL_SetRenderDrawBlendMode)
HERO_REAL_SDL(SDL_SetTextureColorMod)
HERO_REAL_SDL(SDL_SetTextureAlphaMod)
HERO_REAL_SDL(SDL_SetTextureBlendMode)
HERO_REAL_SDL(SDL_SetTextureScaleMode)
HERO_REAL_SDL(SDL_RenderFlush)
HERO_REAL_SDL(SDL_UpperBlit)
HERO_REAL_SDL(SDL_UpperBlitScaled)
HERO_REAL_SDL(SDL_SetClipRect)
HERO_REAL_SDL(SDL_FillRect)
HERO_REAL_SDL(SDL_IntersectRect)
HERO_REAL_SDL(SDL_RenderPresent)
#undef HERO_REAL_SDL

struct Recording {
    bool on = false;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* target = nullptr;
    std::vector<SdlCall> calls;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    size_t ownFills = 0;
    // The own fill whose pixels are still to be read once its loop has run (index + 1).
    size_t pendingFill = 0;
    // The renderer's own fill: a flush, then the rectangle cut by the clip and by the surface's
    // bounds, each in place. `lastCut` is the rectangle cut last since the flush.
    bool afterFlush = false;
    const SDL_Rect* lastCut = nullptr;
    double presentSeconds = 0.0;
    // Textures of the pictures the renderer turned with its own loop, for the replay's geometry.
    SDL_Renderer* texturesOf = nullptr;
    std::map<SDL_Surface*, SDL_Texture*> turnedTextures;

    uint32_t Pixel(int x, int y) const {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(target->pixels) + y * target->pitch)[x];
    }
    // The fill's loop has run by the next call the renderer makes.
    void ReadPendingFill() {
        if (!pendingFill) return;
        SdlCall& c = calls[pendingFill - 1];
        for (int i = 0; i < c.sampleCount; ++i) c.after[i] = Pixel(c.sampleX[i], c.sampleY[i]);
        pendingFill = 0;
    }
    SdlCall& Add(SdlCall::Op op) {
        ReadPendingFill();
        afterFlush = op == SdlCall::Op::Flush;
        lastCut = nullptr;
        calls.push_back({});
        calls.back().op = op;
        return calls.back();
    }
    // Only the drawing thread is recorded: text is laid out on worker threads meanwhile.
    std::thread::id thread;
    bool Here() const { return on && std::this_thread::get_id() == thread; }
    bool Mine(SDL_Renderer* r) const { return Here() && r == renderer; }
    bool Mine(SDL_Surface* s) const { return Here() && s && s == target; }
};

inline Recording& Rec() {
    static Recording rec;
    return rec;
}

inline void PutRect(const SDL_Rect* from, SDL_Rect& to, bool& has) {
    has = from != nullptr;
    if (from) to = *from;
}

} // namespace detail

class SdlCallRecorder {
public:
    // Records the calls on `renderer` and its window surface `target` (null for a GPU renderer)
    // until Stop; the last recording is kept until the next Start.
    static void Start(SDL_Renderer* renderer, SDL_Surface* target) {
        detail::Recording& rec = detail::Rec();
        rec.calls.clear();
        rec.vertices.clear();
        rec.indices.clear();
        rec.ownFills = 0;
        rec.afterFlush = false;
        rec.lastCut = nullptr;
        rec.pendingFill = 0;
        rec.renderer = renderer;
        rec.target = target;
        rec.thread = std::this_thread::get_id();
        rec.on = true;
    }
    static void Stop() {
        detail::Rec().ReadPendingFill();
        detail::Rec().on = false;
    }
    // Made ready for Replay, outside any timing: the turned pictures' textures and places, and
    // the own fills' colours.
    static void Prepare() {
        detail::Recording& rec = detail::Rec();
        if (rec.texturesOf != rec.renderer) {
            rec.turnedTextures.clear(); // went with the last window's renderer
            rec.texturesOf = rec.renderer;
        }
        for (SdlCall& c : rec.calls) {
            if (c.op != SdlCall::Op::Turned || c.texture) continue;
            SDL_Texture*& t = rec.turnedTextures[c.surface];
            if (!t) {
                t = SDL_CreateTextureFromSurface(rec.renderer, c.surface);
                if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            }
            c.texture = t;
            // Output pixels to the renderer's units.
            float sx = 1.f, sy = 1.f;
            SDL_RenderGetScale(rec.renderer, &sx, &sy);
            SDL_Rect vp{};
            SDL_RenderGetViewport(rec.renderer, &vp);
            for (uint32_t i = 0; i < c.vertexCount; ++i) {
                SDL_FPoint& p = rec.vertices[c.firstVertex + i].position;
                p = {(p.x - std::round(vp.x * sx)) / sx, (p.y - std::round(vp.y * sy)) / sy};
            }
        }
        FindFillColours();
    }

    // Works out the colour of each of the renderer's own fills from the pixels it changed
    // (dst = dst * (255 - a) / 255 + colour * a / 255 per channel, each division truncated), so
    // that the replay draws the same picture.
    static void FindFillColours() {
        for (SdlCall& c : detail::Rec().calls) {
            if (c.op != SdlCall::Op::OwnBlendFill || c.colourFound || c.sampleCount == 0) continue;
            for (unsigned a = 254; a >= 1 && !c.colourFound; --a) {
                const unsigned inva = 255u - a;
                uint8_t colour[3];
                bool fits = true;
                for (int ch = 0; ch < 3 && fits; ++ch) {
                    const int shift = 16 - 8 * ch;
                    int term = -1;
                    for (int i = 0; i < c.sampleCount && fits; ++i) {
                        const unsigned v = (c.before[i] >> shift) & 255u, w = (c.after[i] >> shift) & 255u;
                        const int t = static_cast<int>(w) - static_cast<int>(inva * v / 255u);
                        if (t < 0 || t > static_cast<int>(a) || (term >= 0 && t != term)) fits = false;
                        term = t;
                    }
                    // The smallest colour whose share is `term`.
                    unsigned value = (static_cast<unsigned>(term) * 255u + a - 1u) / a;
                    while (value < 255u && value * a / 255u < static_cast<unsigned>(term)) ++value;
                    if (value * a / 255u != static_cast<unsigned>(term)) fits = false;
                    colour[ch] = static_cast<uint8_t>(value);
                }
                if (!fits) continue;
                c.c[0] = colour[0], c.c[1] = colour[1], c.c[2] = colour[2], c.c[3] = static_cast<uint8_t>(a);
                c.colourFound = true;
            }
            if (!c.colourFound) c.c[0] = c.c[1] = c.c[2] = 0, c.c[3] = 128;
        }
    }
    static const std::vector<SdlCall>& Calls() { return detail::Rec().calls; }
    static size_t OwnFills() { return detail::Rec().ownFills; }

    // Issues the last recording again with SDL's own functions (no recording, no wrapper).
    static void Replay() {
        using namespace detail;
        Recording& rec = Rec();
        SDL_Renderer* r = rec.renderer;
        for (const SdlCall& c : rec.calls) {
            const SDL_Rect* src = c.hasSrc ? &c.src : nullptr;
            switch (c.op) {
            case SdlCall::Op::Clear: Real_SDL_RenderClear()(r); break;
            case SdlCall::Op::FillRectF: Real_SDL_RenderFillRectF()(r, c.hasDst ? &c.fdst : nullptr); break;
            case SdlCall::Op::FillRect: Real_SDL_RenderFillRect()(r, c.hasDst ? &c.dst : nullptr); break;
            case SdlCall::Op::CopyF: Real_SDL_RenderCopyF()(r, c.texture, src, c.hasDst ? &c.fdst : nullptr); break;
            case SdlCall::Op::Copy: Real_SDL_RenderCopy()(r, c.texture, src, c.hasDst ? &c.dst : nullptr); break;
            case SdlCall::Op::CopyExF:
                Real_SDL_RenderCopyExF()(r, c.texture, src, c.hasDst ? &c.fdst : nullptr, c.angle,
                                         c.hasCenter ? &c.center : nullptr, static_cast<SDL_RendererFlip>(c.mode));
                break;
            case SdlCall::Op::Geometry:
                Real_SDL_RenderGeometry()(r, c.texture, rec.vertices.data() + c.firstVertex,
                                          static_cast<int>(c.vertexCount),
                                          c.indexCount ? rec.indices.data() + c.firstIndex : nullptr,
                                          static_cast<int>(c.indexCount));
                break;
            case SdlCall::Op::RenderClip: Real_SDL_RenderSetClipRect()(r, c.hasDst ? &c.dst : nullptr); break;
            case SdlCall::Op::DrawColor: Real_SDL_SetRenderDrawColor()(r, c.c[0], c.c[1], c.c[2], c.c[3]); break;
            case SdlCall::Op::DrawBlend:
                Real_SDL_SetRenderDrawBlendMode()(r, static_cast<SDL_BlendMode>(c.mode));
                break;
            case SdlCall::Op::TexColorMod: Real_SDL_SetTextureColorMod()(c.texture, c.c[0], c.c[1], c.c[2]); break;
            case SdlCall::Op::TexAlphaMod: Real_SDL_SetTextureAlphaMod()(c.texture, c.c[3]); break;
            case SdlCall::Op::TexBlend:
                Real_SDL_SetTextureBlendMode()(c.texture, static_cast<SDL_BlendMode>(c.mode));
                break;
            case SdlCall::Op::TexScaleMode:
                Real_SDL_SetTextureScaleMode()(c.texture, static_cast<SDL_ScaleMode>(c.mode));
                break;
            case SdlCall::Op::Flush: Real_SDL_RenderFlush()(r); break;
            case SdlCall::Op::Blit: {
                SDL_Rect dst = c.dst; // SDL writes the clipped rectangle back
                Real_SDL_UpperBlit()(c.surface, src, rec.target, c.hasDst ? &dst : nullptr);
                break;
            }
            case SdlCall::Op::BlitScaled: {
                SDL_Rect dst = c.dst;
                Real_SDL_UpperBlitScaled()(c.surface, src, rec.target, c.hasDst ? &dst : nullptr);
                break;
            }
            case SdlCall::Op::SurfaceClip: Real_SDL_SetClipRect()(rec.target, c.hasDst ? &c.dst : nullptr); break;
            case SdlCall::Op::SurfaceFill: Real_SDL_FillRect()(rec.target, c.hasDst ? &c.dst : nullptr, c.value); break;
            case SdlCall::Op::Turned: {
                static const int quad[6] = {0, 1, 2, 0, 2, 3};
                if (c.texture)
                    Real_SDL_RenderGeometry()(r, c.texture, rec.vertices.data() + c.firstVertex, 4, quad, 6);
                break;
            }
            case SdlCall::Op::OwnBlendFill: {
                // The same output pixels through SDL's blended fill, in the renderer's units.
                float sx = 1.f, sy = 1.f;
                SDL_RenderGetScale(r, &sx, &sy);
                SDL_Rect vp{};
                SDL_RenderGetViewport(r, &vp);
                // SDL places a fill at viewport + (int)(x * scale), its size (int)(w * scale).
                const float vx = std::round(vp.x * sx), vy = std::round(vp.y * sy);
                const SDL_FRect f{(c.dst.x - vx + 0.5f) / sx, (c.dst.y - vy + 0.5f) / sy, (c.dst.w + 0.5f) / sx,
                                  (c.dst.h + 0.5f) / sy};
                Uint8 cr, cg, cb, ca;
                SDL_BlendMode mode;
                SDL_GetRenderDrawColor(r, &cr, &cg, &cb, &ca);
                SDL_GetRenderDrawBlendMode(r, &mode);
                Real_SDL_SetRenderDrawColor()(r, c.c[0], c.c[1], c.c[2], c.c[3]);
                Real_SDL_SetRenderDrawBlendMode()(r, SDL_BLENDMODE_BLEND);
                Real_SDL_RenderFillRectF()(r, &f);
                Real_SDL_SetRenderDrawColor()(r, cr, cg, cb, ca);
                Real_SDL_SetRenderDrawBlendMode()(r, mode);
                break;
            }
            }
        }
    }

    // SDL's own present; its time is added to what TakePresentSeconds returns.
    static void Present(SDL_Renderer* renderer) { SDL_RenderPresent(renderer); }
    static double TakePresentSeconds() {
        const double s = detail::Rec().presentSeconds;
        detail::Rec().presentSeconds = 0.0;
        return s;
    }
};

} // namespace hero::bench

// ---- the wrappers: every one passes its call on unchanged ----

extern "C" {

using hero::bench::SdlCall;
using hero::bench::detail::PutRect;
using hero::bench::detail::Rec;

int SDL_RenderClear(SDL_Renderer* r) {
    if (Rec().Mine(r)) Rec().Add(SdlCall::Op::Clear);
    return hero::bench::detail::Real_SDL_RenderClear()(r);
}

int SDL_RenderFillRectF(SDL_Renderer* r, const SDL_FRect* rect) {
    if (Rec().Mine(r)) {
        SdlCall& c = Rec().Add(SdlCall::Op::FillRectF);
        c.hasDst = rect != nullptr;
        if (rect) c.fdst = *rect;
    }
    return hero::bench::detail::Real_SDL_RenderFillRectF()(r, rect);
}

int SDL_RenderFillRect(SDL_Renderer* r, const SDL_Rect* rect) {
    if (Rec().Mine(r)) {
        SdlCall& c = Rec().Add(SdlCall::Op::FillRect);
        PutRect(rect, c.dst, c.hasDst);
    }
    return hero::bench::detail::Real_SDL_RenderFillRect()(r, rect);
}

int SDL_RenderCopyF(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_FRect* dst) {
    if (Rec().Mine(r)) {
        SdlCall& c = Rec().Add(SdlCall::Op::CopyF);
        c.texture = t;
        PutRect(src, c.src, c.hasSrc);
        c.hasDst = dst != nullptr;
        if (dst) c.fdst = *dst;
    }
    return hero::bench::detail::Real_SDL_RenderCopyF()(r, t, src, dst);
}

int SDL_RenderCopy(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_Rect* dst) {
    if (Rec().Mine(r)) {
        SdlCall& c = Rec().Add(SdlCall::Op::Copy);
        c.texture = t;
        PutRect(src, c.src, c.hasSrc);
        PutRect(dst, c.dst, c.hasDst);
    }
    return hero::bench::detail::Real_SDL_RenderCopy()(r, t, src, dst);
}

int SDL_RenderCopyExF(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_FRect* dst, const double angle,
                      const SDL_FPoint* center, const SDL_RendererFlip flip) {
    if (Rec().Mine(r)) {
        SdlCall& c = Rec().Add(SdlCall::Op::CopyExF);
        c.texture = t;
        PutRect(src, c.src, c.hasSrc);
        c.hasDst = dst != nullptr;
        if (dst) c.fdst = *dst;
        c.angle = angle;
        c.hasCenter = center != nullptr;
        if (center) c.center = *center;
        c.mode = flip;
    }
    return hero::bench::detail::Real_SDL_RenderCopyExF()(r, t, src, dst, angle, center, flip);
}

int SDL_RenderGeometry(SDL_Renderer* r, SDL_Texture* t, const SDL_Vertex* vertices, int numVertices,
                       const int* indices, int numIndices) {
    if (Rec().Mine(r) && numVertices > 0) {
        auto& rec = Rec();
        SdlCall& c = rec.Add(SdlCall::Op::Geometry);
        c.texture = t;
        c.firstVertex = static_cast<uint32_t>(rec.vertices.size());
        c.vertexCount = static_cast<uint32_t>(numVertices);
        rec.vertices.insert(rec.vertices.end(), vertices, vertices + numVertices);
        c.firstIndex = static_cast<uint32_t>(rec.indices.size());
        c.indexCount = indices && numIndices > 0 ? static_cast<uint32_t>(numIndices) : 0u;
        if (c.indexCount) rec.indices.insert(rec.indices.end(), indices, indices + numIndices);
    }
    return hero::bench::detail::Real_SDL_RenderGeometry()(r, t, vertices, numVertices, indices, numIndices);
}

int SDL_RenderSetClipRect(SDL_Renderer* r, const SDL_Rect* rect) {
    if (Rec().Mine(r)) {
        SdlCall& c = Rec().Add(SdlCall::Op::RenderClip);
        PutRect(rect, c.dst, c.hasDst);
    }
    return hero::bench::detail::Real_SDL_RenderSetClipRect()(r, rect);
}

int SDL_SetRenderDrawColor(SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) {
    if (Rec().Mine(r)) {
        SdlCall& c = Rec().Add(SdlCall::Op::DrawColor);
        c.c[0] = red, c.c[1] = green, c.c[2] = blue, c.c[3] = alpha;
    }
    return hero::bench::detail::Real_SDL_SetRenderDrawColor()(r, red, green, blue, alpha);
}

int SDL_SetRenderDrawBlendMode(SDL_Renderer* r, SDL_BlendMode mode) {
    if (Rec().Mine(r)) Rec().Add(SdlCall::Op::DrawBlend).mode = mode;
    return hero::bench::detail::Real_SDL_SetRenderDrawBlendMode()(r, mode);
}

// Texture state is kept whatever renderer is recorded: the textures drawn are the window's.
int SDL_SetTextureColorMod(SDL_Texture* t, Uint8 red, Uint8 green, Uint8 blue) {
    if (Rec().Here()) {
        SdlCall& c = Rec().Add(SdlCall::Op::TexColorMod);
        c.texture = t;
        c.c[0] = red, c.c[1] = green, c.c[2] = blue;
    }
    return hero::bench::detail::Real_SDL_SetTextureColorMod()(t, red, green, blue);
}

int SDL_SetTextureAlphaMod(SDL_Texture* t, Uint8 alpha) {
    if (Rec().Here()) {
        SdlCall& c = Rec().Add(SdlCall::Op::TexAlphaMod);
        c.texture = t;
        c.c[3] = alpha;
    }
    return hero::bench::detail::Real_SDL_SetTextureAlphaMod()(t, alpha);
}

int SDL_SetTextureBlendMode(SDL_Texture* t, SDL_BlendMode mode) {
    if (Rec().Here()) {
        SdlCall& c = Rec().Add(SdlCall::Op::TexBlend);
        c.texture = t;
        c.mode = mode;
    }
    return hero::bench::detail::Real_SDL_SetTextureBlendMode()(t, mode);
}

int SDL_SetTextureScaleMode(SDL_Texture* t, SDL_ScaleMode mode) {
    if (Rec().Here()) {
        SdlCall& c = Rec().Add(SdlCall::Op::TexScaleMode);
        c.texture = t;
        c.mode = mode;
    }
    return hero::bench::detail::Real_SDL_SetTextureScaleMode()(t, mode);
}

int SDL_RenderFlush(SDL_Renderer* r) {
    if (Rec().Mine(r)) Rec().Add(SdlCall::Op::Flush);
    return hero::bench::detail::Real_SDL_RenderFlush()(r);
}

int SDL_UpperBlit(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
    if (Rec().Mine(dst)) {
        SdlCall& c = Rec().Add(SdlCall::Op::Blit);
        c.surface = src;
        PutRect(srcrect, c.src, c.hasSrc);
        PutRect(dstrect, c.dst, c.hasDst);
    }
    return hero::bench::detail::Real_SDL_UpperBlit()(src, srcrect, dst, dstrect);
}

int SDL_UpperBlitScaled(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
    if (Rec().Mine(dst)) {
        SdlCall& c = Rec().Add(SdlCall::Op::BlitScaled);
        c.surface = src;
        PutRect(srcrect, c.src, c.hasSrc);
        PutRect(dstrect, c.dst, c.hasDst);
    }
    return hero::bench::detail::Real_SDL_UpperBlitScaled()(src, srcrect, dst, dstrect);
}

SDL_bool SDL_SetClipRect(SDL_Surface* s, const SDL_Rect* rect) {
    if (Rec().Mine(s)) {
        SdlCall& c = Rec().Add(SdlCall::Op::SurfaceClip);
        PutRect(rect, c.dst, c.hasDst);
    }
    return hero::bench::detail::Real_SDL_SetClipRect()(s, rect);
}

int SDL_FillRect(SDL_Surface* s, const SDL_Rect* rect, Uint32 color) {
    if (Rec().Mine(s)) {
        SdlCall& c = Rec().Add(SdlCall::Op::SurfaceFill);
        PutRect(rect, c.dst, c.hasDst);
        c.value = color;
    }
    return hero::bench::detail::Real_SDL_FillRect()(s, rect, color);
}

SDL_bool SDL_IntersectRect(const SDL_Rect* a, const SDL_Rect* b, SDL_Rect* result) {
    const SDL_bool hit = hero::bench::detail::Real_SDL_IntersectRect()(a, b, result);
    auto& rec = Rec();
    if (rec.Here() && rec.afterFlush && rec.target) {
        // Cut by the surface's own bounds right after a cut of the same rectangle: the renderer
        // is about to fill it with its own loop.
        const bool whole = b && b->x == 0 && b->y == 0 && b->w == rec.target->w && b->h == rec.target->h;
        if (hit && whole && a == result && rec.lastCut == a) {
            SdlCall& c = rec.Add(SdlCall::Op::OwnBlendFill);
            c.dst = *result;
            c.hasDst = true;
            // Pixels of different values (a grid over the rectangle) tell the colour from its alpha.
            for (int step = 0; step < 256 && c.sampleCount < SdlCall::SAMPLES; ++step) {
                const int x = result->x + (result->w - 1) * (step % 16) / 15;
                const int y = result->y + (result->h - 1) * (step / 16) / 15;
                const uint32_t v = rec.Pixel(x, y);
                if (std::find(c.before, c.before + c.sampleCount, v) != c.before + c.sampleCount) continue;
                c.sampleX[c.sampleCount] = x;
                c.sampleY[c.sampleCount] = y;
                c.before[c.sampleCount++] = v;
            }
            rec.pendingFill = rec.calls.size();
            ++rec.ownFills;
        } else {
            rec.lastCut = a == result ? a : nullptr;
        }
    }
    return hit;
}

// The renderer's own turned blit (linked with --wrap): recorded as the quad it fills.
bool __real__ZN4hero15DrawTransformedEP11SDL_SurfaceS1_RK8SDL_RectRKNS_15TransformedBlitE(
    SDL_Surface* source, SDL_Surface* target, const SDL_Rect& clip, const hero::TransformedBlit& blit);
bool __wrap__ZN4hero15DrawTransformedEP11SDL_SurfaceS1_RK8SDL_RectRKNS_15TransformedBlitE(
    SDL_Surface* source, SDL_Surface* target, const SDL_Rect& clip, const hero::TransformedBlit& blit) {
    auto& rec = Rec();
    if (rec.Mine(target) && source && source->w > 0 && source->h > 0) {
        SdlCall& c = rec.Add(SdlCall::Op::Turned);
        c.surface = source;
        c.firstVertex = static_cast<uint32_t>(rec.vertices.size());
        c.vertexCount = 4;
        const float u0 = static_cast<float>(blit.areaX) / source->w, u1 = static_cast<float>(blit.areaX + blit.areaW) / source->w;
        const float v0 = static_cast<float>(blit.areaY) / source->h, v1 = static_cast<float>(blit.areaY + blit.areaH) / source->h;
        const SDL_Color tint{blit.tint[0], blit.tint[1], blit.tint[2], blit.tint[3]};
        const float ox = blit.originX, oy = blit.originY;
        rec.vertices.push_back({{ox, oy}, tint, {u0, v0}});
        rec.vertices.push_back({{ox + blit.exX, oy + blit.exY}, tint, {u1, v0}});
        rec.vertices.push_back({{ox + blit.exX + blit.eyX, oy + blit.exY + blit.eyY}, tint, {u1, v1}});
        rec.vertices.push_back({{ox + blit.eyX, oy + blit.eyY}, tint, {u0, v1}});
    }
    return __real__ZN4hero15DrawTransformedEP11SDL_SurfaceS1_RK8SDL_RectRKNS_15TransformedBlitE(source, target, clip,
                                                                                                   blit);
}

void SDL_RenderPresent(SDL_Renderer* r) {
    if (Rec().Here()) Rec().ReadPendingFill();
    const auto t0 = std::chrono::steady_clock::now();
    hero::bench::detail::Real_SDL_RenderPresent()(r);
    Rec().presentSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // extern "C"

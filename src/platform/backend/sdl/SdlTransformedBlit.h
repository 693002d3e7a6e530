#pragma once
#include <cstdint>

struct SDL_Rect;
struct SDL_Surface;

namespace hero {

// A picture turned, scaled or mirrored onto a software target, pixel by pixel from its source,
// each output pixel taking the source pixel under its centre (as SDL's software geometry samples
// whatever the texture's scale mode).
// SDL's software geometry walks the whole bounding box of both triangles and blends every pixel
// through its general path; this walks each row only across the span the picture covers, skips
// its transparent pixels and copies opaque ones. Each output pixel depends on its own position
// alone, so a frame drawn through a clip matches a whole one.
struct TransformedBlit {
    // Where the source area's top-left corner, its top edge and its left edge land on the target,
    // in target pixels: source point (u, v), 0..1 across the area, goes to origin + u*ex + v*ey.
    float originX = 0.f, originY = 0.f;
    float exX = 0.f, exY = 0.f;
    float eyX = 0.f, eyY = 0.f;
    // The area of the source mapped (pixels), and the part of it worth drawing (its visible pixels).
    int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    int limitX = 0, limitY = 0, limitW = 0, limitH = 0;
    // Colour and alpha multiplied in (255 each is none).
    uint8_t tint[4] = {255, 255, 255, 255};
};

// `source` is ARGB8888; `target` ARGB8888 or RGB888. Draws inside `clip` (target pixels) only.
// False when a format is not one it knows or the mapping is degenerate (nothing drawn then).
bool DrawTransformed(SDL_Surface* source, SDL_Surface* target, const SDL_Rect& clip, const TransformedBlit& blit);

} // namespace hero

/*
 * Lets a test run SDL without a display or sound device, lay out nodes by pixel position and check
 * the colours that were drawn. UseDummyDrivers has to run before SDL starts video or audio,
 * because SDL picks its drivers at that point. PlaceAt returns a node to which AddRect or AddLabel
 * attaches something to draw. Once a rendered image is on disk, Picture decodes it, and Near
 * compares its pixels with colours converted by ToRgb.
 */
#pragma once
// Helpers shared by the SDL backend tests: a dummy video driver, nodes placed in screen
// coordinates, and pixel reads of rendered PNGs.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"

namespace hero::sdltest {

inline void UseDummyDrivers() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

inline std::filesystem::path TempDir(const std::string& name) {
    // The process id keeps parallel test runs apart; within one process the same name gives the
    // same directory, with earlier files still in it.
    auto dir = std::filesystem::temp_directory_path() / ("hero_sdl_" + name + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A decoded picture in ARGB8888.
class Picture {
public:
    explicit Picture(const std::string& path) {
        if (SDL_Surface* raw = IMG_Load(path.c_str())) {
            // One fixed 32-bit layout lets At read any source format. If loading or converting
            // fails, surface stays null and ok() is false.
            surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Picture() {
        if (surface) SDL_FreeSurface(surface);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool ok() const { return surface != nullptr; }
    int width() const { return surface ? surface->w : 0; }
    int height() const { return surface ? surface->h : 0; }
    Rgb At(int x, int y) const {
        // pitch counts bytes, possibly with row padding, so the row offset is added before the
        // cast to Uint32. Callers check ok() and keep x and y inside the picture.
        auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        Uint32 p = row[x];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }
    // Counts pixels in [x0,x1)x[y0,y1) for which pred holds.
    template <class Pred>
    int Count(int x0, int y0, int x1, int y1, Pred pred) const {
        int n = 0;
        // Clamping lets the rectangle overhang the picture, and a failed load has size 0, so At is
        // never reached.
        for (int y = std::max(0, y0); y < std::min(height(), y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width(), x1); ++x)
                if (pred(At(x, y))) ++n;
        return n;
    }

private:
    SDL_Surface* surface = nullptr;
};

inline bool Near(Rgb a, Rgb b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline Rgb ToRgb(Color c) { return {Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b)}; }

// A node centred on a screen point (y-down) with its anchor at the parent's top-left corner.
inline Node* PlaceAt(const std::string& name, Node* parent, float sx, float sy, float w, float h) {
    Node* n = Node::Create(name, parent);
    n->anchorMin = n->anchorMax = {0.f, 1.f};
    n->pivot = {0.5f, 0.5f};
    // The y axis points up from the top-left anchor, so screen point (100, 40) becomes (100, -40).
    n->anchoredPosition = {sx, -sy};
    n->sizeDelta = {w, h};
    return n;
}

inline Image* AddRect(Node* n, Color c) {
    auto* img = n->AddComponent<Image>();
    img->color = c;
    return img;
}

inline Label* AddLabel(Node* n, const std::string& text, int size, Color c = Color::White()) {
    auto* label = n->AddComponent<Label>();
    label->fontSize = size;
    label->color = c;
    label->SetText(text);
    return label;
}

} // namespace hero::sdltest

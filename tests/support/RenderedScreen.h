#pragma once
// What a rendered screen shows where: the PNG a render test wrote, read back and compared with
// the nodes that must be on it. A label counts as shown when pixels of its own colour lie inside
// its rect (its text was drawn there and nothing covers it); a picture when its rect is not one
// flat colour, or, without a sprite, when its middle has the picture's colour.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Rect.h"

namespace hero::test {

class RenderedScreen {
public:
    struct Rgb {
        int r = 0, g = 0, b = 0;
    };

    explicit RenderedScreen(const std::string& png) {
        std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> loaded(IMG_Load(png.c_str()), SDL_FreeSurface);
        if (!loaded) {
            error_ = "cannot read " + png + ": " + SDL_GetError();
            return;
        }
        std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgb(
            SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGB24, 0), SDL_FreeSurface);
        if (!rgb) {
            error_ = std::string("cannot convert ") + png + ": " + SDL_GetError();
            return;
        }
        width_ = rgb->w;
        height_ = rgb->h;
        pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
        for (int y = 0; y < height_; ++y) {
            const auto* row = static_cast<const uint8_t*>(rgb->pixels) + static_cast<size_t>(y) * rgb->pitch;
            for (int x = 0; x < width_; ++x)
                pixels_[static_cast<size_t>(y) * width_ + x] = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
        }
    }

    const std::string& error() const { return error_; }

    Rgb At(int x, int y) const {
        x = std::clamp(x, 0, width_ - 1);
        y = std::clamp(y, 0, height_ - 1);
        return pixels_[static_cast<size_t>(y) * width_ + x];
    }

    // Pixels inside `r` (screen pixels) within `tolerance` of `c` on every channel.
    int CountNear(const Rect& r, Color c, int tolerance = 40) const {
        const Rgb want = ToRgb(c);
        int n = 0;
        ForEach(r, [&](Rgb p) {
            if (std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
                std::abs(p.b - want.b) <= tolerance)
                ++n;
        });
        return n;
    }

    // The largest difference of one channel across `r`: 0 for one flat colour.
    int Spread(const Rect& r) const {
        Rgb lo{255, 255, 255}, hi{0, 0, 0};
        ForEach(r, [&](Rgb p) {
            lo = {std::min(lo.r, p.r), std::min(lo.g, p.g), std::min(lo.b, p.b)};
            hi = {std::max(hi.r, p.r), std::max(hi.g, p.g), std::max(hi.b, p.b)};
        });
        return std::max({hi.r - lo.r, hi.g - lo.g, hi.b - lo.b, 0});
    }

    // Whether the node is to be seen on this picture, as the header says.
    ::testing::AssertionResult Shows(const Node* node) const {
        if (!error_.empty())
            return ::testing::AssertionFailure() << error_;
        if (!node)
            return ::testing::AssertionFailure() << "no such node";
        if (!node->activeInHierarchy())
            return ::testing::AssertionFailure() << node->name << " is hidden";
        const Rect r = node->GetScreenRect();
        if (const Label* label = node->GetComponent<Label>(); label && !label->GetPlainText().empty()) {
            const int n = CountNear(r, label->color);
            if (n < MIN_TEXT_PIXELS)
                return ::testing::AssertionFailure()
                       << node->name << ": only " << n << " pixels of its text colour in its rect (\""
                       << label->GetPlainText() << "\" not drawn, or covered)";
            return ::testing::AssertionSuccess();
        }
        if (const Image* image = node->GetComponent<Image>()) {
            if (!image->sprite) {
                const Rgb mid = At(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
                const Rgb want = ToRgb(image->color);
                if (image->color.a > 0.9f && (std::abs(mid.r - want.r) > 40 || std::abs(mid.g - want.g) > 40 ||
                                              std::abs(mid.b - want.b) > 40))
                    return ::testing::AssertionFailure() << node->name << ": its middle is not its colour";
                return ::testing::AssertionSuccess();
            }
            if (Spread(r) < MIN_PICTURE_SPREAD)
                return ::testing::AssertionFailure() << node->name << ": its rect is one flat colour (no picture)";
            return ::testing::AssertionSuccess();
        }
        if (Spread(r) < MIN_PICTURE_SPREAD)
            return ::testing::AssertionFailure() << node->name << ": nothing is drawn in its rect";
        return ::testing::AssertionSuccess();
    }

    static constexpr int MIN_TEXT_PIXELS = 30;
    static constexpr int MIN_PICTURE_SPREAD = 24;

private:
    static Rgb ToRgb(Color c) {
        auto channel = [](float v) { return static_cast<int>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
        return {channel(c.r), channel(c.g), channel(c.b)};
    }
    template <class F>
    void ForEach(const Rect& r, F f) const {
        const int x0 = std::max(0, static_cast<int>(r.x)), y0 = std::max(0, static_cast<int>(r.y));
        const int x1 = std::min(width_, static_cast<int>(r.x + r.width));
        const int y1 = std::min(height_, static_cast<int>(r.y + r.height));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                f(pixels_[static_cast<size_t>(y) * width_ + x]);
    }

    std::string error_;
    int width_ = 0, height_ = 0;
    std::vector<Rgb> pixels_;
};

} // namespace hero::test

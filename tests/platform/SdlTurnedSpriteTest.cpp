// Turned, scaled and mirrored sprites on a software target are mapped pixel by pixel onto it;
// the picture must be the one SDL's geometry draws, and a frame drawn through a clip the same
// as a whole one.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <filesystem>
#include <string>
#include <vector>

#include "SdlTestSupport.h"
#include "platform/backend/sdl/SdlFontCache.h"
#include "platform/backend/sdl/SdlRenderer.h"
#include "platform/engine/RectMask.h"
#include "platform/engine/Resources.h"

namespace hero {
namespace {

using namespace sdltest;

class SdlTurnedSpriteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UseDummyDrivers(); }
    void SetUp() override {
        Engine::Reset();
        dir = TempDir("turned");
        previousRoot = Resources::assetsRoot();
        std::filesystem::create_directories(dir / "Test");
        // 40x30: transparent margins, an opaque gradient with holes, a soft (half-transparent) band.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool ink = x >= 3 && x < 37 && y >= 2 && y < 27 && (x * 7 + y * 3) % 11 != 0;
                Uint8 a = ink ? 255 : 0;
                if (ink && y >= 20) a = static_cast<Uint8>(60 + x * 4);
                SDL_Rect px{x, y, 1, 1};
                SDL_FillRect(s, &px, SDL_MapRGBA(s->format, static_cast<Uint8>(x * 6), static_cast<Uint8>(255 - y * 8),
                                                 static_cast<Uint8>((x * y) & 255), a));
            }
        ASSERT_EQ(IMG_SavePNG(s, (dir / "Test" / "burst.png").string().c_str()), 0);
        SDL_FreeSurface(s);
        Resources::SetAssetsRoot(dir.string());
        root = Engine::Get().sceneRoot();
    }
    void TearDown() override {
        Engine::Reset();
        Resources::SetAssetsRoot(previousRoot);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        std::filesystem::remove_all(dir);
    }

    // Background, then sprites turned and scaled every way the game's effects and wheels are.
    void BuildScene() {
        AddRect(PlaceAt("Bg", root, 360, 640, 720, 1280), Color::FromBytes(30, 60, 90));
        struct Case { const char* name; float x, y, w, h, rotation, sx, sy; Color tint; bool masked; };
        const Case cases[] = {
            {"Thirty", 150, 150, 120, 90, 30, 1, 1, Color::White(), false},
            {"Burst", 360, 640, 160, 120, 52, 1.f, 1.f, Color::White(), false},
            {"Wheel", 560, 250, 200, 150, -17.3f, 1, 1, Color::White(), false},
            {"Mirrored", 150, 420, 120, 90, 0, -1, 1, Color::White(), false}, // SDL's flipped copy both ways
            {"UpsideDown", 560, 450, 100, 75, 180, 1, 1, Color::White(), false},
            {"TurnedMirrored", 120, 1100, 160, 120, 45, 1, -1.3f, Color::White(), false},
            {"TintedFaded", 600, 1100, 150, 110, 200, 1, 1, Color{1.f, 0.6f, 0.3f, 0.55f}, false},
            {"Small", 50, 640, 12, 9, 63, 1, 1, Color::White(), false},
            {"OffCanvas", 700, 900, 200, 150, 10, 1, 1, Color::White(), false},
            {"AcrossMask", 400, 1000, 160, 120, 75, 1, 1, Color::White(), true},
        };
        Node* mask = PlaceAt("Mask", root, 360, 1000, 200, 100);
        mask->AddComponent<RectMask>();
        for (const Case& c : cases) {
            Node* n = c.masked ? PlaceAt(c.name, mask, c.x - 260, c.y - 950, c.w, c.h)
                               : PlaceAt(c.name, root, c.x, c.y, c.w, c.h);
            n->localRotation = c.rotation;
            n->localScale = {c.sx, c.sy};
            ASSERT_TRUE(AddRect(n, c.tint)->SetSprite("Test/burst"));
        }
    }

    struct Frame {
        std::vector<Uint32> whole, clipped;
    };
    // Draws the scene on a software target of the given size (letterboxed): with `turned` the
    // renderer owns the target and maps turned sprites itself, without it SDL's geometry draws
    // them. The clipped picture is a second frame drawn only inside `damage` over a cleared target.
    Frame Draw(int width, int height, Uint32 format, bool turned, const SDL_Rect* damage = nullptr) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format);
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
        EXPECT_NE(sdl, nullptr) << SDL_GetError();
        SDL_RenderSetLogicalSize(sdl, SdlRenderer::LOGICAL_WIDTH, SdlRenderer::LOGICAL_HEIGHT);
        Frame out;
        auto grab = [&](std::vector<Uint32>& pixels) {
            SDL_RenderFlush(sdl);
            for (int y = 0; y < height; ++y) {
                const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
                pixels.insert(pixels.end(), row, row + width);
            }
        };
        {
            SdlRenderer renderer(sdl, SdlFontCache::Instance(), turned ? surface : nullptr);
            for (int i = 0; i < 3; ++i) renderer.Draw(Engine::Get());
            grab(out.whole);
            if (damage) {
                SDL_FillRect(surface, nullptr, 0);
                renderer.Draw(Engine::Get(), damage);
                grab(out.clipped);
            }
        }
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
        return out;
    }

    std::filesystem::path dir;
    std::string previousRoot;
    Node* root = nullptr;
};

int Worst(Uint32 a, Uint32 b) {
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)));
    return worst;
}

// The picture SDL's geometry draws, at 1:1 and letterboxed, with and without an alpha channel,
// sampled as the renderer is set to sample, up to where each takes its samples: SDL's triangles
// place a source pixel up to one source pixel off (the test below shows ours where the transform
// puts it), so a pixel of ours must be found in SDL's picture within one source pixel's size
// (here at most 4 canvas units) and 3 steps per channel (blends rounded differently).
TEST_F(SdlTurnedSpriteTest, DrawsThePictureGeometryDrawsUpToASourcePixel) {
    BuildScene();
    struct Output { int w, h; Uint32 format; const char* quality; };
    for (const Output o : {Output{720, 1280, SDL_PIXELFORMAT_ARGB8888, "nearest"},
                           Output{720, 1280, SDL_PIXELFORMAT_RGB888, "linear"},
                           Output{1080, 1920, SDL_PIXELFORMAT_RGB888, "linear"},
                           Output{1080, 1920, SDL_PIXELFORMAT_ARGB8888, "nearest"}}) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, o.quality);
        const std::vector<Uint32> exact = Draw(o.w, o.h, o.format, false).whole;
        const std::vector<Uint32> turned = Draw(o.w, o.h, o.format, true).whole;
        ASSERT_EQ(exact.size(), turned.size());
        const Uint32 bg = exact[0] & 0xFFFFFF;
        const int reach = static_cast<int>(std::ceil(4.f * o.w / SdlRenderer::LOGICAL_WIDTH)) + 1;
        int covered = 0, off = 0, unmatched = 0;
        for (int y = 0; y < o.h; ++y)
            for (int x = 0; x < o.w; ++x) {
                const Uint32 ours = turned[y * o.w + x];
                if ((exact[y * o.w + x] & 0xFFFFFF) != bg || (ours & 0xFFFFFF) != bg) ++covered;
                if (Worst(exact[y * o.w + x], ours) <= 3) continue;
                ++off;
                bool found = false;
                for (int dy = -reach; dy <= reach && !found; ++dy)
                    for (int dx = -reach; dx <= reach && !found; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        found = nx >= 0 && ny >= 0 && nx < o.w && ny < o.h && Worst(exact[ny * o.w + nx], ours) <= 3;
                    }
                if (!found) ++unmatched;
            }
        ASSERT_GT(covered, 50000) << "the sprites were drawn";
        EXPECT_GT(off, 0) << "SDL's geometry drew these sprites, not our own mapping";
        EXPECT_LT(unmatched, covered / 200) << o.w << "x" << o.h << " " << o.quality << ": " << unmatched << " of "
                                           << covered << " covered pixels not in SDL's picture (" << off << " moved)";
    }
}

// Every opaque source pixel shows its own colour where the node's transform puts its centre, up
// to the largest effects (the boss kill's 560 px burst at 1.9 times and a quarter turn) and at
// both window sizes. SDL's software geometry fails this for large pictures (it lands them a
// source pixel or more off) and mirrors an exact quarter turn.
TEST_F(SdlTurnedSpriteTest, EachSourcePixelLandsWhereTheTransformPutsIt) {
    SDL_Surface* loaded = IMG_Load((dir / "Test" / "burst.png").string().c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* src = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    struct Case { float rotation, sx, sy; };
    for (const Case c : {Case{90, 1.9f, 1.9f}, Case{89.5f, 1.9f, 1.9f}, Case{-90, 1.f, 1.f}, Case{33, 1.3f, 1.3f},
                         Case{150, -1.f, 1.2f}, Case{270, 0.7f, -1.f}}) {
        Engine::Reset();
        root = Engine::Get().sceneRoot();
        AddRect(PlaceAt("Bg", root, 360, 640, 720, 1280), Color::FromBytes(30, 60, 90));
        Node* n = PlaceAt("Burst", root, 360, 640, 560, 420);
        n->localRotation = c.rotation;
        n->localScale = {c.sx, c.sy};
        ASSERT_TRUE(AddRect(n, Color::White())->SetSprite("Test/burst"));
        Vector2 q[4]; // bottom-left, top-left, top-right, bottom-right, canvas units
        n->GetScreenCorners(q);
        for (const int w : {720, 1080}) {
            const int h = w * 16 / 9;
            const float k = w / 720.f;
            const std::vector<Uint32> px = Draw(w, h, SDL_PIXELFORMAT_ARGB8888, true).whole;
            int checked = 0, wrong = 0;
            for (int y = 0; y < src->h; ++y)
                for (int x = 0; x < src->w; ++x) {
                    const Uint32 want = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch)[x];
                    if ((want >> 24) != 255) continue;
                    const Vector2 at = q[1] + (q[2] - q[1]) * ((x + 0.5f) / src->w) + (q[0] - q[1]) * ((y + 0.5f) / src->h);
                    const int ox = static_cast<int>(at.x * k), oy = static_cast<int>(at.y * k);
                    if (ox < 0 || oy < 0 || ox >= w || oy >= h) continue;
                    ++checked;
                    if ((px[oy * w + ox] & 0xFFFFFF) != (want & 0xFFFFFF)) ++wrong;
                }
            EXPECT_GT(checked, 300) << c.rotation;
            EXPECT_EQ(wrong, 0) << "turned " << c.rotation << ", scaled " << c.sx << "x" << c.sy << ", at " << w << "x" << h;
        }
    }
    SDL_FreeSurface(src);
}

// A frame drawn only inside a damaged rectangle is the whole frame there, pixel for pixel.
TEST_F(SdlTurnedSpriteTest, AFrameDrawnThroughAClipIsTheWholeFrame) {
    BuildScene();
    const SDL_Rect damage{200, 500, 333, 357}; // across the big burst and the small ones' edges
    for (const auto& [w, h, format] : {std::tuple{720, 1280, SDL_PIXELFORMAT_ARGB8888}, std::tuple{1080, 1920, SDL_PIXELFORMAT_RGB888}}) {
        const Frame f = Draw(w, h, format, true, &damage);
        const float k = static_cast<float>(w) / SdlRenderer::LOGICAL_WIDTH;
        int compared = 0, differing = 0;
        for (int y = static_cast<int>(std::ceil(damage.y * k)); y < static_cast<int>((damage.y + damage.h) * k); ++y)
            for (int x = static_cast<int>(std::ceil(damage.x * k)); x < static_cast<int>((damage.x + damage.w) * k); ++x) {
                ++compared;
                if ((f.whole[y * w + x] & 0xFFFFFF) != (f.clipped[y * w + x] & 0xFFFFFF)) ++differing;
            }
        EXPECT_GT(compared, 100000);
        EXPECT_EQ(differing, 0) << w << "x" << h;
    }
}

} // namespace
} // namespace hero

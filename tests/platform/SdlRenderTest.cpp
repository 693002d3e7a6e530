/*
 * Builds small node trees, draws them through SDL and checks the pixels that come out. Most tests
 * place nodes under the scene root and call Shot, which writes a PNG and loads it again, so probes
 * use canvas coordinates. The sprite tests add generated pictures under a temporary assets root,
 * and the text tests attach a backend so labels are measured with real fonts. Tests of caching
 * drive SdlRenderer on a surface in memory for several frames, since reuse only shows after the
 * first. The engine is shared by the whole process, so each test starts from a reset.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include "SdlTestSupport.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/backend/sdl/SdlFontCache.h"
#include "platform/backend/sdl/SdlRenderer.h"
#include "platform/backend/sdl/SdlScreenshot.h"
#include "platform/engine/InputField.h"
#include "platform/engine/RectMask.h"
#include "platform/engine/Resources.h"
#include "platform/engine/ScreenshotHook.h"
#include "platform/engine/Time.h"

namespace hero {
namespace {

using namespace sdltest;

// What a pixel holds where nothing has been drawn.
const Rgb BLACK{0, 0, 0};

// One channel above 60 is enough, so text of any bright colour counts while the faintest smoothed
// edges do not.
bool IsInk(Rgb p) { return p.r > 60 || p.g > 60 || p.b > 60; }
// Stricter than IsInk: smoothed edges of a glyph, say (120, 0, 0), count as ink but not as red. No
// pixel can be both red and white here, as green must be below 90 for one and above 150 for the
// other.
bool IsRedInk(Rgb p) { return p.r > 150 && p.g < 90 && p.b < 90; }
bool IsWhiteInk(Rgb p) { return p.r > 150 && p.g > 150 && p.b > 150; }

class SdlRenderTest : public ::testing::Test {
protected:
    // Runs before the first test of the suite, so the dummy drivers are chosen before a test
    // draws.
    static void SetUpTestSuite() { UseDummyDrivers(); }

    void SetUp() override {
        Engine::Reset();
        dir = TempDir("render");
        // The root belongs to the current scene, so it is fetched after the reset; a test that
        // resets again has to fetch it again.
        root = Engine::Get().sceneRoot();
    }
    void TearDown() override {
        Engine::Reset();
        SdlScreenshot::Release();
        std::filesystem::remove_all(dir);
    }

    // Renders the current tree and decodes it again.
    std::unique_ptr<Picture> Shot(const std::string& name = "shot.png") {
        std::string path = (dir / name).string();
        std::string error;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(SdlScreenshot::RenderToPng(Engine::Get(), path, error)) << error;
        auto pic = std::make_unique<Picture>(path);
        EXPECT_TRUE(pic->ok()) << IMG_GetError();
        // The picture has the size of the canvas, so a node's coordinates can be used as pixel
        // positions unchanged.
        EXPECT_EQ(pic->width(), 720);
        EXPECT_EQ(pic->height(), 1280);
        return pic;
    }

    std::filesystem::path dir;
    Node* root = nullptr;
};

TEST_F(SdlRenderTest, DrawsRectAndHangulLabelWithColourTag) {
    const Color blue = Color::FromBytes(40, 90, 220);
    // PlaceAt takes the centre: 120x80 at (200, 300) covers x 140 to 260 and y 260 to 340, so the
    // probe at x 130 is 10 pixels outside.
    AddRect(PlaceAt("Rect", root, 200, 300, 120, 80), blue);
    AddLabel(PlaceAt("Hello", root, 360, 600, 600, 80), "안녕하세요 영웅", 40);
    AddLabel(PlaceAt("Warn", root, 360, 800, 600, 80), "<color=#FF0000>빨간 글자</color> 흰 글자", 40);

    auto pic = Shot();
    EXPECT_TRUE(Near(pic->At(200, 300), ToRgb(blue)));
    EXPECT_TRUE(Near(pic->At(200 - 70, 300), BLACK)) << "nothing outside the rect";

    // Hangul glyphs leave ink inside the label's rect and nowhere above it.
    EXPECT_GT(pic->Count(60, 560, 660, 640, IsInk), 400);
    EXPECT_EQ(pic->Count(0, 400, 720, 540, IsInk), 0);

    // The tagged run is red, the rest keeps the label's white.
    EXPECT_GT(pic->Count(60, 760, 660, 840, IsRedInk), 200);
    EXPECT_GT(pic->Count(60, 760, 660, 840, IsWhiteInk), 200);
    // Red ink lies left of white ink (the tagged run comes first).
    int redMaxX = 0, whiteMinX = 720;
    for (int y = 760; y < 840; ++y)
        for (int x = 0; x < 720; ++x) {
            Rgb p = pic->At(x, y);
            if (IsRedInk(p)) redMaxX = std::max(redMaxX, x);
            if (IsWhiteInk(p)) whiteMinX = std::min(whiteMinX, x);
        }
    EXPECT_LT(redMaxX, whiteMinX);
}

// Where a node lands on screen under pivot, parent scale and rotation.
TEST_F(SdlRenderTest, PlacesNodesThroughTheirTransforms) {
    const Color c = Color::FromBytes(250, 200, 30);
    // A top-left pivot: the rect spans right and down from its position.
    Node* topLeft = PlaceAt("TopLeft", root, 300, 100, 100, 50);
    // Pivot y runs upwards, so 1 is the top edge: the rect covers x 300 to 400 and y 100 to 150.
    topLeft->pivot = {0.f, 1.f};
    AddRect(topLeft, c);
    // A child of a parent scaled 2x: offset and size double.
    Node* parent = PlaceAt("Parent", root, 500, 600, 10, 10);
    // The child's offset of 20 becomes 40 and its size of 30 becomes 60, so it covers x 510 to 570
    // around 540: the probe at 565 hits and the one at 575 misses.
    parent->localScale = {2.f, 2.f};
    Node* child = Node::Create("Child", parent);
    child->anchoredPosition = {20.f, 0.f};
    child->sizeDelta = {30.f, 30.f};
    AddRect(child, c);
    // 45 degrees counter-clockwise: the bar points up and to the right on screen.
    Node* bar = PlaceAt("Bar", root, 200, 900, 100, 10);
    // The bar reaches 50 from its centre. The probe 30 right and 30 up is about 42 along it and is
    // hit; the one 40 to the right is about 28 away from its axis, far more than half its
    // thickness of 5.
    bar->localRotation = 45.f;
    AddRect(bar, c);
    // Inactive nodes and their children are not drawn.
    Node* hidden = PlaceAt("Hidden", root, 600, 1100, 80, 80);
    AddRect(hidden, c);
    // The child sits at its parent's centre, (600, 1100), so a single probe there covers both
    // nodes.
    AddRect(PlaceAt("HiddenChild", hidden, 40, 40, 20, 20), c);
    hidden->SetActive(false);

    struct Probe {
        const char* what;
        int x, y;
        bool drawn;
    } probes[] = {
        {"top-left pivot: inside", 350, 125, true},
        {"top-left pivot: left of it", 290, 125, false},
        {"top-left pivot: above it", 350, 95, false},
        {"scaled child: centre", 540, 600, true},
        {"scaled child: inner edge", 540 + 25, 600, true},
        {"scaled child: past edge", 540 + 35, 600, false},
        {"rotated bar: along diagonal", 200 + 30, 900 - 30, true},
        {"rotated bar: unrotated axis", 200 + 40, 900, false},
        {"inactive node", 600, 1100, false},
    };
    auto pic = Shot();
    for (const auto& p : probes) {
        Rgb got = pic->At(p.x, p.y);
        EXPECT_EQ(Near(got, ToRgb(c)), p.drawn) << p.what << " at " << p.x << "," << p.y;
    }
}

// Two rects cover the same area, so the centre pixel shows which was drawn last.
TEST_F(SdlRenderTest, LaterSiblingsDrawOnTop) {
    const Color red = Color::FromBytes(220, 20, 20), green = Color::FromBytes(20, 200, 20);
    Node* a = PlaceAt("A", root, 360, 640, 200, 200);
    AddRect(a, red);
    Node* b = PlaceAt("B", root, 360, 640, 200, 200);
    AddRect(b, green);
    EXPECT_TRUE(Near(Shot("1.png")->At(360, 640), ToRgb(green)));
    // B now comes before A among the siblings, so A is drawn over it.
    b->SetAsFirstSibling();
    EXPECT_TRUE(Near(Shot("2.png")->At(360, 640), ToRgb(red)));
    // sortingOrder lifts a top-level object above later ones.
    b->sortingOrder = 5;
    EXPECT_TRUE(Near(Shot("3.png")->At(360, 640), ToRgb(green)));
}

TEST_F(SdlRenderTest, FilledImagesShowOnlyTheirFraction) {
    const Color c = Color::FromBytes(30, 220, 220);
    // One gauge with two probes, usually one in the filled part and one in the empty part, so both
    // a missing fill and one that covers too much are noticed.
    struct Case {
        const char* what;
        Image::FillMethod method;
        int origin;
        float amount;
        // probes as fractions of the rect (u right, v down on screen), and whether drawn
        float u1, v1;
        bool drawn1;
        float u2, v2;
        bool drawn2;
    } cases[] = {
        {"horizontal from left", Image::FillMethod::Horizontal, 0, 0.5f, 0.25f, 0.5f, true, 0.75f, 0.5f, false},
        {"horizontal from right", Image::FillMethod::Horizontal, 1, 0.3f, 0.9f, 0.5f, true, 0.5f, 0.5f, false},
        {"vertical from bottom", Image::FillMethod::Vertical, 0, 0.5f, 0.5f, 0.75f, true, 0.5f, 0.25f, false},
        {"vertical from top", Image::FillMethod::Vertical, 1, 0.25f, 0.5f, 0.1f, true, 0.5f, 0.5f, false},
        {"radial360 quarter from top, clockwise", Image::FillMethod::Radial360, 2, 0.25f, 0.75f, 0.25f, true, 0.25f,
         0.25f, false},
        {"empty fill", Image::FillMethod::Horizontal, 0, 0.f, 0.1f, 0.5f, false, 0.9f, 0.5f, false},
    };
    for (const auto& k : cases) {
        Engine::Reset();
        // The reset has replaced the scene, so the fixture's pointer is renewed before a node is
        // placed under it.
        root = Engine::Get().sceneRoot();
        Node* n = PlaceAt("Gauge", root, 360, 640, 400, 200);
        Image* img = AddRect(n, c);
        img->type = Image::Type::Filled;
        img->fillMethod = k.method;
        img->fillOrigin = k.origin;
        img->SetFillAmount(k.amount);
        auto pic = Shot();
        // The 400x200 rect centred on (360, 640) has its top left corner at (160, 540); u 0.25
        // thus lands on x 260.
        auto at = [&](float u, float v) { return pic->At(160 + static_cast<int>(u * 400), 540 + static_cast<int>(v * 200)); };
        EXPECT_EQ(Near(at(k.u1, k.v1), ToRgb(c)), k.drawn1) << k.what << " (first probe)";
        EXPECT_EQ(Near(at(k.u2, k.v2), ToRgb(c)), k.drawn2) << k.what << " (second probe)";
    }
}

TEST_F(SdlRenderTest, RectMaskClipsChildren) {
    const Color view = Color::FromBytes(60, 60, 60), item = Color::FromBytes(200, 120, 40);
    Node* viewport = PlaceAt("Viewport", root, 360, 640, 200, 100);
    AddRect(viewport, view);
    viewport->AddComponent<RectMask>();
    Node* content = Node::Create("Item", viewport);
    // Twice as wide as the mask: unclipped the item would cover x 160 to 560, while the mask ends
    // at 460. The probe at x 510 lies between the two edges.
    content->sizeDelta = {400.f, 60.f};
    AddRect(content, item);
    auto pic = Shot();
    EXPECT_TRUE(Near(pic->At(360, 640), ToRgb(item)));
    EXPECT_TRUE(Near(pic->At(360 + 150, 640), BLACK)) << "the child is cut at the mask's edge";
}

// Adds a directory of generated pictures to the render fixture and makes it the assets root, so
// the tests need none of the game's own art.
class SdlSpriteTest : public SdlRenderTest {
protected:
    void SetUp() override {
        SdlRenderTest::SetUp();
        // Read before the root is changed; TearDown puts it back, as the setting is static and
        // would otherwise point the next test at a removed directory.
        previousRoot = Resources::assetsRoot();
        assets = dir / "assets";
        std::filesystem::create_directories(assets / "Test");
        // 4x2 pixels: left half white, right half pure blue.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Rect left{0, 0, 2, 2}, right{2, 0, 2, 2};
        SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 255, 255, 255));
        SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 0, 255, 255));
        // Sprite names leave out the extension: this file is loaded as "Test/halves".
        ASSERT_EQ(IMG_SavePNG(s, (assets / "Test" / "halves.png").string().c_str()), 0);
        SDL_FreeSurface(s);
        // A file with the right name that is not a picture.
        FILE* f = fopen((assets / "Test" / "broken.png").string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs("not a png", f);
        fclose(f);
        Resources::SetAssetsRoot(assets.string());
    }
    void TearDown() override {
        // Restored before the base class deletes the directory the current root points to.
        Resources::SetAssetsRoot(previousRoot);
        SdlRenderTest::TearDown();
    }
    std::filesystem::path assets;
    std::string previousRoot;
};

// Stretched to 400 pixels, a texel is 100 wide and the white half meets the blue one at x 360. The
// probes at 260 and 460 are well away from that border, so smoothing there cannot reach them.
TEST_F(SdlSpriteTest, DrawsSpriteTintedByColour) {
    Node* n = PlaceAt("Icon", root, 360, 640, 400, 200);
    Image* img = AddRect(n, Color::FromBytes(255, 0, 0));
    ASSERT_TRUE(img->SetSprite("Test/halves"));
    auto pic = Shot();
    // White texels take the tint; blue ones times red give black.
    EXPECT_TRUE(Near(pic->At(360 - 100, 640), {255, 0, 0}, 8));
    EXPECT_TRUE(Near(pic->At(360 + 100, 640), {0, 0, 0}, 8));

    // Black in the tinted picture looks the same as an empty background; the untinted one shows
    // that the blue half is really drawn.
    img->color = Color::White();
    auto plain = Shot("plain.png");
    EXPECT_TRUE(Near(plain->At(360 - 100, 640), {255, 255, 255}, 8));
    EXPECT_TRUE(Near(plain->At(360 + 100, 640), {0, 0, 255}, 8));
}

// Three ways for a sprite to fail, and in each the image must stay visible as a plain rect of its
// colour.
TEST_F(SdlSpriteTest, MissingOrBrokenSpriteFallsBackToColourRect) {
    const Color c = Color::FromBytes(120, 200, 60);
    Image* missing = AddRect(PlaceAt("Missing", root, 200, 400, 100, 100), c);
    EXPECT_FALSE(missing->SetSprite("Nope/not_there"));
    EXPECT_EQ(missing->sprite, nullptr);
    Image* escaping = AddRect(PlaceAt("Escaping", root, 500, 400, 100, 100), c);
    // A name that climbs out with ".." gives false as well, and the image keeps its colour.
    EXPECT_FALSE(escaping->SetSprite("../../etc/passwd"));
    // A sprite whose file does not decode is drawn as its colour too.
    Image* broken = AddRect(PlaceAt("Broken", root, 360, 800, 100, 100), c);
    // The result is not checked, since the file exists and the failure may only come when it is
    // decoded; what counts is the picture.
    broken->SetSprite("Test/broken");
    auto pic = Shot();
    EXPECT_TRUE(Near(pic->At(200, 400), ToRgb(c)));
    EXPECT_TRUE(Near(pic->At(500, 400), ToRgb(c)));
    EXPECT_TRUE(Near(pic->At(360, 800), ToRgb(c)));
}

// Attaches a backend to the engine so that widths come from the fonts the text is drawn with. A
// test that resets the engine must attach it again.
class SdlTextTest : public SdlRenderTest {
protected:
    void SetUp() override {
        SdlRenderTest::SetUp();
        Engine::Get().SetBackend(&backend);
    }
    void TearDown() override {
        // Detached first: the backend is a member and goes away with the fixture, while the engine
        // lives on.
        Engine::Get().SetBackend(nullptr);
        SdlRenderTest::TearDown();
    }
    // Horizontal extent of ink in a band of rows; {-1,-1} when there is none.
    static std::pair<int, int> InkSpan(const Picture& pic, int y0, int y1) {
        // Both ends are inclusive, so the width is hi - lo + 1; the row y1 itself is not looked
        // at.
        int lo = -1, hi = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < pic.width(); ++x)
                if (IsInk(pic.At(x, y))) {
                    if (lo < 0 || x < lo) lo = x;
                    hi = std::max(hi, x);
                }
        return {lo, hi};
    }
    SdlBackend backend; // never opened: it only measures here
};

TEST_F(SdlTextTest, PreferredWidthFollowsTheText) {
    Label* shortLabel = AddLabel(PlaceAt("Short", root, 360, 200, 700, 60), "골드", 30);
    Label* longLabel = AddLabel(PlaceAt("Long", root, 360, 300, 700, 60), "골드 1,234,567 획득", 30);
    Label* bigger = AddLabel(PlaceAt("Big", root, 360, 400, 700, 60), "<size=60>골드</size>", 30);

    EXPECT_GT(shortLabel->GetPreferredWidth(), 0.f);
    EXPECT_GT(longLabel->GetPreferredWidth(), shortLabel->GetPreferredWidth() * 2);
    // Size 60 against 30 should be about double; 1.7 leaves room for the rounding of glyph widths.
    EXPECT_GT(bigger->GetPreferredWidth(), shortLabel->GetPreferredWidth() * 1.7f);
    // Real glyph metrics, not the headless estimate.
    EXPECT_NE(longLabel->GetPreferredWidth(),
              Engine::DefaultMeasureText(longLabel->text(), 30, FontStyle::Normal));
}

TEST_F(SdlTextTest, CharactersTheUIFontLacksAreDrawnByTheFallbackFaces) {
    SdlFontCache& fonts = SdlFontCache::Instance();
    // The fallback faces are files of the system, so without them the test is skipped rather than
    // failed.
    if (!std::filesystem::exists(SdlFontCache::FALLBACK_CJK) || !std::filesystem::exists(SdlFontCache::FALLBACK_EMOJI))
        GTEST_SKIP() << "fonts-noto-cjk / fonts-noto-color-emoji not installed (scripts/setup installs them)";
    // An emoji, a CJK extension character, a kana: what a nickname or a mail may hold.
    struct Case {
        const char* what;
        const char* text;
        char32_t codePoint;
        // The expected face is listed for each character, so a glyph that happens to come from the
        // wrong font is noticed, not just a missing one.
        int face;
    } cases[] = {
        {"emoji", "\xF0\x9F\x98\x80", 0x1F600, SdlFontCache::FACE_EMOJI},
        {"CJK extension B", "\xF0\xA0\xAE\xB7", 0x20BB7, SdlFontCache::FACE_CJK},
        {"kana", "\xE3\x82\x9F", 0x309F, SdlFontCache::FACE_CJK},
    };
    int y = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(backend.CanDrawCharacter(c.codePoint));
        EXPECT_EQ(fonts.FaceFor(c.codePoint), c.face);
        // The character stands between two letters, so in a centred label it lies around x 360,
        // where its ink is counted later.
        Label* l = AddLabel(PlaceAt(c.what, root, 360, y, 700, 80), std::string("A") + c.text + "B", 40);
        // As wide as three characters, not two and a box.
        EXPECT_GT(l->GetPreferredWidth(), Engine::Get().MeasureText("AB", 40, FontStyle::Normal) + 20.f);
        y += 200;
    }
    auto pic = Shot();
    // Labels were placed 200 apart from y 200, so character k has its band around 200 + 200 * k:
    // 160 to 240, then 360 to 440, then 560 to 640. The 40 pixel wide window leaves the letters
    // beside it mostly out.
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(pic->Count(340, 160 + 200 * k, 380, 240 + 200 * k, IsInk), 30) << cases[k].what << " drew nothing";
}

// Bold can be asked for by the label's style or by a tag in its text; both have to lead to the
// heavier face. The same words are drawn three times at the same size, so more ink can only come
// from heavier strokes.
TEST_F(SdlTextTest, BoldUsesTheHeavierFace) {
    Label* regular = AddLabel(PlaceAt("Regular", root, 360, 300, 700, 80), "영웅 Hero", 40);
    Label* bold = AddLabel(PlaceAt("Bold", root, 360, 500, 700, 80), "영웅 Hero", 40);
    bold->fontStyle = FontStyle::Bold;
    Label* tagged = AddLabel(PlaceAt("Tagged", root, 360, 700, 700, 80), "<b>영웅 Hero</b>", 40);
    (void)regular;
    (void)tagged;
    auto pic = Shot();
    const int regularInk = pic->Count(0, 260, 720, 340, IsInk);
    // At least 15 percent more ink, so small differences in smoothing do not pass for bold.
    EXPECT_GT(pic->Count(0, 460, 720, 540, IsInk), regularInk * 1.15);
    EXPECT_GT(pic->Count(0, 660, 720, 740, IsInk), regularInk * 1.15);
}

// Ties measuring to drawing: layout relies on GetPreferredWidth, so the ink has to be as wide as
// it says and begin or end where the alignment puts it.
TEST_F(SdlTextTest, DrawnTextMatchesItsMeasuredWidthAndAlignment) {
    struct Case {
        const char* what;
        TextAnchor anchor;
    } cases[] = {{"left", TextAnchor::MiddleLeft}, {"centre", TextAnchor::MiddleCenter}, {"right", TextAnchor::MiddleRight}};
    for (const auto& k : cases) {
        Engine::Reset();
        // The reset precedes this, so the backend is attached anew; otherwise the width would not
        // come from the fonts used for drawing.
        Engine::Get().SetBackend(&backend);
        root = Engine::Get().sceneRoot();
        // The rect spans x 60..660, y 610..670.
        Label* l = AddLabel(PlaceAt("L", root, 360, 640, 600, 60), "영웅의 모험 Lv 12", 36);
        l->alignment = k.anchor;
        const float w = l->GetPreferredWidth();
        auto pic = Shot();
        auto [lo, hi] = InkSpan(*pic, 600, 680);
        // InkSpan gives -1 for an empty band; stopping here keeps the later checks from comparing
        // positions that do not exist.
        ASSERT_GE(lo, 0) << k.what;
        // Glyphs have a little empty space at their sides, so ink and measured width may differ by
        // up to 6 pixels.
        EXPECT_NEAR(hi - lo + 1, w, 6.f) << k.what;
        if (k.anchor == TextAnchor::MiddleLeft) {
            EXPECT_NEAR(lo, 60, 5) << k.what;
        } else if (k.anchor == TextAnchor::MiddleRight) {
            EXPECT_NEAR(hi, 660, 5) << k.what;
        } else {
            EXPECT_NEAR((lo + hi) / 2.0, 360, 5) << k.what;
        }
    }
}

TEST_F(SdlTextTest, WrapsWithinTheRectUnlessOverflowing) {
    const std::string text = "오늘의 보상을 받으려면 상자를 열어 주세요";
    Label* wrapped = AddLabel(PlaceAt("Wrapped", root, 360, 400, 240, 300), text, 32);
    wrapped->alignment = TextAnchor::UpperLeft;
    Label* overflow = AddLabel(PlaceAt("Overflow", root, 360, 1000, 240, 60), text, 32);
    overflow->alignment = TextAnchor::MiddleLeft;
    overflow->horizontalOverflow = TextOverflow::Overflow;
    auto pic = Shot();

    // Wrapped: several lines, all inside x 240..480.
    EXPECT_EQ(pic->Count(0, 250, 238, 550, IsInk), 0);
    EXPECT_EQ(pic->Count(483, 250, 720, 550, IsInk), 0);
    int inkRows = 0;
    for (int y = 250; y < 550; ++y)
        if (pic->Count(240, y, 480, y + 1, IsInk) > 0) ++inkRows;
    // Two lines of size 32 leave ink in about 64 rows at most, so more than that takes a third.
    EXPECT_GT(inkRows, 32 * 2) << "at least three lines of text";
    // Overflow: one line running past the rect's right edge.
    auto [lo, hi] = InkSpan(*pic, 960, 1040);
    EXPECT_NEAR(lo, 240, 5);
    // The rect ends at x 480; ink beyond 580 shows that the line was neither wrapped nor cut
    // there.
    EXPECT_GT(hi, 480 + 100);
}

TEST_F(SdlTextTest, LineBreaksAndUnknownTagsStayVisible) {
    Label* l = AddLabel(PlaceAt("Multi", root, 360, 640, 700, 400), "첫 줄\n둘째 줄 <sparkle>", 40);
    // A tag the label does not know is kept as text, so a player's angle brackets do not vanish.
    EXPECT_NE(l->GetPlainText().find("<sparkle>"), std::string::npos);
    auto pic = Shot();
    // Two separated bands of ink.
    std::vector<bool> rows;
    // One flag for each of the 400 rows of the label's rect, true where the row holds ink.
    for (int y = 440; y < 840; ++y) rows.push_back(pic->Count(0, y, 720, y + 1, IsInk) > 0);
    int bands = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] && (i == 0 || !rows[i - 1])) ++bands;
    EXPECT_EQ(bands, 2);
}

// The text starts at the field's left edge, x 60, so the caret is looked for just behind 60 plus
// the measured width, in a strip 7 pixels wide.
TEST_F(SdlTextTest, FocusedFieldShowsABlinkingCaretAfterItsText) {
    Node* n = PlaceAt("InputNickname", root, 360, 640, 600, 60);
    // Positions are relative to the parent's top left corner: (300, 30) is the middle of the
    // 600x60 field, so label and field cover the same area.
    Label* text = AddLabel(PlaceAt("Text", n, 300, 30, 600, 60), "영웅", 36);
    text->alignment = TextAnchor::MiddleLeft;
    auto* field = n->AddComponent<InputField>();
    field->textComponent = text;
    field->SetText("영웅");
    const float end = 60 + text->GetPreferredWidth();
    auto caretInk = [&](const Picture& pic) {
        return pic.Count(static_cast<int>(end) + 1, 610, static_cast<int>(end) + 8, 670, IsInk);
    };
    // The time is set by hand, as taking a shot does not step the engine. The first shot, without
    // focus, also proves that the text itself leaves no ink in the strip.
    Time::unscaledTime = 0.25;
    EXPECT_EQ(caretInk(*Shot("unfocused.png")), 0);
    field->ActivateInputField();
    EXPECT_GT(caretInk(*Shot("on.png")), 20);
    // Half a second later the caret is in the hidden part of its blink.
    Time::unscaledTime = 0.75;
    EXPECT_EQ(caretInk(*Shot("off.png")), 0) << "the caret blinks";
}

// Rasterised labels are reused while nothing about them changes.
// Later frames draw sprites from copies made at their drawn size and tint, trimmed to their
// visible pixels; the picture must not change when they take over from the first frame's path.
TEST_F(SdlSpriteTest, CopiesAtDrawnSizeDrawTheSamePictureAsTheFirstFrame) {
    // 16x16: a transparent 4-pixel margin around a gradient with a half-transparent corner.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
            // The visible part is x and y 4 to 11; within it the 2x2 pixels from (10, 10) on get
            // an alpha of 128, about half.
            const Uint8 a = !inside ? 0 : (x >= 10 && y >= 10 ? 128 : 255);
            SDL_Rect px{x, y, 1, 1};
            // SDL_FillRect writes the value as it is, without blending, so the alpha ends up in
            // the file exactly.
            SDL_FillRect(s, &px, SDL_MapRGBA(s->format, static_cast<Uint8>(x * 16), static_cast<Uint8>(y * 16), 200, a));
        }
    ASSERT_EQ(IMG_SavePNG(s, (assets / "Test" / "margin.png").string().c_str()), 0);
    SDL_FreeSurface(s);

    // Each case is one way a copy could differ from the original: scaling, tint, fading, 1:1, a
    // part off the canvas, rotation, and a picture without transparent pixels.
    struct Case { const char* name; float x, y, w, h, rotation; Color tint; };
    const Case cases[] = {
        {"Scaled", 150, 200, 160, 160, 0, Color::White()},
        {"Tinted", 450, 200, 96, 96, 0, Color::FromBytes(255, 120, 40)},
        {"Faded", 150, 500, 64, 64, 0, Color{1.f, 1.f, 1.f, 0.5f}},
        {"OneToOne", 450, 500, 16, 16, 0, Color::White()},
        {"HalfOffScreen", 0, 800, 200, 120, 0, Color::FromBytes(120, 255, 120)},
        {"Rotated", 450, 900, 120, 120, 30, Color::White()},
        {"Opaque", 360, 1150, 300, 80, 0, Color::White()},
    };
    for (const Case& c : cases) {
        Node* n = PlaceAt(c.name, root, c.x, c.y, c.w, c.h);
        n->localRotation = c.rotation;
        Image* img = AddRect(n, c.tint);
        ASSERT_TRUE(img->SetSprite(std::string("Test/") + (std::string(c.name) == "Opaque" ? "halves" : "margin")));
    }

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    std::vector<Uint32> first, later;
    auto grab = [&](std::vector<Uint32>& out) {
        // SDL collects draw commands, so they have to be flushed before the surface's pixels are
        // read.
        SDL_RenderFlush(sdl);
        const auto* px = static_cast<const Uint32*>(surface->pixels);
        out.assign(px, px + 720 * 1280);
    };
    {
        // Lives in its own block so that it is gone, with the textures it made, before the SDL
        // renderer is destroyed.
        SdlRenderer renderer(sdl, SdlFontCache::Instance());
        renderer.Draw(Engine::Get());
        grab(first);
        EXPECT_EQ(renderer.scaledSpriteBytes(), 0u) << "no copy before a size has held for two frames";
        // By now the sizes have held long enough for copies to be made, so the last of these
        // frames is the one to compare.
        for (int i = 0; i < 3; ++i) renderer.Draw(Engine::Get());
        grab(later);
        EXPECT_GT(renderer.scaledSpriteBytes(), 0u) << "the steady sizes are drawn from copies";
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);

    int differing = 0, drawn = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        // Alpha is masked out; a pixel counts as drawn if it was not black in the first frame.
        if ((first[i] & 0xFFFFFF) != 0) ++drawn;
        int worst = 0;
        // Takes the largest difference among the three colour channels; a pixel counts as changed
        // when it exceeds 24.
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(static_cast<int>((first[i] >> shift) & 255) -
                                             static_cast<int>((later[i] >> shift) & 255)));
        if (worst > 24) ++differing;
    }
    // Without this an empty picture would match an empty picture and pass.
    ASSERT_GT(drawn, 10000);
    // Edges may fall a pixel apart where the copy's size was rounded; nothing more.
    EXPECT_LT(differing, drawn / 50) << differing << " of " << drawn << " drawn pixels changed";
}

// A size an animation comes back to (a bullet growing through the sizes the last one did) gets
// its copy too, though never held two frames in a row; the picture stays the first frame's.
TEST_F(SdlSpriteTest, SizesThatRecurGetCopiesThatDrawTheSamePicture) {
    Node* n = PlaceAt("Pulse", root, 360, 640, 100, 100);
    ASSERT_TRUE(AddRect(n, Color::White())->SetSprite("Test/halves"));
    // Shown in turn, so the size differs from one frame to the next and the rule of two equal
    // frames in a row does not apply.
    const float sizes[3] = {100.f, 137.f, 171.f};
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    std::vector<Uint32> firstOf[3];
    {
        // The surface is passed along here, unlike in the test above, which lets the renderer
        // write copies straight onto it.
        SdlRenderer renderer(sdl, SdlFontCache::Instance(), surface);
        for (int frame = 0; frame < 9; ++frame) {
            n->sizeDelta = {sizes[frame % 3], sizes[frame % 3] * 0.6f};
            renderer.Draw(Engine::Get());
            SDL_RenderFlush(sdl);
            const auto* px = static_cast<const Uint32*>(surface->pixels);
            std::vector<Uint32> now(px, px + 720 * 1280);
            // The first round, frames 0 to 2, records each size before copies exist. Frames 3 to 8
            // go through the sizes twice more and must match exactly, with no tolerance: frame 7
            // is compared with frame 1.
            if (frame < 3) {
                firstOf[frame] = std::move(now);
                EXPECT_EQ(renderer.scaledSpriteBytes(), 0u) << "a size seen once has no copy";
            } else {
                EXPECT_TRUE(now == firstOf[frame % 3]) << "frame " << frame;
            }
        }
        // Three copies of four bytes per pixel, each at least as large as the smallest size of
        // 100x60, make 72000 bytes or more.
        EXPECT_GE(renderer.scaledSpriteBytes(), 3u * 100u * 60u * 4u) << "each recurring size has its copy";
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

// Sprite copies blitted straight onto the target (run-length encoded) and half-transparent
// fills blended there must draw exactly what the renderer draws: at 1:1 and on a letterboxed,
// scaled output, with and without an alpha channel; inside and across a mask; half off the
// canvas; tinted; with half-transparent pixels (which stay textures); fills off whole pixels.
TEST_F(SdlSpriteTest, BlittedCopiesAndFillsDrawExactlyWhatTheRendererDraws) {
    // 12x10 pixel art: transparent margins and holes around opaque colours.
    SDL_Surface* art = SDL_CreateRGBSurfaceWithFormat(0, 12, 10, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            // The inked area keeps a transparent margin, and leaving out every fifth diagonal
            // punches holes into it, so a row holds several separate runs.
            const bool ink = x >= 2 && x < 11 && y >= 1 && y < 9 && (x + y) % 5 != 0;
            SDL_Rect px{x, y, 1, 1};
            SDL_FillRect(art, &px, SDL_MapRGBA(art->format, static_cast<Uint8>(x * 20), 90, static_cast<Uint8>(y * 25),
                                               ink ? 255 : 0));
        }
    ASSERT_EQ(IMG_SavePNG(art, (assets / "Test" / "art.png").string().c_str()), 0);
    // The same art with one half-transparent pixel.
    SDL_Rect soft{5, 5, 1, 1};
    SDL_FillRect(art, &soft, SDL_MapRGBA(art->format, 250, 250, 250, 100));
    ASSERT_EQ(IMG_SavePNG(art, (assets / "Test" / "soft.png").string().c_str()), 0);
    SDL_FreeSurface(art);

    Node* bg = PlaceAt("Bg", root, 360, 640, 720, 1280);
    AddRect(bg, Color::FromBytes(30, 60, 90));
    // A null sprite makes the case a plain fill; masked ones become children of the mask.
    struct Case { const char* name; const char* sprite; float x, y, w, h; Color tint; bool masked; };
    // Order matters: nodes are drawn in the order they are listed, so Dim darkens the sprites
    // before it and the later fills blend over the result. The fractional positions make edges
    // fall between pixels, where the two ways of drawing could round differently.
    const Case cases[] = {
        {"OneToOne", "art", 100, 100, 12, 10, Color::White(), false},
        {"Scaled", "art", 300, 200, 123, 97, Color::White(), false},
        {"Tinted", "art", 520, 260, 90, 75, Color::FromBytes(255, 140, 60), false},
        {"OffCanvas", "art", 10, 600, 150, 120, Color::White(), false},
        {"HalfTransparent", "soft", 400, 700, 96, 80, Color::White(), false},
        {"Faded", "art", 200, 1000, 80, 70, Color{1.f, 1.f, 1.f, 0.5f}, false},
        {"InsideMask", "art", 260, 430, 60, 50, Color::White(), true},
        {"AcrossMask", "art", 345, 480, 90, 70, Color::White(), true},
        {"Dim", nullptr, 360, 640, 720, 1280, Color{0.f, 0.f, 0.f, 0.7f}, false},
        {"Band", nullptr, 333.3f, 901.7f, 611.5f, 113.2f, Color::FromBytes(200, 40, 90, 184), false},
        {"Overlap", nullptr, 380.5f, 930.25f, 40.75f, 300.5f, Color{0.2f, 0.9f, 0.4f, 0.33f}, false},
        {"Sliver", nullptr, 50.2f, 50.2f, 0.4f, 30.f, Color::FromBytes(255, 255, 255, 128), false},
        {"FillOffCanvas", nullptr, 700.f, 1270.f, 90.f, 60.f, Color::FromBytes(255, 255, 0, 100), false},
        {"FillInMask", nullptr, 300.5f, 450.5f, 300.f, 40.f, Color::FromBytes(255, 0, 0, 77), true},
    };
    // Covers x 215 to 385 and y 390 to 510. InsideMask, x 230 to 290, fits within; AcrossMask, x
    // 300 to 390 and y 445 to 515, is cut at the right and at the bottom.
    Node* mask = PlaceAt("Mask", root, 300, 450, 170, 120);
    mask->AddComponent<RectMask>();
    for (const Case& c : cases) {
        // Mask children are placed in screen terms through the mask's own top-left.
        Node* n = c.masked ? PlaceAt(c.name, mask, c.x - 215, c.y - 390, c.w, c.h) : PlaceAt(c.name, root, c.x, c.y, c.w, c.h);
        Image* image = AddRect(n, c.tint);
        if (c.sprite) {
            ASSERT_TRUE(image->SetSprite(std::string("Test/") + c.sprite));
        }
    }

    // Steady frames, so every size has its copy.
    auto draw = [](int width, int height, Uint32 format, bool blit) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format);
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
        EXPECT_NE(sdl, nullptr) << SDL_GetError();
        // SDL scales the canvas to the output and centres it, leaving bars where the proportions
        // differ.
        SDL_RenderSetLogicalSize(sdl, SdlRenderer::LOGICAL_WIDTH, SdlRenderer::LOGICAL_HEIGHT);
        std::vector<Uint32> out;
        {
            SdlRenderer renderer(sdl, SdlFontCache::Instance(), blit ? surface : nullptr);
            for (int i = 0; i < 4; ++i) renderer.Draw(Engine::Get());
            SDL_RenderFlush(sdl);
            EXPECT_GT(renderer.scaledSpriteBytes(), 0u);
        }
        for (int y = 0; y < height; ++y) {
            // Copied row by row, because the pitch of a surface may be larger than its visible
            // width.
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
            out.insert(out.end(), row, row + width);
        }
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
        return out;
    };
    struct Output { int w, h; Uint32 format; };
    // The scale is the smaller of the two ratios: 500x1100 gives 500/720, about 0.69, with bars
    // above and below; 1000x1280 stays at 1 with 140 pixels on either side; 811x1501 enlarges to
    // about 1.13.
    for (const Output o : {Output{720, 1280, SDL_PIXELFORMAT_ARGB8888}, Output{600, 1000, SDL_PIXELFORMAT_ARGB8888},
                           Output{500, 1100, SDL_PIXELFORMAT_RGB888}, Output{1000, 1280, SDL_PIXELFORMAT_RGB888},
                           Output{437, 777, SDL_PIXELFORMAT_ARGB8888}, Output{811, 1501, SDL_PIXELFORMAT_RGB888}}) {
        const std::vector<Uint32> plain = draw(o.w, o.h, o.format, false), blitted = draw(o.w, o.h, o.format, true);
        ASSERT_EQ(plain.size(), blitted.size());
        int differing = 0, firstX = -1, firstY = -1;
        std::set<Uint32> colours;
        for (size_t i = 0; i < plain.size(); ++i) {
            // Exact on a target with alpha. Without alpha (a window's surface) the padding byte
            // carries nothing, and SDL's blended copy there puts opaque pixels a shade off, which
            // the encoded blit copies as they are: one step per channel at most.
            bool same = plain[i] == blitted[i];
            if (o.format == SDL_PIXELFORMAT_RGB888) {
                same = true;
                for (int shift : {0, 8, 16})
                    same = same && std::abs(static_cast<int>((plain[i] >> shift) & 255) -
                                            static_cast<int>((blitted[i] >> shift) & 255)) <= 1;
            }
            // Only differing pixels raise the count, and the first of them is kept for the
            // message: index i lies in column i % w and row i / w.
            if (!same && differing++ == 0) {
                firstX = static_cast<int>(i % o.w);
                firstY = static_cast<int>(i / o.w);
            }
            colours.insert(plain[i]);
        }
        EXPECT_EQ(differing, 0) << o.w << "x" << o.h << ", first at " << firstX << "," << firstY << std::hex << " " << (firstY >= 0 ? plain[firstY * o.w + firstX] : 0) << " vs " << (firstY >= 0 ? blitted[firstY * o.w + firstX] : 0);
        const size_t inked = colours.size(); // the art's gradients, tinted, faded and dimmed
        // Two blank pictures would be equal too; more than 200 colours show that the sprites are
        // in them.
        EXPECT_GT(inked, 200u) << o.w << "x" << o.h << ": the sprites were drawn";
    }
}

// Turning text into pixels is costly, so a label's texture is kept until something that shapes its
// glyphs changes. The renderer's own counter tells a redrawn label from a reused one, which the
// picture could not.
TEST(SdlRendererCache, RasterisesALabelOnlyWhenItChanges) {
    UseDummyDrivers();
    Engine::Reset();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    {
        SdlRenderer renderer(sdl, SdlFontCache::Instance());
        Label* l = AddLabel(PlaceAt("L", Engine::Get().sceneRoot(), 360, 640, 400, 60), "점수 100", 30);
        renderer.Draw(Engine::Get());
        renderer.Draw(Engine::Get());
        EXPECT_EQ(renderer.labelRasterizations(), 1u);
        // Colour alpha and position are applied when the finished texture is drawn, so the count
        // stays at 1.
        l->color.a = 0.5f; // a fade changes only the draw tint
        l->node->anchoredPosition.x += 10.f;
        renderer.Draw(Engine::Get());
        EXPECT_EQ(renderer.labelRasterizations(), 1u);
        // New text needs new glyphs, and so does the new font size below: the count goes to 2 and
        // then to 3.
        l->SetText("점수 200");
        renderer.Draw(Engine::Get());
        EXPECT_EQ(renderer.labelRasterizations(), 2u);
        l->fontSize = 40;
        renderer.Draw(Engine::Get());
        EXPECT_EQ(renderer.labelRasterizations(), 3u);
        // A destroyed label's texture is dropped after a while.
        Node::Destroy(l->node);
        Engine::Get().Step(0.016f);
        // The cache ages by frames drawn, not by the clock, since the loop only calls Draw. The
        // extra 61 frames leave room beyond the limit itself.
        for (uint64_t i = 0; i < SdlRenderer::LABEL_TEXTURE_TTL + 61; ++i) renderer.Draw(Engine::Get());
        EXPECT_EQ(renderer.cachedLabelCount(), 0u);
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    Engine::Reset();
}

// Goes through the hook as the engine does, without naming the SDL code, once with a path that can
// be written and once with one that cannot.
TEST(SdlScreenshotHook, RegistersAndReportsUnwritableFiles) {
    UseDummyDrivers();
    Engine::Reset();
    SdlScreenshot::Register();
    auto dir = TempDir("hook");
    std::string error;
    EXPECT_TRUE(ScreenshotHook::Take((dir / "ok.png").string(), error)) << error;
    EXPECT_TRUE(std::filesystem::exists(dir / "ok.png"));
    // Cleared so that the text checked below can only come from the failing call.
    error.clear();
    // The directory does not exist and is not created for the caller; the message has to name the
    // path.
    EXPECT_FALSE(ScreenshotHook::Take((dir / "no_such_dir" / "x.png").string(), error));
    EXPECT_NE(error.find("no_such_dir"), std::string::npos) << error;
    // The hook is static, so it is emptied before the screenshot's own resources are released, and
    // a later test does not inherit it.
    ScreenshotHook::Set(nullptr);
    SdlScreenshot::Release();
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace hero

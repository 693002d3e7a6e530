// A new scene is got ready while it is drawn: sprite files decode on worker threads, hidden
// labels are laid out over the following frames. None of it may change the picture.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SdlTestSupport.h"
#include "platform/backend/sdl/SdlFontCache.h"
#include "platform/backend/sdl/SdlRenderer.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"

namespace hero {
namespace {

using namespace sdltest;

class SdlWarmTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UseDummyDrivers(); }
    void SetUp() override {
        Engine::Reset();
        dir = TempDir("warm");
        previousRoot = Resources::assetsRoot();
        std::filesystem::create_directories(dir / "Test");
        // A few distinct pictures: each a gradient of its own, with a transparent border.
        for (int k = 0; k < 6; ++k) {
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 24, 16, 32, SDL_PIXELFORMAT_ARGB8888);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 24; ++x) {
                    SDL_Rect px{x, y, 1, 1};
                    const bool ink = x > 0 && y > 0 && x < 23 && y < 15;
                    SDL_FillRect(s, &px, SDL_MapRGBA(s->format, static_cast<Uint8>(x * 10 + k * 30),
                                                     static_cast<Uint8>(y * 15), static_cast<Uint8>(k * 40), ink ? 255 : 0));
                }
            ASSERT_EQ(IMG_SavePNG(s, (dir / "Test" / ("p" + std::to_string(k) + ".png")).string().c_str()), 0);
            SDL_FreeSurface(s);
        }
        Resources::SetAssetsRoot(dir.string());
        surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(sdl, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        Engine::Reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
        Resources::SetAssetsRoot(previousRoot);
        std::filesystem::remove_all(dir);
    }

    // A scene of labels of every kind (Hangul, bold, tagged colours, wrapped, shrunk to fit) and
    // sprites, some under a hidden panel.
    static void Build(Node& root) {
        AddRect(PlaceAt("Bg", &root, 360, 640, 720, 1280), Color::FromBytes(20, 30, 40));
        for (int i = 0; i < 24; ++i) {
            Node* n = PlaceAt("L" + std::to_string(i), &root, 180 + (i % 2) * 360, 60 + i * 50, 340, 44);
            Label* l = AddLabel(n, i % 3 == 0 ? "용사의 검 +" + std::to_string(i) : "<color=#ff8040>골드</color> " + std::to_string(i * 1234), 22 + i % 5);
            if (i % 4 == 1) l->fontStyle = FontStyle::Bold;
            l->horizontalOverflow = TextOverflow::Overflow;
            if (i % 6 == 2) {
                l->horizontalOverflow = TextOverflow::Wrap;
                l->SetText("줄이 넘치면 다음 줄로 내려가는 긴 설명 문장입니다 " + std::to_string(i));
            }
            if (i % 5 == 3) {
                l->shrinkToFit = true;
                l->SetText("아주 아주 길어서 칸에 맞춰 줄어드는 글자 " + std::to_string(i));
            }
            ASSERT_TRUE(AddRect(PlaceAt("S" + std::to_string(i), &root, 40 + (i % 2) * 640, 60 + i * 50, 48, 32),
                                Color::White())->SetSprite("Test/p" + std::to_string(i % 4)));
        }
        Node* hidden = PlaceAt("Hidden", &root, 360, 640, 600, 400);
        AddRect(hidden, Color::FromBytes(60, 60, 90));
        AddLabel(PlaceAt("HiddenTitle", hidden, 300, 60, 500, 60), "숨은 창의 제목", 36);
        AddLabel(PlaceAt("HiddenBody", hidden, 300, 200, 500, 60), "보상 <color=#ffff00>1,000</color> 골드", 28);
        ASSERT_TRUE(AddRect(PlaceAt("HiddenIcon", hidden, 300, 320, 96, 64), Color::White())->SetSprite("Test/p5"));
        hidden->SetActive(false);
    }

    std::vector<Uint32> Grab() {
        SDL_RenderFlush(sdl);
        const auto* px = static_cast<const Uint32*>(surface->pixels);
        return {px, px + 720 * 1280};
    }

    std::filesystem::path dir;
    std::string previousRoot;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
};

// Warmed (sprites decoded on workers, hidden labels laid out ahead) or not, every frame
// of a new scene is the same picture, hidden panel shown or not; and a panel warmed while hidden
// lays out nothing more when it is shown.
TEST_F(SdlWarmTest, AWarmedSceneDrawsThePictureOfAColdOne) {
    std::vector<std::vector<Uint32>> frames[2];
    uint64_t laidOutWhenShown[2] = {0, 0};
    for (int warm = 0; warm < 2; ++warm) {
        SdlRenderer renderer(sdl, SdlFontCache::Instance(), surface);
        renderer.SetWarming(warm == 1);
        SceneManager::Register("Warm", [](Node& root) { Build(root); });
        SceneManager::LoadScene("Warm");
        Engine::Get().Step(1.f / 60.f);
        for (int i = 0; i < 4; ++i) {
            renderer.Draw(Engine::Get());
            frames[warm].push_back(Grab());
            Engine::Get().Step(1.f / 60.f);
        }
        const uint64_t before = renderer.labelRasterizations();
        Node* hidden = Engine::Get().FindObject("Hidden", true);
        ASSERT_NE(hidden, nullptr);
        hidden->SetActive(true);
        renderer.Draw(Engine::Get());
        frames[warm].push_back(Grab());
        laidOutWhenShown[warm] = renderer.labelRasterizations() - before;
        Engine::Reset();
    }
    ASSERT_EQ(frames[0].size(), frames[1].size());
    for (size_t f = 0; f < frames[0].size(); ++f) {
        int differing = 0;
        for (size_t i = 0; i < frames[0][f].size(); ++i) differing += frames[0][f][i] != frames[1][f][i];
        EXPECT_EQ(differing, 0) << "frame " << f;
    }
    EXPECT_EQ(laidOutWhenShown[0], 2u) << "cold: the panel's labels are laid out when it shows";
    EXPECT_EQ(laidOutWhenShown[1], 0u) << "warmed: they were laid out while it was hidden";
}

} // namespace
} // namespace hero

#include "TitleFixture.h"
#include "tests/platform/SdlTestSupport.h"

#include <cstdlib>
#include <memory>
#include <set>

#include "platform/backend/sdl/SdlScreenshot.h"
#include "platform/engine/InputField.h"
#include "title/TitleScene.h"

namespace hero::test {
namespace {

// Renders the title screens as a player sees them. The pictures go to HERO_SCREENSHOT_DIR when
// set (the README's pictures come from there), else next to the build.
class TitleRender : public TitleFixture {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        TitleFixture::SetUp();
        const char* dir = std::getenv("HERO_SCREENSHOT_DIR");
        outDir = dir && *dir ? dir : std::string(HERO_BINARY_DIR) + "/screenshots";
        std::filesystem::create_directories(outDir);
    }
    void TearDown() override {
        SdlScreenshot::Release();
        TitleFixture::TearDown();
    }
    // Writes the frame and reads its pixels back: a 720x1280 picture with a screen's worth of
    // distinct colours, not a blank or a few flat boxes.
    std::unique_ptr<sdltest::Picture> Shot(const std::string& name) {
        std::string path = outDir + "/" + name;
        std::string error;
        EXPECT_TRUE(SdlScreenshot::RenderToPng(Engine::Get(), path, error)) << error;
        auto pic = std::make_unique<sdltest::Picture>(path);
        EXPECT_TRUE(pic->ok()) << path;
        if (!pic->ok()) return pic;
        EXPECT_EQ(pic->width(), 720);
        EXPECT_EQ(pic->height(), 1280);
        std::set<int> colours;
        for (int y = 0; y < 1280; y += 4)
            for (int x = 0; x < 720; x += 4) {
                const sdltest::Rgb p = pic->At(x, y);
                colours.insert((p.r << 16) | (p.g << 8) | p.b);
            }
        EXPECT_GT(colours.size(), 300u) << path << " has too few colours to be the drawn screen";
        return pic;
    }
    std::string outDir;
};

TEST_F(TitleRender, TitleAndNicknameWindow) {
    OpenTitleUntilReady();
    Seconds(9.f);
    auto title = Shot("title.png");
    ASSERT_TRUE(title->ok());
    // The orange logo board fills its place at the top.
    auto orange = [](sdltest::Rgb p) { return p.r > 200 && p.g > 70 && p.g < 180 && p.b < 120; };
    EXPECT_GT(title->Count(60, 190, 660, 440, orange), 40000);
    // The crowd covers the lower half in many colours.
    std::set<int> crowd;
    for (int y = 700; y < 1200; y += 3)
        for (int x = 0; x < 720; x += 3) {
            const sdltest::Rgb p = title->At(x, y);
            crowd.insert((p.r << 16) | (p.g << 8) | p.b);
        }
    EXPECT_GT(crowd.size(), 150u);
    // "VERSION 1.0.1" stays readable over the crowd: light text on its dark band.
    auto light = [](sdltest::Rgb p) { return p.r > 190 && p.g > 190 && p.b > 190; };
    auto dark = [](sdltest::Rgb p) { return p.r < 90 && p.g < 90 && p.b < 90; };
    EXPECT_GT(title->Count(520, 1228, 720, 1276, light), 60);
    EXPECT_GT(title->Count(520, 1228, 720, 1276, dark), 600);
    backend.QueueKey(KeyCode::Escape);
    Frames(3);
    ASSERT_EQ(PopupText(), TitleScene::TEXT_QUIT);
    Shot("title_quit.png");
    Tap("PopupCloseButton");

    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([this] { return PopupText() == TitleScene::TEXT_SIGNIN_FAILED; }));
    Shot("title_guest_offer.png");
    Tap("PopupOkButton");
    ASSERT_TRUE(StepUntil([this] { return Shown("ObjNicknamePopup"); }));
    Tap("InputNickname");
    Find("InputNickname")->GetComponent<InputField>()->SetText("영");
    Tap("BtnInputNickname");
    Shot("title_nickname.png");
}

TEST_F(TitleRender, FailedLoginHintAndRefusedEmoji) {
    OpenTitleUntilReady();
    server->SetFault({"protocolLogin", heroserver::FaultKind::Garbage, 0, 1});
    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([this] { return PopupText() == TitleScene::TEXT_SIGNIN_FAILED; }));
    Tap("PopupOkButton");
    ASSERT_TRUE(StepUntil([this] { return Text("LoginMessage") == TitleScene::TEXT_LOGIN_FAILED_HINT; }));
    Shot("title_login_failed.png");

    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([this] { return PopupText() == TitleScene::TEXT_SIGNIN_FAILED; }));
    Tap("PopupOkButton");
    ASSERT_TRUE(StepUntil([this] { return Shown("ObjNicknamePopup"); }));
    Tap("InputNickname");
    backend.QueueText("<b>용\xF0\x9F\x98\x80사");
    Frames(2);
    Shot("title_nickname_emoji.png");
}

} // namespace
} // namespace hero::test

#include "TitleFixture.h"

#include <cstdlib>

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
    // Writes the frame and checks that it is a 720x1280 PNG with more than a few colours.
    void Shot(const std::string& name) {
        std::string path = outDir + "/" + name;
        std::string error;
        ASSERT_TRUE(SdlScreenshot::RenderToPng(Engine::Get(), path, error)) << error;
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 24u);
        EXPECT_EQ(bytes.substr(1, 3), "PNG");
        auto be32 = [&](size_t at) {
            return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
                   (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
        };
        EXPECT_EQ(be32(16), 720u);
        EXPECT_EQ(be32(20), 1280u);
        // A screen of grey boxes compresses to almost nothing.
        EXPECT_GT(bytes.size(), 60000u) << path;
    }
    std::string outDir;
};

TEST_F(TitleRender, TitleAndNicknameWindow) {
    OpenTitleUntilReady();
    Seconds(9.f);
    Shot("title.png");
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

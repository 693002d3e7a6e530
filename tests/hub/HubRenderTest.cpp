// The hub as a player sees it, rendered with the software renderer. The pictures go to
// HERO_SCREENSHOT_DIR when set (docs/screenshots come from there), else next to the build.
#include "tests/hub/HubFixture.h"

#include <cstdlib>

#include "platform/backend/sdl/SdlScreenshot.h"
#include "platform/engine/InputField.h"
#include "tests/support/RenderedScreen.h"

namespace hero::test {
namespace {

// Brings a logged-in hub into a number of states and saves a PNG of each with the software
// renderer. SetUp settles the video driver and the output directory; the tests then move the hub
// by taps and stepped time, and Shot renders whatever the engine holds at that moment. Shot also
// reads the written file back, so a named node has to be visible in the picture itself and not
// merely active in the node tree.
class HubRender : public HubFixture {
protected:
    // The driver is chosen before the base SetUp runs. The last argument of 0 keeps a driver
    // already set in the environment.
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        HubFixture::SetUp();
        const char* dir = std::getenv("HERO_SCREENSHOT_DIR");
        // An unset variable and an empty one both fall back to the build directory.
        outDir = dir && *dir ? dir : std::string(HERO_BINARY_DIR) + "/screenshots";
        std::filesystem::create_directories(outDir);
    }
    void TearDown() override {
        SdlScreenshot::Release();
        HubFixture::TearDown();
    }
    void Shot(const std::string& name, std::initializer_list<const char*> shows = {}) {
        std::string path = outDir + "/" + name;
        std::string error;
        // A failed ASSERT leaves Shot but not the calling test, so later pictures are still
        // attempted.
        ASSERT_TRUE(SdlScreenshot::RenderToPng(Engine::Get(), path, error)) << error;
        // Each node the screen must show is drawn where it stands, not hidden or covered.
        const RenderedScreen png(path);
        EXPECT_EQ(png.error(), "");
        for (const char* n : shows)
            EXPECT_TRUE(png.Shows(Engine::Get().FindObject(n, true))) << path << ": " << n;
    }
    std::string outDir;
};

TEST_F(HubRender, MainOptionsAndADialogue) {
    LoginAndOpenHub();
    Seconds(8.f);
    Shot("hub_main.png", {"MainTxtNickname", "MainTxtGold", "MainCharacter", "BtnStateMain"});

    Tap("BtnOption");
    Find("OptionInputCoupon")->GetComponent<InputField>()->SetText("HERO2024");
    Frames(2);
    Shot("hub_options.png", {"OptionPanel", "OptionInputCoupon"});
    Tap("OptionBtnClose");

    // The quest is written straight into the client's data, so the picture shows this script and
    // not the server's quest.
    auto quest = JsonValue::Parse(
        R"({"questID":1,"state":0,"script":{"clientInfo":{"clientName":"엘리트 히어로","clientType":1},)"
        R"("startScript":[{"script":"잘 왔다, 신입 히어로!","talker":1},{"script":"잘 부탁드립니다!","talker":0},)"
        R"({"script":"먼저 훈련장에서 로봇을 상대로 훈련을 3번 완료해라!","talker":1}]}})");
    ASSERT_TRUE(quest && NetworkManager::Instance().mQuestData.SetData(*quest));
    DialogManager::Instance->SetDialog(nullptr);
    // Three taps here and a fourth below take the three script lines to the point where
    // BtnDialogEnd is shown.
    for (int i = 0; i < 3; ++i) {
        Seconds(2.f);
        TapAt({360.f, 200.f});
    }
    Seconds(2.f);
    TapAt({360.f, 200.f});
    ASSERT_TRUE(Shown("BtnDialogEnd"));
    Shot("hub_dialogue.png", {"DialogBase", "BtnDialogEndLabel"});
}

TEST_F(HubRender, TheMailboxAndItsFailedList) {
    LoginAndOpenHub();
    Tap("BtnStateGift");
    ASSERT_TRUE(AwaitHubIdle());
    Frames(2);
    Shot("hub_mailbox.png");
    Tap("BtnStateMain");
    Frames(20);
    // Set after the first visit to the mailbox, so that picture shows a loaded list and the next
    // request for it fails.
    server->SetFault({"protocolMemberMailListR", heroserver::FaultKind::Http500, 0, 1});
    Tap("BtnStateGift");
    ASSERT_TRUE(AwaitHubIdle());
    EXPECT_EQ(PopupText(), ScreenRequest::TEXT_RETRY);
    Tap("PopupOkButton");
    Frames(2);
    Shot("hub_mailbox_failed.png");
}

} // namespace
} // namespace hero::test

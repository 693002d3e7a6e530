// The training tab as a player sees it: mid-bout with bullets, sparks and a cry; the bout's end
// with its gain; the health reset popup.
#include <cstdlib>
#include <filesystem>

#include "TrainingFixture.h"
#include "battle/scene/BattlePlayer.h"
#include "platform/backend/sdl/SdlScreenshot.h"
#include "tests/support/RenderedScreen.h"

namespace hero::test {
namespace {

class TrainingRender : public TrainingFixture {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        TrainingFixture::SetUp();
        const char* dir = std::getenv("HERO_SCREENSHOT_DIR");
        outDir = dir && *dir ? dir : std::string(HERO_BINARY_DIR) + "/screenshots";
        std::filesystem::create_directories(outDir);
    }
    void TearDown() override {
        SdlScreenshot::Release();
        TrainingFixture::TearDown();
    }
    void Shot(const std::string& name, std::initializer_list<const char*> shows = {}) {
        std::string error;
        const std::string path = outDir + "/" + name;
        ASSERT_TRUE(SdlScreenshot::RenderToPng(Engine::Get(), path, error)) << error;
        // Each node the screen must show is drawn where it stands, not hidden or covered.
        const RenderedScreen png(path);
        EXPECT_EQ(png.error(), "");
        for (const char* n : shows)
            EXPECT_TRUE(png.Shows(Engine::Get().FindObject(n, true))) << path << ": " << n;
    }
    std::string outDir;
};

TEST_F(TrainingRender, MidBoutBoutEndAndHealthReset) {
    TrainingPanel* p = panel();
    // A few quick taps so several strikes are in the air at once.
    for (int i = 0; i < 14; ++i) {
        backend.QueueTap(p->TrainingInputArea->GetScreenRect().Center());
        Frames(4);
    }
    Frames(2);
    ASSERT_GT(LocalData::Instance().TrainingProgress, 0.f);
    Shot("training.png", {"TrainingTitle", "BtnTrainingExitLabel"});

    EndBoutWithOneStrike();
    ASSERT_TRUE(StepUntil([&] { return Requests("protocolTrainingFinish") == 1 && !p->isFinishOutstanding(); }));
    Frames(6);
    Shot("training_bout_end.png");

    Frames(170);
    p->SetTrainingHealthResetPopup();
    Frames(2);
    Shot("training_health_reset.png", {"TrainingHealthResetPopup"});
}

} // namespace
} // namespace hero::test

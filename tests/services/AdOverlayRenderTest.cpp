#include "tests/title/TitleFixture.h"

#include <cstdlib>

#include "platform/backend/sdl/SdlScreenshot.h"
#include "services/VideoAdOverlay.h"

namespace hero::test {
namespace {

// The stand-in video as a player sees it: dimmed screen, the video, its provider, the countdown
// and the close button. The picture goes to HERO_SCREENSHOT_DIR when set, else next to the build.
TEST_F(TitleFixture, TheStandInVideoDrawsOverTheScreen) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    const char* dir = std::getenv("HERO_SCREENSHOT_DIR");
    const std::string outDir = dir && *dir ? dir : std::string(HERO_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(outDir);

    VideoAdOverlay::Show("1", 5.f, -1.f, [](bool) {});
    Frames(2);
    ASSERT_TRUE(VideoAdOverlay::IsShowing());
    for (const char* name : {"Video", "LabelProvider", "LabelCountdown", "BtnAdClose", "BtnAdCloseLabel"})
        EXPECT_NE(Engine::Get().FindObject(name), nullptr) << name;
    std::string error;
    EXPECT_TRUE(SdlScreenshot::RenderToPng(Engine::Get(), outDir + "/ad_overlay.png", error)) << error;
    SdlScreenshot::Release();
}

} // namespace
} // namespace hero::test

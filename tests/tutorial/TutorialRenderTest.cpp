// The tutorial and the showcase as a player sees them, rendered with the software renderer. The
// pictures go to HERO_SCREENSHOT_DIR when set (docs/screenshots come from there), else next to
// the build.
#include "tests/tutorial/TutorialFixture.h"

#include <cstdlib>

#include "battle/scene/ADScene.h"
#include "platform/backend/sdl/SdlScreenshot.h"
#include "tests/support/RenderedScreen.h"

namespace hero::test {
namespace {

// Plays the tutorial from a new account through to the hub, and opens the showcase, saving
// pictures on the way. SetUp chooses the output folder, and Shot renders the engine's current
// state there as a PNG, then reads the file back to check the named nodes. The taps and waits
// between shots bring the scene to the wanted moment, so their order matters.
class TutorialRender : public TutorialFixture {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        TutorialFixture::SetUp();
        const char* dir = std::getenv("HERO_SCREENSHOT_DIR");
        outDir = dir && *dir ? dir : std::string(HERO_BINARY_DIR) + "/screenshots";
        std::filesystem::create_directories(outDir);
    }
    void TearDown() override {
        SdlScreenshot::Release();
        TutorialFixture::TearDown();
    }
    void Shot(const std::string& name, std::initializer_list<const char*> shows = {}) {
        std::string path = outDir + "/" + name;
        std::string error;
        // A failure here leaves only Shot; the test goes on to its later pictures.
        ASSERT_TRUE(SdlScreenshot::RenderToPng(Engine::Get(), path, error)) << error;
        // Each node the screen must show is drawn where it stands, not hidden or covered.
        const RenderedScreen png(path);
        EXPECT_EQ(png.error(), "");
        for (const char* n : shows)
            EXPECT_TRUE(png.Shows(Engine::Get().FindObject(n, true))) << path << ": " << n;
    }
    // Unlike AdvanceLine, never presses on a finished line, so the step stays put for the picture.
    void WholeLine() {
        if (!tutorial->ObjMessage->isEndMessage())
            PressScreen();
    }
    std::string outDir;
};

TEST_F(TutorialRender, TheTutorialsSteps) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    ASSERT_NO_FATAL_FAILURE(OpenTutorial());
    Frames(20);
    Shot("tutorial_intro.png");
    RealSeconds(2.1f);
    WholeLine();
    Shot("tutorial_narration.png", {"ObjMessage"});
    for (int step = 10; step <= 13; ++step)
        AdvanceLine();
    ASSERT_EQ(tutorial->Step, 20);
    // 30 is short of the gauge of 60 that brings the first enemy attack.
    ASSERT_TRUE(TapFieldUntil([this] { return solo->SP >= 30.f; }));
    Shot("tutorial_fight.png", {"ObjUI1", "EnemyNameLabel"});
    ASSERT_TRUE(TapFieldUntil([this] { return tutorial->Step == 30; }));
    RealSeconds(0.6f);
    WholeLine();
    Shot("tutorial_enemy_attack.png");
    for (int step = 31; step <= 34; ++step)
        AdvanceLine();
    ASSERT_TRUE(TapFieldUntil([this] { return tutorial->Step == 50; }));
    RealSeconds(0.6f);
    AdvanceLine();
    AdvanceLine();
    WholeLine();
    // The button ignores touches for its first half second; 0.6 s is 36 frames, enough for the tap
    // below to count.
    RealSeconds(0.6f);
    Shot("tutorial_super_power_lesson.png");
    Tap("BtnSuperPower");
    ASSERT_EQ(tutorial->Step, 54);
    Frames(20);
    Shot("tutorial_super_power.png");
    ASSERT_TRUE(TapFieldUntil([this] { return solo->isDead(); }, 4000));
    // Covers the slow motion and the 5 seconds before the closing lines.
    Seconds(7.f, 1.f / 60.f);
    ASSERT_EQ(tutorial->Step, 60);
    WholeLine();
    Shot("tutorial_end.png");
    for (int step = 60; step <= 63; ++step)
        AdvanceLine();
    // The hub opens only after the server answers the last tap, so this waits on the scene, not a
    // fixed time.
    ASSERT_TRUE(StepUntil([this] { return InHub(); }));
    RealSeconds(4.f);
    Shot("tutorial_reward_in_hub.png");
}

TEST_F(TutorialRender, TheShowcase) {
    ASSERT_EQ(Call([](auto ok, auto err, auto fail) { NetworkManager::Instance().RequestLoadDB(ok, err, fail); }), "");
    ADScene::Register();
    SceneManager::LoadScene(ADScene::SCENE_NAME);
    Frames(95);
    Shot("showcase.png");
}

} // namespace
} // namespace hero::test

// The boss fight as a player sees it, rendered with the software renderer: the fight, the win
// panel with its claim buttons and the fail panel. The pictures go to HERO_SCREENSHOT_DIR when
// set (docs/screenshots come from there), else next to the build.
#include "tests/boss/BossFixture.h"

#include <cstdlib>

#include "platform/backend/sdl/SdlScreenshot.h"

namespace hero::test {
namespace {

class BossRender : public BossFixture {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        BossFixture::SetUp();
        const char* dir = std::getenv("HERO_SCREENSHOT_DIR");
        outDir = dir && *dir ? dir : std::string(HERO_BINARY_DIR) + "/screenshots";
        std::filesystem::create_directories(outDir);
    }
    void TearDown() override {
        SdlScreenshot::Release();
        BossFixture::TearDown();
    }
    // `forDocs` false: the running program's end-to-end case takes that picture for the docs,
    // so this one stays next to the build.
    void Shot(const std::string& name, bool forDocs = true) {
        std::string path = (forDocs ? outDir : std::string(HERO_BINARY_DIR) + "/screenshots") + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::string error;
        ASSERT_TRUE(SdlScreenshot::RenderToPng(Engine::Get(), path, error)) << error;
        // A screen of plain boxes compresses to almost nothing.
        EXPECT_GT(std::filesystem::file_size(path), 15000u) << path;
    }
    std::string outDir;
};

TEST_F(BossRender, FightWinAndFail) {
    ASSERT_NO_FATAL_FAILURE(StartBossAsTheHubDoes());
    RealSeconds(0.5f);
    Shot("boss_ready.png");
    UntilFight();
    for (int i = 0; i < 24; ++i)
        TapField();
    boss->SetEnemyMessage();
    Frames(3);
    Shot("boss_fight.png", false);

    solo->SP = 100.f;
    Frames(2);
    Tap("BtnSuperPower");
    ASSERT_TRUE(solo->isSuperPowerRunning());
    for (int i = 0; i < 6; ++i)
        TapField();
    Shot("boss_super_power.png");

    solo->SetHP(1);
    for (int i = 0; i < 20 && boss->phase() == BossBattle::Phase::Fight; ++i)
        TapField();
    ASSERT_EQ(boss->phase(), BossBattle::Phase::Won);
    RealSeconds(7.f);
    Shot("boss_win.png");
    // Claimed against a start the hub's row would have sent: the hub presents the reward.
    bool started = false;
    NetworkManager::Instance().RequestBossStart([&](const JsonValue&) { started = true; }, {}, {});
    ASSERT_TRUE(StepUntil([&] { return started; }));
    server->AdvanceClock(8000); // that start's fight takes its time too
    Tap("BtnGetReward");
    ASSERT_TRUE(StepUntil([&] { return InHub(); }));
    Seconds(4.f);
    ASSERT_TRUE(BoxRewardManager::Instance && BoxRewardManager::Instance->isOnReward());
    Shot("boss_reward_in_hub.png", false);

    SceneManager::LoadScene(MainScene::SCENE_NAME);
    Frames(2);
    ASSERT_NO_FATAL_FAILURE(OpenBossScene());
    UntilFight();
    RealSeconds(33.f);
    Shot("boss_fail.png");
}

} // namespace
} // namespace hero::test

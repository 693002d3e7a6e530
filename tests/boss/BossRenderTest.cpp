// The boss fight as a player sees it, rendered with the software renderer: the fight, the win
// panel with its claim buttons and the fail panel. The pictures go to HERO_SCREENSHOT_DIR when
// set (docs/screenshots come from there), else next to the build.
#include "tests/boss/BossFixture.h"

#include <cstdlib>

#include "platform/backend/sdl/SdlScreenshot.h"
#include "tests/support/RenderedScreen.h"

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
    void Shot(const std::string& name, std::initializer_list<const char*> shows = {}, bool forDocs = true) {
        std::string path = (forDocs ? outDir : std::string(HERO_BINARY_DIR) + "/screenshots") + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::string error;
        ASSERT_TRUE(SdlScreenshot::RenderToPng(Engine::Get(), path, error)) << error;
        // Each node the screen must show is drawn where it stands, not hidden or covered.
        const RenderedScreen png(path);
        EXPECT_EQ(png.error(), "");
        for (const char* n : shows)
            EXPECT_TRUE(png.Shows(Engine::Get().FindObject(n, true))) << path << ": " << n;
    }
    std::string outDir;
};

TEST_F(BossRender, FightWinAndFail) {
    ASSERT_NO_FATAL_FAILURE(StartBossAsTheHubDoes());
    RealSeconds(0.5f);
    Shot("boss_ready.png", {"EnemyNameLabel", "UILabelTimer"});
    UntilFight();
    for (int i = 0; i < 24; ++i)
        TapField();
    boss->SetEnemyMessage();
    Frames(3);
    Shot("boss_fight.png", {"EnemyNameLabel"}, false);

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
    Shot("boss_win.png", {"ResultBase", "BtnGetRewardLabel"});
    // After a refused claim: the message over the panel, which now also offers the way out.
    boss->BtnResultExit->SetActive(true);
    PopupManager::Instance->SetPopup("보스 전투 기록이 없습니다.", nullptr, false, "", "");
    Frames(2);
    Shot("boss_claim_refused.png", {}, false);
    PopupManager::Instance->SetOffPopup();
    Frames(2);
    Shot("boss_claim_refused_panel.png", {"BtnResultExit"}, false);
    boss->BtnResultExit->SetActive(false);
    // Claimed against a start the hub's row would have sent: the hub presents the reward.
    bool started = false;
    NetworkManager::Instance().RequestBossStart([&](const JsonValue&) { started = true; }, {}, {});
    ASSERT_TRUE(StepUntil([&] { return started; }));
    server->AdvanceClock(8000); // that start's fight takes its time too
    Tap("BtnGetReward");
    ASSERT_TRUE(StepUntil([&] { return InHub(); }));
    Seconds(4.f);
    ASSERT_TRUE(BoxRewardManager::Instance && BoxRewardManager::Instance->isOnReward());
    Shot("boss_reward_in_hub.png", {}, false);

    SceneManager::LoadScene(MainScene::SCENE_NAME);
    Frames(2);
    ASSERT_NO_FATAL_FAILURE(OpenBossScene());
    UntilFight();
    RealSeconds(33.f);
    Shot("boss_fail.png", {"FailBase", "BtnFailExitLabel"});
}

} // namespace
} // namespace hero::test

// The battle as a player sees it: the fight with shots, a super power banner and the log; the
// result popup of a won battle. Rendered to PNG files (HERO_SCREENSHOT_DIR, else build/screenshots).
#include <cstdlib>
#include <filesystem>

#include "BattleSceneFixture.h"
#include "platform/backend/sdl/SdlScreenshot.h"
#include "tests/support/RenderedScreen.h"

namespace hero::test {
namespace {

class BattleSceneRender : public BattleSceneFixture {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        // The video driver is chosen before anything can start SDL, and the 0 passed to setenv
        // keeps a value already set in the environment.
        BattleSceneFixture::SetUp();
        const char* dir = std::getenv("HERO_SCREENSHOT_DIR");
        outDir = dir && *dir ? dir : std::string(HERO_BINARY_DIR) + "/screenshots";
        std::filesystem::create_directories(outDir);
    }
    void TearDown() override {
        // The screenshot renderer is released first, while the engine state it drew from still
        // exists.
        SdlScreenshot::Release();
        BattleSceneFixture::TearDown();
    }
    // Draws the engine as it stands without stepping it, so callers run frames first. The PNG is
    // then read back from disk; with no names in shows, only the rendering and the reading are
    // checked.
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

TEST_F(BattleSceneRender, FightAndResultPopup) {
    ASSERT_NO_FATAL_FAILURE(EnterRoom(3000));
    BattelScene* s = scene();
    Frames(80);
    // READY has not been sent yet, so this picture shows the room still waiting.
    Shot("battle_wait.png");
    ASSERT_TRUE(PlayAll({S2C::UserIn(Dressed(THIRD, "또치", 4, 2)),
                         S2C::UserIn(Dressed(7003, "마이콜", 5, 3)),
                         S2C::UserIn(Dressed(7004, "희동", 2, 1)), S2C::Ready(NowMs()),
                         S2C::Start(NowMs() + 30000, 60000)}));
    // PlayAll only sent the packets. START is the last of them, so reaching GAME means the joins
    // before it were handled; index 4 is the seat of track 5.
    ASSERT_TRUE(StepUntil([&] { return s->mState == BattelScene::GAME && SeatShown(4); }));
    Frames(90);
    ASSERT_TRUE(PlayAll({S2C::Attack(OTHER, 1200), S2C::Attack(THIRD, 800), S2C::AttackReady(7003, 2),
                         S2C::SuperPower(7004, 5000), S2C::MonsterHp(41000)}));
    // Each tap steps five frames, so the six take 0.5 s of game time and the effects of the
    // packets above move on meanwhile.
    for (int i = 0; i < 6; ++i)
        TapField();
    ASSERT_TRUE(PlayAll({S2C::Attack(7004, 1500), S2C::Uid(BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_ATTACK_MISS, THIRD)}));
    Frames(14);
    Shot("battle_fight.png", {"HPLabel", "TimeLabel"});

    // Zero hit points end the battle as a win, and GAMEOVER brings the rows the popup lists.
    ASSERT_TRUE(PlayAll({S2C::MonsterHp(0),
                         S2C::GameOver(0, {{OTHER, 1, 21000, 1, 0, 420, 12},
                                           {Me(), 2, 16500, 2, 0, 350, 8},
                                           {7004, 3, 12000, 1, 1, 260, 0},
                                           {THIRD, 4, 7500, 1, 1, 180, 0},
                                           {7003, 5, 3000, 1, 1, 90, 0}})}));
    // A win waits 4.5 s of real time before its results, and the rows come before the button,
    // hence a limit well above the default.
    ASSERT_TRUE(StepUntil([&] { return s->ResultBtn->activeSelf(); }, 20.f));
    Frames(40);
    Shot("battle_result.png", {"ResultPopup", "ResultBtn"});
}

} // namespace
} // namespace hero::test

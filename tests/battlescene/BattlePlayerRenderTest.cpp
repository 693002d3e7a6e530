// The combatant row as a player sees it: five heroes firing, a cry, a monster attack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "battle/scene/BattlePlayer.h"
#include "battle/scene/BattlePlayerLayout.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlScreenshot.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/ObjectEnemy.h"
#include "tests/support/RenderedScreen.h"

namespace hero::test {
namespace {

// Stages a full battle row on a headless engine and saves it as a picture. A backdrop, five seats
// and a monster are built first, then gauges and a super power are set, and the engine is stepped
// by hand while seats charge and strike. The frame is then written to a PNG and read back to check
// that each hero and the monster appear in it.
TEST(BattlePlayerRender, FiveSeatsFiringWithEveryEffect) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    Engine::Reset();
    HeadlessBackend backend;
    Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
    Engine::Get().SetBackend(&backend);
    // A fixed seed makes the random draws repeat, so the picture stays comparable between runs.
    Random::InitState(3);
    Node* root = Engine::Get().sceneRoot();
    Node* bg = Node::Create("Background", root);
    bg->anchorMin = {0.f, 0.f};
    bg->anchorMax = {1.f, 1.f};
    bg->sizeDelta = {};
    bg->AddComponent<Image>()->SetSprite("UI/Battle/game_bg_2");
    BattlePlayerLayout::Options options;
    options.seats = BattlePlayerLayout::FiveSeats();
    BattlePlayer* row = BattlePlayerLayout::Build(root, "Row", options);
    ObjectEnemy* enemy =
        BattlePlayerLayout::BuildEnemy(row->node->Find(BattlePlayerLayout::ENEMY_BASE), "Monster", "UI/Boss/boss_list_img_2003", {0.f, -300.f}, {560.f, 560.f});
    for (int i = 0; i < 5; ++i)
        row->Characters[static_cast<size_t>(i)]->SetCharacter(1 + i, -1 - i, -2 - i, -1, -1, -1, -1);
    row->Init();
    row->SetEnemy(enemy);
    for (int i = 0; i < 5; ++i) {
        row->InitAttackCountGauge(i, i);
        row->SetCharacterAttackCount(i, i);
    }
    row->SetCharacterSuperPower(4);
    auto step = [](int n) {
        for (int k = 0; k < n; ++k)
            Engine::Get().Step(1.f / 60.f);
    };
    step(2);
    // The six rounds below advance 36 frames, or 0.6 s, which outlasts the monster's 0.5 s
    // wind-up, so the blow on seat 1 has landed before the picture is taken.
    row->SetEnemyAttack(1, true);
    for (int round = 0; round < 6; ++round) {
        for (int seat = 0; seat < 5; ++seat) {
            // Zero damage is the charge and the next call the strike. The seat number doubles as
            // fire type, so types 0 to 4 are all requested, and seat 2 counts as the player's own.
            row->SetCharacterFire(seat == 2, seat, 0, seat, nullptr);
            row->SetCharacterFire(seat == 2, seat, 120 + 37 * seat + round, seat, nullptr);
        }
        step(6);
    }
    // No step follows, so the gauge flash is captured at its very start.
    row->SetCharacterAttackFire(0);
    const char* dir = std::getenv("HERO_SCREENSHOT_DIR");
    // An unset or empty variable falls back to the build directory.
    std::string outDir = dir && *dir ? dir : std::string(HERO_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(outDir);
    std::string path = outDir + "/battle_row.png";
    std::string error;
    ASSERT_TRUE(SdlScreenshot::RenderToPng(Engine::Get(), path, error)) << error;
    const RenderedScreen png(path);
    EXPECT_EQ(png.error(), "");
    // Every seat's hero and the monster are drawn where they stand.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(png.Shows(row->Characters[static_cast<size_t>(i)]->node)) << "seat " << i;
    EXPECT_TRUE(png.Shows(enemy->node));
    SdlScreenshot::Release();
    Engine::Reset();
}

} // namespace
} // namespace hero::test

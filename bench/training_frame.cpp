// One frame of the combatant row in a fight: five seats firing every frame by turns, a monster
// attack every second, and every pooled effect live (bullets in flight, sparks, numbers, cries,
// flashes, gauges). Headless, so the cost is the game's own CPU time; target under 0.5 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "battle/scene/BattlePlayer.h"
#include "battle/scene/BattlePlayerLayout.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "presentation/ObjectCharacter.h"

namespace {

using namespace hero;

void BM_TrainingFrameFiveSeats(benchmark::State& state) {
    Engine::Reset();
    HeadlessBackend backend;
    Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
    Engine::Get().SetBackend(&backend);
    Random::InitState(1);
    BattlePlayerLayout::Options options;
    options.seats = BattlePlayerLayout::FiveSeats();
    BattlePlayer* row = BattlePlayerLayout::Build(Engine::Get().sceneRoot(), "Row", options);
    ObjectEnemy* enemy = BattlePlayerLayout::BuildEnemy(row->node->Find(BattlePlayerLayout::ENEMY_BASE), "Monster",
                                                        "UI/Training/robot_0", {0.f, -300.f}, {560.f, 560.f});
    for (size_t i = 0; i < row->Characters.size(); ++i)
        row->Characters[i]->SetCharacter(1, -1, -1, 28, 7, 39, 11);
    row->Init();
    row->SetEnemy(enemy);
    for (int i = 0; i < 5; ++i) {
        row->InitAttackCountGauge(i, i);
        row->SetCharacterSuperPower(i);
    }
    long frame = 0;
    int64_t landed = 0;
    auto fight = [&] {
        const int seat = static_cast<int>(frame % 5);
        if (row->Characters[static_cast<size_t>(seat)]->isHit())
            row->SetEnemyAttackEnd(seat);
        row->SetCharacterFire(seat == 0, seat, 0, seat, nullptr);
        row->SetCharacterFire(seat == 0, seat, 100 + frame % 50, seat, [&](int64_t d) { landed += d; });
        row->SetCharacterAttackCount(seat, static_cast<int>(frame % 6));
        if (frame % 15 == 0)
            row->SetCharacterAttackFire(seat);
        if (frame % 60 == 0)
            row->SetEnemyAttack(static_cast<int>((frame / 60) % 5), frame % 120 == 0);
        Engine::Get().Step(1.f / 60.f);
        ++frame;
    };
    // Two seconds of fighting first, so every pool is in use.
    for (int i = 0; i < 120; ++i)
        fight();
    for (auto _ : state)
        fight();
    state.counters["bullets_in_flight"] = row->bulletsInFlight();
    benchmark::DoNotOptimize(landed);
    Engine::Get().SetBackend(nullptr);
    Engine::Reset();
}
BENCHMARK(BM_TrainingFrameFiveSeats)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

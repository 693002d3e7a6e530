// One frame of the multiplayer battle scene mid-fight: five seats charging and firing, the
// monster's health falling and its attacks coming, super powers and their banners, log lines,
// taunts, the hit-point and super power gauges, every pooled effect live. Headless, so the cost
// is the game's own CPU time; target under 0.5 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "BattleFeed.h"
#include "battle/BattleRoomInfo.h"
#include "battle/scene/BattlePlayer.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "protocol/NetworkManager.h"

namespace {

using namespace hero;

void BM_BattleSceneFrameFiveSeats(benchmark::State& state) {
    Engine::Reset();
    BattleRoomInfo::ResetInstance();
    NetworkManager::ResetInstance();
    HeadlessBackend backend;
    Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
    Engine::Get().SetBackend(&backend);
    Random::InitState(1);
    bench::BattleFeed feed;
    if (!feed.Start()) {
        state.SkipWithError("room packet refused");
        return;
    }
    feed.WarmUp();
    for (auto _ : state)
        feed.Frame();
    state.counters["bullets_in_flight"] = feed.scene->mBattlePlayer->bulletsInFlight();
    Engine::Get().SetBackend(nullptr);
    Engine::Reset();
    BattleRoomInfo::ResetInstance();
    NetworkManager::ResetInstance();
}
BENCHMARK(BM_BattleSceneFrameFiveSeats)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

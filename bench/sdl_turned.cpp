// Turned sprites in SDL's software renderer: the boss kill's burst (the battle's own dead effect,
// 560 px, growing from 0.3 to 1.9 times and turning a quarter while it fades) over the arena's
// backdrop, at 720x1280 and 1080x1920. Each iteration steps the effect one frame and draws the
// whole tree; the time counts the draw (median and 99th percentile as counters, milliseconds).
// The anchor in the same run is the same frame drawn through SDL's geometry, as every turned
// sprite was drawn before: argument 0 is that path, 1 the renderer's own mapping onto its target.
// HERO_BENCH_SHOTS=FOLDER keeps a frame of each, to look at.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "battle/scene/BattleHudLayout.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlFontCache.h"
#include "platform/backend/sdl/SdlRenderer.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/Node.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Sprite.h"
#include "platform/log/Log.h"

namespace {

using namespace hero;

void BM_BossKillBurst(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 16 / 9;
    const bool own = state.range(1) != 0;
    Engine::Reset();
    HeadlessBackend backend;
    Log::SetLevel(LogLevel::Error);
    Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
    Engine::Get().SetBackend(&backend);
    Node* screen = Node::Create("Screen", Engine::Get().sceneRoot());
    screen->anchorMin = {0.f, 0.f};
    screen->anchorMax = {1.f, 1.f};
    BattleHudLayout::BuildBackground(screen);
    Animator* burst = BattleHudLayout::BuildDeadEffect(screen, {0.f, 120.f}, {560.f, 560.f});

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        state.SkipWithError("no software renderer");
        return;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear"); // as the window sets it
    SDL_RenderSetLogicalSize(renderer, SdlRenderer::LOGICAL_WIDTH, SdlRenderer::LOGICAL_HEIGHT);
    {
        SdlRenderer drawer(renderer, SdlFontCache::Instance(), own ? surface : nullptr);
        // The arena has been on screen the whole fight: sprites decoded, copies at drawn size made.
        for (int i = 0; i < 3; ++i) drawer.Draw(Engine::Get());
        std::vector<double> ms;
        for (auto _ : state) {
            if (!burst->IsPlaying()) {
                burst->node->SetActive(true);
                burst->Play("EnemyDead");
            }
            Engine::Get().Step(1.f / 60.f);
            const auto t0 = std::chrono::steady_clock::now();
            drawer.Draw(Engine::Get());
            SDL_RenderFlush(renderer);
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - t0;
            state.SetIterationTime(spent.count());
            ms.push_back(spent.count() * 1000.0);
            if (ms.size() == 60)
                if (const char* dir = std::getenv("HERO_BENCH_SHOTS")) {
                    const std::string file = std::string(dir) + "/burst_" + std::to_string(width) + (own ? "_own" : "_geometry") + ".png";
                    IMG_SavePNG(surface, file.c_str());
                }
        }
        std::sort(ms.begin(), ms.end());
        if (!ms.empty()) {
            state.counters["median_ms"] = ms[ms.size() / 2];
            state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
            state.counters["max_ms"] = ms.back();
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    Engine::Get().SetBackend(nullptr);
    Engine::Reset();
}

// 90 frames: the whole 1.5 s clip.
BENCHMARK(BM_BossKillBurst)
    ->ArgsProduct({{720, 1080}, {0, 1}})
    ->ArgNames({"width", "own"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(90);

} // namespace

BENCHMARK_MAIN();

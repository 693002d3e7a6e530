// The first frames of a scene, drawn in SDL's software renderer at 720x1280 and 1080x1920
// (argument `width`; the canvas letterboxed onto an RGB surface as a window's): the title as the
// game starts, and the hub as the login enters it (the real scenes against an in-process
// hero-server, as bench_sdl_frame has them). Each iteration builds the scene anew and times the
// draws of its first frames: `first_ms` the frame it was built on, `next_max_ms` the slowest of
// the 30 after; `decoded` and `rasterised` count sprite files decoded and labels laid out in
// the first frame. Argument `warm` 0 is the anchor: every sprite decoded and every label laid
// out when first drawn, on the frame's own thread, as before the renderer warmed scenes.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlFontCache.h"
#include "platform/backend/sdl/SdlRenderer.h"
#include "platform/engine/Application.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SettingsStore.h"
#include "platform/log/Log.h"
#include "platform/settings/AppSettings.h"
#include "protocol/NetworkHandler.h"
#include "protocol/NetworkManager.h"
#include "server/game/GameServer.h"
#include "protocol/GameData.h"
#include "BattleFeed.h"
#include "BenchTitleSession.h"
#include "battle/BattleRoomInfo.h"
#include "battle/scene/BattelScene.h"
#include "battle/scene/BattlePlayer.h"
#include "battle/scene/BattleSoloSystem.h"
#include "battle/scene/BossBattle.h"
#include "hub/BoxRewardManager.h"
#include "hub/MainScene.h"
#include "platform/bytes/ByteStream.h"
#include "title/TutorialScene.h"
#include "state/LocalData.h"
#include "title/TitleScenes.h"

namespace {

using namespace hero;

struct Offscreen {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlRenderer> drawer;
    explicit Offscreen(int width) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, width * 16 / 9, 32, SDL_PIXELFORMAT_RGB888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (renderer) SDL_RenderSetLogicalSize(renderer, SdlRenderer::LOGICAL_WIDTH, SdlRenderer::LOGICAL_HEIGHT);
    }
    // A fresh renderer: nothing decoded or laid out yet, as when the game starts.
    void Fresh(bool warm) {
        drawer = std::make_unique<SdlRenderer>(renderer, SdlFontCache::Instance(), surface);
        drawer->SetWarming(warm);
    }
    ~Offscreen() {
        drawer.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
};

// The client of a fresh install on the headless engine, talking to a private hero-server.
// The headless backend, made (with the log and the engine set up) before the session uses it.
struct HeadlessSetup {
    HeadlessSetup() {
        Log::SetLevel(LogLevel::Error);
        Engine::Reset();
        Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
    }
    HeadlessBackend backend;
};

class TitleSession : private HeadlessSetup, public BenchTitleSession<HeadlessBackend> {
public:
    TitleSession() : BenchTitleSession<HeadlessBackend>(backend) {}
};


double DrawMs(Offscreen& canvas) {
    const auto t0 = std::chrono::steady_clock::now();
    canvas.drawer->Draw(Engine::Get());
    SDL_RenderFlush(canvas.renderer);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Loads the scene with a fresh renderer, steps the frame that builds it and times its draws.
void EnterScene(benchmark::State& state, Offscreen& canvas, const std::string& scene) {
    std::vector<double> first, later;
    double decoded = 0, rasterised = 0;
    for (auto _ : state) {
        canvas.Fresh(state.range(1) != 0);
        SceneManager::LoadScene(scene);
        Engine::Get().Step(1.f / 60.f);
        const double ms = DrawMs(canvas);
        first.push_back(ms);
        decoded += static_cast<double>(canvas.drawer->decodedSpriteCount());
        rasterised += static_cast<double>(canvas.drawer->labelRasterizations());
        double worst = 0;
        for (int i = 0; i < 30; ++i) {
            Engine::Get().Step(1.f / 60.f);
            worst = std::max(worst, DrawMs(canvas));
        }
        later.push_back(worst);
        state.SetIterationTime(ms / 1000.0);
    }
    std::sort(first.begin(), first.end());
    std::sort(later.begin(), later.end());
    if (first.empty()) return;
    state.counters["first_ms"] = first[first.size() / 2];
    state.counters["first_max_ms"] = first.back();
    state.counters["next_max_ms"] = later.back();
    state.counters["decoded"] = decoded / static_cast<double>(first.size());
    state.counters["rasterised"] = rasterised / static_cast<double>(first.size());
}

void BM_EnterTitle(benchmark::State& state) {
    TitleSession session;
    Offscreen canvas(static_cast<int>(state.range(0)));
    if (!session.ok || !canvas.renderer) {
        state.SkipWithError("cannot start the title against hero-server or make a software renderer");
        return;
    }
    EnterScene(state, canvas, "TitleScene");
}

void BM_EnterHub(benchmark::State& state) {
    TitleSession session;
    Offscreen canvas(static_cast<int>(state.range(0)));
    if (!session.ok || !canvas.renderer || !session.EnterHub()) {
        state.SkipWithError("cannot log in to the hub against hero-server or make a software renderer");
        return;
    }
    EnterScene(state, canvas, MainScene::SCENE_NAME);
}

BENCHMARK(BM_EnterTitle)->ArgsProduct({{720, 1080}, {0, 1}})->ArgNames({"width", "warm"})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_EnterHub)->ArgsProduct({{720, 1080}, {0, 1}})->ArgNames({"width", "warm"})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

BENCHMARK_MAIN();

// Drawn frames in SDL's software renderer at 720x1280, the path a window without a GPU driver
// and every --screenshot take. Each iteration steps the engine one frame and draws the whole tree
// into an offscreen surface; the time counts drawing only (median and 99th percentile are
// reported as counters). The title and the hub are the real scenes against an in-process
// hero-server; the hub is entered by a real login of an account past the tutorial.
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
#include "hub/MainScene.h"
#include "state/LocalData.h"
#include "title/TitleScenes.h"

namespace {

using namespace hero;

struct Offscreen {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlRenderer> drawer;
    Offscreen() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, SdlRenderer::LOGICAL_WIDTH, SdlRenderer::LOGICAL_HEIGHT, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (renderer) drawer = std::make_unique<SdlRenderer>(renderer, SdlFontCache::Instance(), surface);
    }
    ~Offscreen() {
        drawer.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
};

// The client of a fresh install on the headless engine, talking to a private hero-server.
class TitleSession {
public:
    TitleSession() {
        root = std::filesystem::temp_directory_path() / ("hero_bench_sdl_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "client");
        Log::SetLevel(LogLevel::Error);
        Engine::Reset();
        Random::InitState(7); // the same crowd and rolls every run
        Application::SetPersistentDataPath((root / "client").string());
        Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
        Engine::Get().SetBackend(&backend);
        Device::SetDeviceIdOverride("bench-device");
        AppSettings::ResetInstance();
        AppSettings::Instance().Set(AppSettings::DATA_DIR, (root / "client").string());
        SettingsStore::Unload();
        NetworkManager::ResetInstance();
        ResetGameData();
        InstallGameData();
        heroserver::GameServerOptions options;
        options.dataDir = (root / "server").string();
        options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
        options.randomSeed = 3;
        options.devAccounts = {{"bench-device", "용사"}};
        std::string error;
        ok = server.Start(options, &error);
        if (!ok) return;
        NetworkManager::Instance().SetServerBase("http://127.0.0.1:" + std::to_string(server.Port()));
        RegisterTitleScenes();
        SceneManager::LoadScene("TitleScene");
        // The crowd comes once the tables have answered; give it real time for the request.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (frames < 10 || (NetworkHandler::self() && NetworkHandler::self()->isOnRequest())) {
            Engine::Get().Step(1.f / 60.f);
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (std::chrono::steady_clock::now() > deadline) break;
        }
        for (int i = 0; i < 9 * 60; ++i) Engine::Get().Step(1.f / 60.f); // the crowd fills the screen
    }
    ~TitleSession() {
        Engine::Reset();
        server.Stop();
        NetworkManager::ResetInstance();
        ResetGameData();
        AppSettings::ResetInstance();
        SettingsStore::Unload();
        Device::Reset();
        std::filesystem::remove_all(root);
    }
    // Logs the account (past the tutorial) in and waits in the hub until its first answers are in.
    bool EnterHub() {
        bool done = false, failed = false;
        NetworkManager::Instance().Login(
            NetworkManager::ACCOUNT_TYPE_DEVICE, "bench-device", [&](const JsonValue&) { done = true; },
            [&](int, const std::string&) { failed = true; }, [&](const std::string&) { failed = true; });
        if (!StepWhile([&] { return !done && !failed; })) return false;
        if (failed) return false;
        LocalData::Instance().LoadFile(NetworkManager::Instance().UserData.memberUID);
        MainScene::Register();
        SceneManager::LoadScene(MainScene::SCENE_NAME);
        StepWhile([] { return true; }, 30);
        StepWhile([] { return NetworkHandler::self() && NetworkHandler::self()->isOnRequest(); });
        for (int i = 0; i < 3 * 60; ++i) Engine::Get().Step(1.f / 60.f); // the tab bar settles
        return MainScene::Instance != nullptr;
    }
    bool ok = false;

private:
    // Steps frames in real time while `busy` holds (at most 10 s), or `frames` frames.
    bool StepWhile(const std::function<bool()>& busy, int frames = -1) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int i = 0; frames < 0 ? busy() : i < frames; ++i) {
            Engine::Get().Step(1.f / 60.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (std::chrono::steady_clock::now() > deadline) return false;
        }
        return true;
    }
    std::filesystem::path root;
    HeadlessBackend backend;
    heroserver::GameServer server;
    int frames = 0;
};

// Per-frame draw times go into median and 99th-percentile counters (milliseconds).
void DrawFrames(benchmark::State& state, Offscreen& canvas, const char* name) {
    canvas.drawer->Draw(Engine::Get()); // textures and labels warm
    const uint64_t rasterised = canvas.drawer->labelRasterizations();
    std::vector<double> ms;
    for (auto _ : state) {
        Engine::Get().Step(1.f / 60.f);
        const auto t0 = std::chrono::steady_clock::now();
        canvas.drawer->Draw(Engine::Get());
        SDL_RenderFlush(canvas.renderer);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - t0;
        state.SetIterationTime(spent.count());
        ms.push_back(spent.count() * 1000.0);
    }
    // HERO_BENCH_SHOTS=FOLDER keeps the last drawn frame of each bench, to look at.
    if (const char* dir = std::getenv("HERO_BENCH_SHOTS")) {
        const std::string file = std::string(dir) + "/" + name + ".png";
        if (IMG_SavePNG(canvas.surface, file.c_str()) != 0) state.SkipWithError("cannot write the frame's picture");
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    // Labels laid out and rasterised again while drawing (text or style changed).
    state.counters["label_rasters"] =
        benchmark::Counter(static_cast<double>(canvas.drawer->labelRasterizations() - rasterised),
                           benchmark::Counter::kAvgIterations);
}

void BM_DrawnTitleFrame(benchmark::State& state) {
    TitleSession session;
    Offscreen canvas;
    if (!session.ok || !canvas.drawer) {
        state.SkipWithError("cannot start the title against hero-server or make a software renderer");
        return;
    }
    DrawFrames(state, canvas, "title");
}

void BM_DrawnHubFrame(benchmark::State& state) {
    TitleSession session;
    Offscreen canvas;
    if (!session.ok || !canvas.drawer || !session.EnterHub()) {
        state.SkipWithError("cannot log in to the hub against hero-server or make a software renderer");
        return;
    }
    DrawFrames(state, canvas, "hub");
}

BENCHMARK(BM_DrawnTitleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_DrawnHubFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

BENCHMARK_MAIN();

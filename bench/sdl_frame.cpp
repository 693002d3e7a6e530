// Drawn frames in SDL's software renderer at 720x1280, the path a window without a GPU driver
// and every --screenshot take. Each iteration steps the engine one frame (with the taps a player
// would make) and draws the whole tree into an offscreen surface; the time counts drawing only
// (median and 99th percentile are reported as counters). Every screen of the journey is the real
// scene against an in-process hero-server, entered by a real login of an account past the
// tutorial and real taps on its buttons; the multiplayer battle is fed through the scene's own
// seams with five seats fighting, as its headless bench does.
// HERO_BENCH_SHOTS=FOLDER keeps the last drawn frame of each, to look at.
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
        BattleRoomInfo::ResetInstance();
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
    // A tap on a shown node's centre, then the frames the screen needs to answer (in real time
    // while a request is out). False when the node is not shown.
    bool Tap(const std::string& name, int frames = 20) {
        Node* n = Engine::Get().FindObject(name);
        if (!n || !n->activeInHierarchy()) return false;
        backend.QueueTap(n->GetScreenRect().Center());
        StepWhile([] { return true; }, frames);
        StepWhile([] { return NetworkHandler::self() && NetworkHandler::self()->isOnRequest(); });
        return true;
    }
    void TapAt(Vector2 point) { backend.QueueTap(point); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Get().Step(1.f / 60.f);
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
void DrawFrames(benchmark::State& state, Offscreen& canvas, const char* name,
                const std::function<void(long)>& step = {}) {
    canvas.drawer->Draw(Engine::Get()); // textures and labels warm
    const uint64_t rasterised = canvas.drawer->labelRasterizations();
    std::vector<double> ms;
    long frame = 0;
    for (auto _ : state) {
        if (step) step(frame++);
        else Engine::Get().Step(1.f / 60.f);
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

// The tutorial's fight: the instructor's lines read, the field tapped as a player does.
void BM_DrawnTutorialFrame(benchmark::State& state) {
    TitleSession session;
    Offscreen canvas;
    if (!session.ok || !canvas.drawer) {
        state.SkipWithError("cannot start against hero-server or make a software renderer");
        return;
    }
    TutorialScene::Register();
    MainScene::Register();
    SceneManager::LoadScene(TutorialScene::SCENE_NAME);
    session.Frames(150);
    for (int i = 0; i < 8; ++i) { // through the first lines to the fight
        session.TapAt({360.f, 1180.f});
        session.Frames(40);
    }
    if (!TutorialScene::Instance) {
        state.SkipWithError("the tutorial did not open");
        return;
    }
    DrawFrames(state, canvas, "tutorial", [&](long frame) {
        if (frame % 8 == 0) session.Tap("InputArea", 0);
        Engine::Get().Step(1.f / 60.f);
    });
}

// Enters the hub and opens what `open` taps; the step taps the field every `tapEvery` frames.
void DrawnHubScreen(benchmark::State& state, const char* name, const std::vector<std::string>& open,
                    int tapEvery = 0, bool rewardBoard = false) {
    TitleSession session;
    Offscreen canvas;
    // A reward from below the hub (a box, gold and gems) is presented on the box board.
    if (rewardBoard) BoxRewardManager::RewardInfos = *JsonValue::Parse(R"({"rewardGold":777,"rewardCash":12,"boxType":3})");
    if (!session.ok || !canvas.drawer || !session.EnterHub()) {
        state.SkipWithError("cannot log in to the hub against hero-server or make a software renderer");
        return;
    }
    for (const std::string& node : open)
        if (!session.Tap(node, 40)) {
            state.SkipWithError(("no " + node + " to tap").c_str());
            return;
        }
    session.Frames(60);
    DrawFrames(state, canvas, name, [&](long frame) {
        if (tapEvery > 0 && frame % tapEvery == 0) session.Tap("InputArea", 0);
        Engine::Get().Step(1.f / 60.f);
    });
}

void BM_DrawnHubFrame(benchmark::State& state) { DrawnHubScreen(state, "hub", {}); }
// A bout in progress: clicks alternate wind-up and strike, every strike fills the gauge.
void BM_DrawnTrainingFrame(benchmark::State& state) {
    DrawnHubScreen(state, "training", {"BtnStateTraining"}, 6);
}
// The rewards of a box flying onto the board over the hub.
void BM_DrawnBoxBoardFrame(benchmark::State& state) { DrawnHubScreen(state, "box_board", {}, 0, true); }
void BM_DrawnShopFrame(benchmark::State& state) { DrawnHubScreen(state, "shop", {"BtnStateShop"}); }
// The inventory's item page with a piece picked and its upgrade popup open.
void BM_DrawnUpgradeFrame(benchmark::State& state) {
    DrawnHubScreen(state, "inventory_upgrade", {"BtnStateCharacter", "InventoryTab6", "InventoryCell1", "BtnUpgrade"});
}
void BM_DrawnMailboxFrame(benchmark::State& state) { DrawnHubScreen(state, "mailbox", {"BtnStateGift"}); }

// The boss fight from the hub's scene change: tapped every five frames, super power when full.
void BM_DrawnBossFrame(benchmark::State& state) {
    TitleSession session;
    Offscreen canvas;
    if (!session.ok || !canvas.drawer || !session.EnterHub()) {
        state.SkipWithError("cannot log in to the hub against hero-server or make a software renderer");
        return;
    }
    BossBattle::Register();
    SceneManager::LoadScene(BossBattle::SCENE_NAME);
    session.Frames(static_cast<int>((BossBattle::READY_SECONDS + 0.5f) * 60));
    BossBattle* boss = BossBattle::Instance;
    if (!boss || boss->phase() != BossBattle::Phase::Fight) {
        state.SkipWithError("the boss fight did not start");
        return;
    }
    DrawFrames(state, canvas, "boss", [&](long frame) {
        if (frame % 5 == 0) session.Tap("InputArea", 0);
        // A tougher boss than the ladder's first: the fight stays live however fast it is tapped.
        if (BattleSoloSystem* solo = boss->mBattleSystem; solo && solo->HP < solo->MaxHP / 2) solo->SetHP(solo->MaxHP);
        if (frame % 120 == 60 && boss->mBattleSystem) boss->mBattleSystem->SP = 100.f;
        if (frame % 120 == 62) session.Tap("BtnSuperPower", 0);
        Engine::Get().Step(1.f / 60.f);
    });
}

// The multiplayer battle mid-fight with every effect live: five seats charging and firing,
// bullets, the monster's health falling, its attacks and misses, super powers and their banners,
// log lines and taunts.
void BM_DrawnBattleFrame(benchmark::State& state) {
    Engine::Reset();
    BattleRoomInfo::ResetInstance();
    NetworkManager::ResetInstance();
    HeadlessBackend backend;
    Log::SetLevel(LogLevel::Error);
    Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
    Engine::Get().SetBackend(&backend);
    Random::InitState(1);
    Offscreen canvas;
    bench::BattleFeed feed;
    if (!canvas.drawer || !feed.Start()) {
        state.SkipWithError("room packet refused or no software renderer");
        return;
    }
    feed.WarmUp();
    DrawFrames(state, canvas, "battle", [&](long) { feed.Frame(); });
    state.counters["bullets_in_flight"] = feed.scene->mBattlePlayer->bulletsInFlight();
    Engine::Get().SetBackend(nullptr);
    Engine::Reset();
    BattleRoomInfo::ResetInstance();
    NetworkManager::ResetInstance();
}

#define HERO_DRAWN(bench) BENCHMARK(bench)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300)
HERO_DRAWN(BM_DrawnTitleFrame);
HERO_DRAWN(BM_DrawnTutorialFrame);
HERO_DRAWN(BM_DrawnHubFrame);
HERO_DRAWN(BM_DrawnTrainingFrame);
HERO_DRAWN(BM_DrawnBoxBoardFrame);
HERO_DRAWN(BM_DrawnShopFrame);
HERO_DRAWN(BM_DrawnUpgradeFrame);
HERO_DRAWN(BM_DrawnBattleFrame);
HERO_DRAWN(BM_DrawnBossFrame);
HERO_DRAWN(BM_DrawnMailboxFrame);

} // namespace

BENCHMARK_MAIN();

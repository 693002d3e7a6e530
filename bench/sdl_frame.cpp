// Drawn frames of every screen of the journey as the player's window shows them: a real SDL
// window opened by the game's own SdlBackend (the renderer it picks: SDL's software renderer on
// the window when there is no GPU, or whatever SDL_RENDER_DRIVER names; the 720x1280 canvas
// letterboxed by the renderer's logical size; sprites blitted onto the window's surface), each
// frame drawn whole and presented (SDL_RenderPresent), at 720x1280 and at 1080x1920 (the
// benchmark's argument is the window's width). Each iteration steps the engine one frame with
// the taps a player would make; the time is the frame's draw and present (`median_ms`, `p99_ms`,
// `max_ms`; `present_ms` is the median present alone). Every screen is the real scene against an
// in-process hero-server, entered by a real login of an account past the tutorial and real taps
// through the window's own events; the multiplayer battle is fed through the scene's own seams
// with five seats fighting, as its headless bench does. The boss and the battle are also drawn
// through their kill (the monster's health runs out, the burst plays) and their result.
//
// BM_Window… benches draw a few of the screens as the window does in play (only where a frame
// changed, or not at all) and report how often each happened; they have no anchors.
//
// Two anchors in the same run, on the same window and frame:
// - `replay_*_ms`: the SDL calls the renderer made for that frame (copies, fills, geometry,
//   clips, blits onto the window's surface: SdlCallRecorder.h), issued again straight to SDL and
//   presented. Texture uploads, text rasterising and the scaled copies the renderer keeps are
//   not in it.
// - `copy_ms`: a memcpy of the window's pixels, width x height x 4 bytes (the window's surface
//   under the software renderer; a buffer of that size under a GPU renderer).
// `out_w`/`out_h` are the window's pixels, `sdl_calls` the calls recorded per frame,
// `own_fills` the half-transparent fills the renderer wrote with its own loop (replayed as SDL's
// blended fill of the same colour; its turned sprites are replayed as SDL's geometry) and
// `replay_diff_px` how many pixels of the last replayed frame differ from the renderer's (SDL's
// geometry samples a turned picture's edges a little differently). `warm_ms` is the worst of the
// frames drawn before timing: what the screen's first sight costs.
//
// Run on a virtual display large enough for the big window (no window manager needed):
//   xvfb-run -a -s "-screen 0 1200x2000x24" build/bench_sdl_frame
// SDL_VIDEODRIVER=dummy also runs it (the present then copies nothing to a display).
// SDL_RENDER_DRIVER=opengl draws with OpenGL (under Xvfb: Mesa's CPU rasteriser, not a GPU).
// HERO_BENCH_SHOTS=FOLDER keeps the last drawn frame of each screen and size as a PNG, and its
// slowest (NAME_WxH_slowest.png) under the software renderer.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/sdl/SdlBackend.h"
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
#include "SdlCallRecorder.h"
#include "battle/BattleRoomInfo.h"
#include "battle/ResultInfo.h"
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
using bench::SdlCallRecorder;

// The game's window, drawing only while a bench times it (the frames that bring a screen up are
// stepped undrawn, which changes nothing the game does). Each drawn frame is recorded.
class BenchWindow : public SdlBackend {
public:
    explicit BenchWindow(int width) {
        Options options;
        options.width = width;
        options.height = width * SdlRenderer::LOGICAL_HEIGHT / SdlRenderer::LOGICAL_WIDTH;
        options.title = "Hero bench";
        options.audio = false;
        // A present that waits for the display would time the display, not the frame.
        options.vsync = false;
        // Every frame drawn whole (what a frame costs when all of it changes), unless a bench
        // asks for the window's own way: a frame drawn only where it changed, or not at all.
        options.skipUnchangedFrames = partialFrames;
        partial = partialFrames;
        if (!Open(options, error)) return;
        SDL_GetRendererOutputSize(sdlRenderer(), &outW, &outH);
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(sdlRenderer(), &info) == 0 && info.name) rendererName = info.name;
        if (rendererName == "software") target = SDL_GetWindowSurface(sdlWindow());
        ok = true;
    }
    void Render(Engine& engine) override {
        if (!drawing) return;
        SdlCallRecorder::TakePresentSeconds();
        SdlCallRecorder::Start(sdlRenderer(), target);
        const auto t0 = std::chrono::steady_clock::now();
        SdlBackend::Render(engine);
        lastSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        SdlCallRecorder::Stop();
        lastPresentSeconds = SdlCallRecorder::TakePresentSeconds();
        ++drawn;
    }
    // The window surface may be made again when the window changes; the renderer's own is used.
    SDL_Surface* Target() {
        if (rendererName == "software") target = SDL_GetWindowSurface(sdlWindow());
        return target;
    }

    // Set while a BM_Window… bench makes its window.
    static inline bool partialFrames = false;
    bool ok = false;
    bool partial = false;
    bool drawing = false;
    std::string error;
    std::string rendererName;
    SDL_Surface* target = nullptr;
    int outW = 0, outH = 0;
    double lastSeconds = 0.0, lastPresentSeconds = 0.0;
    uint64_t drawn = 0;
};

// Log, assets, the random draws and a clean engine, before a window or a session is made.
void ResetClient() {
    Log::SetLevel(LogLevel::Error);
    Engine::Reset();
    BattleRoomInfo::ResetInstance();
    NetworkManager::ResetInstance();
    Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
}

// The client of a fresh install in the bench's window, talking to a private hero-server.
using TitleSession = BenchTitleSession<BenchWindow>;

struct Spread {
    double median = 0, p99 = 0, max = 0;
};
Spread SpreadOf(std::vector<double> ms) {
    if (ms.empty()) return {};
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], ms.back()};
}

double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

constexpr int WARM_FRAMES = 30;

// Times `state`'s frames in the window: each iteration runs `step` (one engine frame with its
// taps, drawn and presented by the window), then the anchors on that same frame.

void DrawFrames(benchmark::State& state, BenchWindow& window, const char* name,
                const std::function<void(long)>& step = {}) {
    // The game's window drew the frames that brought the screen up (stepped undrawn here): half a
    // second of them warms what a screen's first sight makes (textures, text, copies at drawn
    // size, which the renderer spreads over its first frames). Their worst is `warm_ms`, what
    // entering the screen costs once.
    window.drawing = true;
    double warm = 0.0;
    for (int i = 0; i < WARM_FRAMES; ++i) {
        Engine::Get().Step(1.f / 60.f);
        warm = std::max(warm, window.lastSeconds * 1000.0);
    }
    const size_t bytes = static_cast<size_t>(window.outW) * window.outH * 4;
    std::vector<uint8_t> frameCopy(bytes), spare(bytes);
    std::vector<double> drawn, present, replay, copy;
    const char* shots = std::getenv("HERO_BENCH_SHOTS");
    std::vector<uint8_t> worstCopy;
    uint64_t calls = 0, ownFills = 0;
    long frame = 0;
    for (auto _ : state) {
        const uint64_t before = window.drawn;
        if (step) step(frame++);
        else Engine::Get().Step(1.f / 60.f);
        if (window.drawn == before) {
            state.SkipWithError("a frame went undrawn");
            break;
        }
        state.SetIterationTime(window.lastSeconds);
        drawn.push_back(window.lastSeconds * 1000.0);
        present.push_back(window.lastPresentSeconds * 1000.0);
        if (window.partial) continue; // its anchors would be those of a part of a frame
        calls += SdlCallRecorder::Calls().size();
        ownFills += SdlCallRecorder::OwnFills();
        // The frame copy reads the frame just drawn (kept to compare with the replay's).
        SDL_Surface* target = window.Target();
        const uint8_t* from = target ? static_cast<const uint8_t*>(target->pixels) : spare.data();
        const size_t n = target ? std::min(bytes, static_cast<size_t>(target->pitch) * target->h) : bytes;
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(frameCopy.data(), from, n);
        benchmark::DoNotOptimize(frameCopy.data());
        benchmark::ClobberMemory();
        copy.push_back(Ms(t0));
        if (shots && target && drawn.back() >= *std::max_element(drawn.begin(), drawn.end()))
            worstCopy = frameCopy; // the slowest frame's picture, to look at
        SdlCallRecorder::Prepare();
        t0 = std::chrono::steady_clock::now();
        SdlCallRecorder::Replay();
        SDL_RenderPresent(window.sdlRenderer());
        replay.push_back(Ms(t0));
    }
    window.drawing = false;
    if (drawn.empty()) return;
    SDL_Surface* target = window.Target();
    size_t differ = 0;
    if (target && static_cast<size_t>(target->pitch) * target->h <= frameCopy.size()) {
        const auto* a = static_cast<const uint32_t*>(target->pixels);
        const auto* b = reinterpret_cast<const uint32_t*>(frameCopy.data());
        for (size_t i = 0, count = static_cast<size_t>(target->pitch / 4) * target->h; i < count; ++i)
            differ += (a[i] & 0xFFFFFFu) != (b[i] & 0xFFFFFFu);
    }
    // HERO_BENCH_SHOTS=FOLDER keeps the last frame the renderer drew and its slowest, to look at.
    if (shots) {
        const std::string file = std::string(shots) + "/" + (window.partial ? "window_" : "") + name + "_" + std::to_string(window.outW) + "x" +
                                 std::to_string(window.outH);
        auto save = [&](std::vector<uint8_t>& pixels, const std::string& path) {
            SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), target->w, target->h, 32,
                                                                   target->pitch, target->format->format);
            if (!shot || IMG_SavePNG(shot, path.c_str()) != 0) state.SkipWithError("cannot write the frame's picture");
            if (shot) SDL_FreeSurface(shot);
        };
        if (target) {
            save(frameCopy, file + ".png");
            if (!worstCopy.empty()) save(worstCopy, file + "_slowest.png");
        } else if (std::string error; !window.SaveWindowPng(Engine::Get(), file + ".png", error)) {
            // A GPU renderer's pixels are read back from a frame drawn again.
            state.SkipWithError(error.c_str());
        }
    }
    if (std::getenv("HERO_BENCH_DEBUG")) {
        const size_t worst = std::max_element(drawn.begin(), drawn.end()) - drawn.begin();
        std::fprintf(stderr, "%s: worst frame %zu of %zu: %.2f ms; over twice the median:", name, worst, drawn.size(),
                     drawn[worst]);
        std::vector<double> sorted = drawn;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 0; i < drawn.size(); ++i)
            if (drawn[i] > 2 * sorted[sorted.size() / 2]) std::fprintf(stderr, " %zu (%.1f)", i, drawn[i]);
        std::fprintf(stderr, "\n");
    }
    const Spread d = SpreadOf(drawn), r = SpreadOf(replay), c = SpreadOf(copy);
    state.counters["median_ms"] = d.median;
    state.counters["p99_ms"] = d.p99;
    state.counters["max_ms"] = d.max;
    state.SetLabel(window.rendererName);
    if (window.partial) {
        // Shares of the window's frames (the warm ones included) drawn in part and not drawn.
        const double all = static_cast<double>(window.framesPresented() + window.framesSkipped());
        state.counters["partial_share"] = all > 0 ? window.framesPartial() / all : 0.0;
        state.counters["skipped_share"] = all > 0 ? window.framesSkipped() / all : 0.0;
        state.counters["out_w"] = window.outW;
        state.counters["out_h"] = window.outH;
        return;
    }
    state.counters["present_ms"] = SpreadOf(present).median;
    state.counters["warm_ms"] = warm;
    state.counters["replay_median_ms"] = r.median;
    state.counters["replay_p99_ms"] = r.p99;
    state.counters["replay_max_ms"] = r.max;
    state.counters["copy_ms"] = c.median;
    state.counters["copy_p99_ms"] = c.p99;
    state.counters["out_w"] = window.outW;
    state.counters["out_h"] = window.outH;
    state.counters["sdl_calls"] = static_cast<double>(calls) / static_cast<double>(drawn.size());
    state.counters["own_fills"] = static_cast<double>(ownFills) / static_cast<double>(drawn.size());
    if (target) state.counters["replay_diff_px"] = static_cast<double>(differ);
}

bool Ready(benchmark::State& state, BenchWindow& window, const TitleSession* session = nullptr) {
    if (!window.ok) {
        state.SkipWithError(("no window: " + window.error).c_str());
        return false;
    }
    if (session && !session->ok) {
        state.SkipWithError(("cannot start hero-server: " + session->error).c_str());
        return false;
    }
    return true;
}

int Width(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void BM_DrawnTitleFrame(benchmark::State& state) {
    ResetClient();
    BenchWindow window(Width(state));
    if (!Ready(state, window)) return;
    TitleSession session(window);
    if (!Ready(state, window, &session)) return;
    DrawFrames(state, window, "title");
}

// The tutorial's fight: the instructor's lines read, the field tapped as a player does.
void BM_DrawnTutorialFrame(benchmark::State& state) {
    ResetClient();
    BenchWindow window(Width(state));
    if (!Ready(state, window)) return;
    TitleSession session(window);
    if (!Ready(state, window, &session)) return;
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
    DrawFrames(state, window, "tutorial", [&](long frame) {
        if (frame % 8 == 0) session.TapNow("InputArea");
        Engine::Get().Step(1.f / 60.f);
    });
}

// Enters the hub and opens what `open` taps (each waited for); the timed frames tap `field`
// every `tapEvery` frames.
struct HubScreen {
    const char* name;
    std::vector<std::string> open;
    const char* field = nullptr;
    int tapEvery = 0;
    bool rewardBoard = false;
};

void DrawnHubScreen(benchmark::State& state, const HubScreen& screen) {
    ResetClient();
    BenchWindow window(Width(state));
    if (!Ready(state, window)) return;
    TitleSession session(window);
    if (!Ready(state, window, &session)) return;
    // A reward from below the hub (a box, gold and gems) is presented on the box board.
    if (screen.rewardBoard)
        BoxRewardManager::RewardInfos = *JsonValue::Parse(R"({"rewardGold":777,"rewardCash":12,"boxType":3})");
    if (!session.EnterHub()) {
        state.SkipWithError("cannot log in to the hub against hero-server");
        return;
    }
    for (const std::string& node : screen.open)
        if (!session.Tap(node, 40)) {
            state.SkipWithError(("no " + node + " to tap").c_str());
            return;
        }
    session.Frames(60);
    DrawFrames(state, window, screen.name, [&](long frame) {
        if (screen.tapEvery > 0 && frame % screen.tapEvery == 0) session.TapNow(screen.field);
        Engine::Get().Step(1.f / 60.f);
    });
}

#define HERO_HUB_SCREEN(bench, ...)                                                                \
    void bench(benchmark::State& state) { DrawnHubScreen(state, HubScreen{__VA_ARGS__}); }

HERO_HUB_SCREEN(BM_DrawnHubFrame, "hub", {})
// A bout in progress, tapped fast enough to fill the gauge and reach the bout's burst.
HERO_HUB_SCREEN(BM_DrawnTrainingFrame, "training", {"BtnStateTraining"}, "TrainingInputArea", 2)
// The rewards of a box flying onto the board over the hub.
HERO_HUB_SCREEN(BM_DrawnBoxBoardFrame, "box_board", {}, nullptr, 0, true)
HERO_HUB_SCREEN(BM_DrawnShopFrame, "shop_equip", {"BtnStateShop"})
HERO_HUB_SCREEN(BM_DrawnShopUpgradeFrame, "shop_upgrade", {"BtnStateShop", "BtnShopTabUpgrade"})
// The bonus wheel's page (the wheel at rest).
HERO_HUB_SCREEN(BM_DrawnShopBuffFrame, "shop_buff", {"BtnStateShop", "BtnShopTabBuff"})
HERO_HUB_SCREEN(BM_DrawnShopCashFrame, "shop_cash", {"BtnStateShop", "BtnShopTabCash"})
// A piece bought with gold: the popup saying so over the shop.
HERO_HUB_SCREEN(BM_DrawnShopBoughtFrame, "shop_bought", {"BtnStateShop", "ShopEquip0", "BtnBuyGold"})
// The inventory's item page with a piece picked and its upgrade popup open.
HERO_HUB_SCREEN(BM_DrawnUpgradeFrame, "inventory_upgrade",
                {"BtnStateCharacter", "InventoryTab6", "InventoryCell1", "BtnUpgrade"})
// The upgrade done: its result popup.
HERO_HUB_SCREEN(BM_DrawnUpgradeResultFrame, "upgrade_result",
                {"BtnStateCharacter", "InventoryTab6", "InventoryCell1", "BtnUpgrade", "ItemCell0",
                 "BtnUpgradeEquip"})
HERO_HUB_SCREEN(BM_DrawnMailboxFrame, "mailbox", {"BtnStateGift"})
HERO_HUB_SCREEN(BM_DrawnMailCollectedFrame, "mail_collected", {"BtnStateGift", "BtnReceive"})
// Popups over the hub.
HERO_HUB_SCREEN(BM_DrawnRankingFrame, "ranking", {"BtnRank"})
HERO_HUB_SCREEN(BM_DrawnBossListFrame, "boss_list", {"BtnBoss"})
HERO_HUB_SCREEN(BM_DrawnQuestFrame, "quest", {"BtnQuest"})
HERO_HUB_SCREEN(BM_DrawnOptionsFrame, "options", {"BtnOption"})

enum class BossPart { Fight, Kill, Result };

// The boss fight from the hub's scene change, tapped every five frames, super power when full.
// Fight: a tougher boss than the ladder's first, so it stays live however fast it is tapped.
// Kill: the boss nearly beaten; the timed frames take it down and run through the burst and the
// slow motion to the result. Result: the win's result, once its reward button is up.
void DrawnBoss(benchmark::State& state, BossPart part) {
    ResetClient();
    BenchWindow window(Width(state));
    if (!Ready(state, window)) return;
    TitleSession session(window);
    if (!Ready(state, window, &session)) return;
    if (!session.EnterHub()) {
        state.SkipWithError("cannot log in to the hub against hero-server");
        return;
    }
    BossBattle::Register();
    SceneManager::LoadScene(BossBattle::SCENE_NAME);
    session.Frames(static_cast<int>((BossBattle::READY_SECONDS + 0.5f) * 60));
    BossBattle* boss = BossBattle::Instance;
    if (!boss || boss->phase() != BossBattle::Phase::Fight || !boss->mBattleSystem) {
        state.SkipWithError("the boss fight did not start");
        return;
    }
    BattleSoloSystem* solo = boss->mBattleSystem;
    if (part != BossPart::Fight) solo->SetHP(std::max<int64_t>(1, solo->MaxHP / 100));
    if (part == BossPart::Result) {
        const bool won = session.FramesUntil(
            [&] {
                if (Engine::Get().frameCount() % 5 == 0) session.TapNow("InputArea");
                return boss->BtnResultReward && boss->BtnResultReward->activeInHierarchy();
            },
            20 * 60);
        if (!won) {
            state.SkipWithError("the boss was not beaten");
            return;
        }
        session.Frames(30);
    }
    const char* name = part == BossPart::Fight ? "boss" : part == BossPart::Kill ? "boss_kill" : "boss_result";
    DrawFrames(state, window, name, [&](long frame) {
        if (part != BossPart::Result && frame % 5 == 0) session.TapNow("InputArea");
        if (part == BossPart::Fight) {
            if (solo->HP < solo->MaxHP / 2) solo->SetHP(solo->MaxHP);
            if (frame % 120 == 60) solo->SP = 100.f;
            if (frame % 120 == 62) session.TapNow("BtnSuperPower");
        }
        Engine::Get().Step(1.f / 60.f);
    });
    if (part == BossPart::Kill) state.counters["won"] = boss->phase() == BossBattle::Phase::Won ? 1 : 0;
}

void BM_DrawnBossFrame(benchmark::State& state) { DrawnBoss(state, BossPart::Fight); }
void BM_DrawnBossKillFrame(benchmark::State& state) { DrawnBoss(state, BossPart::Kill); }
void BM_DrawnBossResultFrame(benchmark::State& state) { DrawnBoss(state, BossPart::Result); }

enum class BattlePart { Fight, Kill, Result };

// The multiplayer battle mid-fight with every effect live: five seats charging and firing,
// bullets, the monster's health falling, its attacks and misses, super powers and their banners,
// log lines and taunts. Kill: the monster's health runs out and the game ends with every seat's
// results in (the burst and the slow motion); Result: the result popup once its rows are in.
void DrawnBattle(benchmark::State& state, BattlePart part) {
    ResetClient();
    BenchWindow window(Width(state));
    if (!Ready(state, window)) return;
    Engine::Get().SetBackend(&window);
    Random::InitState(1);
    bench::BattleFeed feed;
    if (!feed.Start()) {
        state.SkipWithError("room packet refused");
        Engine::Get().SetBackend(nullptr);
        return;
    }
    feed.WarmUp();
    // The monster's health runs out and the game ends with every seat's results in.
    auto kill = [&] {
        auto& results = BattleRoomInfo::Instance().Results;
        results.clear();
        // Shares of the monster's health that add up to all of it, as a real battle's do.
        const int64_t shares[5] = {30, 25, 20, 15, 10};
        for (int i = 0; i < 5; ++i)
            results.emplace_back(bench::BattleFeed::ME + i, i + 1, feed.scene->MaxHP * shares[i] / 100, 1200 - i * 150,
                                 i == 0 ? 300 : 0, (i % 3) + 1, i < 3 ? 0 : 1, 25 - i * 5);
        feed.scene->SetHP(0);
        feed.scene->SetGameOver();
    };
    if (part == BattlePart::Result) {
        kill();
        Node* popup = feed.scene->ResultPopup;
        Node* button = feed.scene->ResultBtn;
        for (int i = 0; i < 20 * 60 && !(button && button->activeInHierarchy()); ++i) Engine::Get().Step(1.f / 60.f);
        if (!popup || !popup->activeInHierarchy()) {
            state.SkipWithError("no result popup");
            Engine::Get().SetBackend(nullptr);
            return;
        }
    }
    const char* name = part == BattlePart::Fight ? "battle" : part == BattlePart::Kill ? "battle_kill" : "battle_result";
    DrawFrames(state, window, name, [&](long frame) {
        if (part == BattlePart::Fight) return feed.Frame();
        if (part == BattlePart::Kill && frame == 0) kill();
        Engine::Get().Step(1.f / 60.f);
    });
    if (part == BattlePart::Fight)
        state.counters["bullets_in_flight"] = feed.scene->mBattlePlayer->bulletsInFlight();
    Engine::Get().SetBackend(nullptr);
    Engine::Reset();
    BattleRoomInfo::ResetInstance();
    NetworkManager::ResetInstance();
}

void BM_DrawnBattleFrame(benchmark::State& state) { DrawnBattle(state, BattlePart::Fight); }
void BM_DrawnBattleKillFrame(benchmark::State& state) { DrawnBattle(state, BattlePart::Kill); }
void BM_DrawnBattleResultFrame(benchmark::State& state) { DrawnBattle(state, BattlePart::Result); }

// 300 frames (five seconds of play) of each screen, in a 720x1280 and a 1080x1920 window.
#define HERO_DRAWN(bench)                                                                          \
    BENCHMARK(bench)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300)->Arg(720)->Arg(1080)
HERO_DRAWN(BM_DrawnTitleFrame);
HERO_DRAWN(BM_DrawnTutorialFrame);
HERO_DRAWN(BM_DrawnHubFrame);
HERO_DRAWN(BM_DrawnTrainingFrame);
HERO_DRAWN(BM_DrawnBoxBoardFrame);
HERO_DRAWN(BM_DrawnShopFrame);
HERO_DRAWN(BM_DrawnShopUpgradeFrame);
HERO_DRAWN(BM_DrawnShopBuffFrame);
HERO_DRAWN(BM_DrawnShopCashFrame);
HERO_DRAWN(BM_DrawnShopBoughtFrame);
HERO_DRAWN(BM_DrawnUpgradeFrame);
HERO_DRAWN(BM_DrawnUpgradeResultFrame);
HERO_DRAWN(BM_DrawnMailboxFrame);
HERO_DRAWN(BM_DrawnMailCollectedFrame);
HERO_DRAWN(BM_DrawnRankingFrame);
HERO_DRAWN(BM_DrawnBossListFrame);
HERO_DRAWN(BM_DrawnQuestFrame);
HERO_DRAWN(BM_DrawnOptionsFrame);
HERO_DRAWN(BM_DrawnBattleFrame);
HERO_DRAWN(BM_DrawnBattleKillFrame);
HERO_DRAWN(BM_DrawnBattleResultFrame);
HERO_DRAWN(BM_DrawnBossFrame);
HERO_DRAWN(BM_DrawnBossKillFrame);
HERO_DRAWN(BM_DrawnBossResultFrame);

// The same screens as the game's window draws them: a frame only where it changed (or not at
// all), each still drawn whole once a second. `partial_share` and `skipped_share` say how often.
// No anchors: they would stand beside a part of a frame.
#define HERO_WINDOW(bench, drawn)                                                                  \
    void bench(benchmark::State& state) {                                                          \
        BenchWindow::partialFrames = true;                                                         \
        drawn(state);                                                                              \
        BenchWindow::partialFrames = false;                                                        \
    }                                                                                              \
    HERO_DRAWN(bench)
HERO_WINDOW(BM_WindowHubFrame, BM_DrawnHubFrame);
HERO_WINDOW(BM_WindowShopBuffFrame, BM_DrawnShopBuffFrame);
HERO_WINDOW(BM_WindowRankingFrame, BM_DrawnRankingFrame);
HERO_WINDOW(BM_WindowBattleFrame, BM_DrawnBattleFrame);
HERO_WINDOW(BM_WindowBossKillFrame, BM_DrawnBossKillFrame);

} // namespace

BENCHMARK_MAIN();

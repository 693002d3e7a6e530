#pragma once
// An account past the tutorial on an in-process hero-server, in the title with its crowd, and
// the steps a bench takes from there: the login into the hub and taps on named nodes.
// `Backend` is the engine's backend the taps go through (a window or the headless one); it must
// outlive the session.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "battle/BattleRoomInfo.h"
#include "hub/MainScene.h"
#include "platform/engine/Application.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SettingsStore.h"
#include "platform/settings/AppSettings.h"
#include "protocol/GameData.h"
#include "protocol/NetworkHandler.h"
#include "protocol/NetworkManager.h"
#include "server/game/GameServer.h"
#include "state/LocalData.h"
#include "title/TitleScenes.h"

namespace hero {

template <class Backend>
class BenchTitleSession {
public:
    explicit BenchTitleSession(Backend& window) : window(window) {
        root = std::filesystem::temp_directory_path() / ("hero_bench_sdl_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "client");
        Random::InitState(7); // the same crowd and rolls every run
        Application::SetPersistentDataPath((root / "client").string());
        Engine::Get().SetBackend(&window);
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
        // A host short of free ports (thousands of closed connections waiting out their time)
        // refuses a listening socket for a while.
        for (int attempt = 0; attempt < 120 && !(ok = server.Start(options, &error)); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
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
        Frames(9 * 60); // the crowd fills the screen
    }
    ~BenchTitleSession() {
        Engine::Get().SetBackend(nullptr);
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
        Frames(3 * 60); // the tab bar settles
        return MainScene::Instance != nullptr;
    }
    // A tap on a shown node's centre, then the frames the screen needs to answer (in real time
    // while a request is out). False when the node is not shown.
    bool Tap(const std::string& name, int frames = 20) {
        if (!TapNow(name)) return false;
        StepWhile([] { return true; }, frames);
        StepWhile([] { return NetworkHandler::self() && NetworkHandler::self()->isOnRequest(); });
        return true;
    }
    // A tap queued for the next frame, nothing waited for (a timed frame's own tap).
    bool TapNow(const std::string& name) {
        Node* n = Engine::Get().FindObject(name);
        if (!n || !n->activeInHierarchy()) return false;
        window.QueueTap(n->GetScreenRect().Center());
        return true;
    }
    void TapAt(Vector2 point) { window.QueueTap(point); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Get().Step(1.f / 60.f);
    }
    // Steps frames until `done` (at most `limit`); false if it never came.
    bool FramesUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Engine::Get().Step(1.f / 60.f);
        }
        return done();
    }
    bool ok = false;
    std::string error;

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
    Backend& window;
    std::filesystem::path root;
    heroserver::GameServer server;
    int frames = 0;
};

} // namespace hero

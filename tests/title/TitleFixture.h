/*
 * Drives the client through headless frames against a game server that the fixture itself holds,
 * so a test acts as a player would: it queues taps or keys on the backend, steps the engine, then
 * looks at nodes, popups and the recorded runner events. Set-up fills a private folder and the
 * settings, starts the client, then the server. A client restart in mid-test rebuilds the memory
 * side alone, while the server, the files and the event record carry on. Waiting comes in two
 * kinds: StepUntil is bounded by real time, Frames and Seconds by game time.
 */
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/engine/Application.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/RunnerEvents.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SettingsStore.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"
#include "platform/process/ProcessState.h"
#include "platform/settings/AppSettings.h"
#include "protocol/AnswerSections.h"
#include "protocol/NetworkManager.h"
#include "server/game/GameServer.h"
#include "services/AdManager.h"
#include "services/PushManager.h"
#include "services/SoundManager.h"
#include "protocol/GameData.h"
#include "kit/PopupManager.h"
#include "title/TitleScenes.h"
#include "title/TutorialScene.h"
#include "hub/MainScene.h"

namespace hero::test {

inline const std::string DEVICE = "title-test-device";

// The client on the headless engine against a real hero-server on loopback, with private data
// folders for both. Every runner event is recorded.
class TitleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ProcessState::Reset();
        // A parameterised test's name holds a '/': one folder, not one inside another left behind.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        // The process id and the test name keep test processes that run side by side out of each
        // other's files: a test named "Opens/0" gets hero_title_<pid>_Opens_0.
        root = std::filesystem::temp_directory_path() / ("hero_title_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "client");
        Application::SetPersistentDataPath((root / "client").string());
        Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
        Engine::Get().SetBackend(&backend);
        Device::SetDeviceIdOverride(DEVICE);
        AppSettings::Instance().Set(AppSettings::DATA_DIR, (root / "client").string());
        // Short stand-in videos keep the tests quick.
        AppSettings::Instance().Set("ad-seconds", "0.5");
        // These screens are tried on the guest path (the platform sign-in failing); a test of the
        // desktop's own account sets "success".
        AppSettings::Instance().Set("signin-outcome", "fail");
        SettingsStore::Unload();
        // The server is still null here, so this call leaves the server address alone; StartServer
        // sets it further down.
        ClientRestart();
        logFile = (root / "client.log").string();
        Log::SetFile(logFile);
        options.dataDir = (root / "server").string();
        options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
        options.randomSeed = 11;
        // A derived class that clears startServer in its constructor begins with no server. The
        // options are filled in by now, so it can call StartServer later.
        if (startServer)
            StartServer();
        // Seeded last, so that random draws made during the set-up can't shift the sequence a test
        // gets.
        Random::InitState(5);
    }
    void TearDown() override {
        // Null when a test stopped the server itself or never started one.
        if (server)
            server->Stop();
        server.reset();
        // The sink's lambda captures this fixture, so it must be gone before the fixture is.
        RunnerEvents::SetSink(nullptr);
        Log::SetFile("");
        ProcessState::Reset();
        std::filesystem::remove_all(root);
    }

    // Forgets everything the client holds in memory, as a new process would (files stay).
    void ClientRestart() {
        // SetUp writes its AppSettings before it calls ClientRestart, so they have to outlive this
        // reset; hence the narrower scope than in SetUp.
        ProcessState::Reset(ResetScope::KeepConfiguration);
        InstallGameData();
        Device::SetDeviceIdOverride(DEVICE);
        Engine::Get().SetBackend(&backend);
        // On a restart in mid-test the server is still running, and the fresh client has to be
        // pointed at it again.
        if (server)
            NetworkManager::Instance().SetServerBase(Base());
        RegisterTitleScenes();
        TutorialScene::Register();
        MainScene::Register();
        // Events are appended to the same record, so counts run on across a restart unless the
        // test clears `events`.
        RunnerEvents::SetSink([this](const RunnerEvent& e) { events.push_back(e); });
    }

    // Needs a running server. The port is asked for at each call, so a server started anew is
    // found at its own port.
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(server->Port()); }

    void StartServer() {
        // A second start uses the same options and so the same data folder.
        server = std::make_unique<heroserver::GameServer>();
        std::string error;
        ASSERT_TRUE(server->Start(options, &error)) << error;
        NetworkManager::Instance().SetServerBase(Base());
    }
    void StopServer() {
        server->Stop();
        server.reset();
    }

    // The limit counts real seconds while dt is game time, so the game runs far ahead of the
    // clock: 1000 steps are about 16.7 game seconds but only some 0.3 s of sleeping. The condition
    // is tested before the deadline and before each step, so one that already holds costs no
    // frame.
    bool StepUntil(const std::function<bool()>& done, float seconds = 30.f, float dt = 1.f / 60.f) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Engine::Get().Step(dt);
            // Real time for the server to answer between two frames.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }
    // Steps game time (no real waiting).
    void Frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Step(dt);
    }
    // The cast drops any fraction, so one frame is added to cover the time asked for: 3.2 s at
    // 1/30 is about 96 frames and one more.
    void Seconds(float s, float dt = 1.f / 30.f) { Frames(static_cast<int>(s / dt) + 1, dt); }

    Node* Find(const std::string& name) { return Engine::Get().FindObject(name, true); }
    bool Shown(const std::string& name) {
        Node* n = Engine::Get().FindObject(name, true);
        // False for a missing node as well as an inactive one, so a check that something is hidden
        // doesn't show that it exists.
        return n && n->activeInHierarchy();
    }
    std::string Text(const std::string& name) {
        Node* n = Find(name);
        Label* l = n ? n->GetComponent<Label>() : nullptr;
        // The marker keeps a missing label from passing for an empty one. Visibility isn't looked
        // at; ask Shown for that.
        return l ? l->text() : std::string("<no label " + name + ">");
    }
    // A tap on a node's centre, as a player's finger.
    void Tap(const std::string& name) {
        Node* n = Engine::Get().FindObject(name);
        // A failed assertion leaves Tap only; the calling test runs on.
        ASSERT_NE(n, nullptr) << name << " is not shown";
        backend.QueueTap(n->GetScreenRect().Center());
        Frames(3);
    }
    void TapAt(Vector2 p) {
        backend.QueueTap(p);
        Frames(3);
    }

    int Requests(const std::string& protocol, const std::string& type = "request") const {
        int n = 0;
        // The name is compared before std::get, so fields of other types are never read as
        // strings. Type "answer" counts the answers instead of the requests.
        for (const auto& e : events)
            if (e.type == type)
                for (const auto& [k, v] : e.fields)
                    if (k == "protocol" && std::get<std::string>(v) == protocol)
                        ++n;
        return n;
    }
    // Looks through the record, so it also finds a popup that has closed since; PopupText knows
    // just the open one.
    bool SawPopup(const std::string& text) const {
        for (const auto& e : events)
            if (e.type == "popup")
                for (const auto& [k, v] : e.fields)
                    if (k == "text" && std::get<std::string>(v) == text)
                        return true;
        return false;
    }
    std::string PopupText() const {
        PopupManager* pm = PopupManager::Instance;
        return pm && pm->isOnPopup() ? pm->PopupMessage->text() : std::string();
    }
    std::string LogText() const {
        std::ifstream in(logFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Opens the title and waits until it takes touches.
    void OpenTitleUntilReady() {
        SceneManager::LoadScene("TitleScene");
        ASSERT_TRUE(StepUntil([this] { return Shown("TitleBase"); })) << "the tables never answered";
        // TitleBase shows before the title accepts a touch, and a tap in between is ignored, so
        // the wait has to come first.
        Seconds(3.2f);
        ASSERT_EQ(Text("LoginMessage"), "화면을 터치하여 출동!");
    }

    HeadlessBackend backend;
    std::filesystem::path root;
    std::string logFile;
    heroserver::GameServerOptions options;
    std::unique_ptr<heroserver::GameServer> server;
    std::vector<RunnerEvent> events;
    bool startServer = true;
};

} // namespace hero::test

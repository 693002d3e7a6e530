/*
 * Runs a game server and a headless client in one process for tests of the hub's training tab.
 * SetUp goes in a fixed order: empty directories and settings, the server, the client that needs
 * the server's port, the account, then the hub that needs the account. Tests tap the field, step
 * frames until something holds, and read the state through the short accessors. ClientStop and
 * ClientStart can be used in mid-test to restart the client while the server and the files stay;
 * Login and OpenHub then take up the same account again.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/process/ProcessState.h"
#include "hub/MainScene.h"
#include "hub/TrainingPanel.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/engine/Application.h"
#include "platform/engine/Device.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/RunnerEvents.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SettingsStore.h"
#include "platform/engine/Time.h"
#include "platform/settings/AppSettings.h"
#include "protocol/AnswerSections.h"
#include "protocol/NetworkManager.h"
#include "server/game/GameServer.h"
#include "services/AdManager.h"
#include "services/SoundManager.h"
#include "state/LocalData.h"
#include "protocol/GameData.h"
#include "kit/PopupManager.h"

namespace hero::test {

// The hub on the headless engine against a real hero-server on loopback, with a fresh account
// past the tutorial, opened on the training tab.
class TrainingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run side by side out of each other's
        // files.
        root = std::filesystem::temp_directory_path() /
               ("hero_training_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A leftover directory with the same name would bring back an old account, so it goes
        // before anything is written.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "client");
        AppSettings::ResetInstance();
        AppSettings::Instance().Set(AppSettings::DATA_DIR, (root / "client").string());
        AppSettings::Instance().Set("ad-seconds", "0.3");
        options.dataDir = (root / "server").string();
        options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
        // With the client's own seed set in ClientStart, this makes the random draws repeatable
        // from run to run.
        options.randomSeed = 17;
        server = std::make_unique<heroserver::GameServer>();
        std::string error;
        ASSERT_TRUE(server->Start(options, &error)) << error;
        ClientStart();
        // A failed ASSERT inside SignUp or OpenHub leaves only that helper. The wrapper turns it
        // into an end of SetUp, so the hub is not opened without an account.
        ASSERT_NO_FATAL_FAILURE(SignUp());
        ASSERT_NO_FATAL_FAILURE(OpenHub());
    }
    void TearDown() override {
        // The client goes first, then the server, and the files last, because both sides keep
        // their data under root.
        ClientStop();
        // SetUp can end before the server is made, and TearDown still runs.
        if (server)
            server->Stop();
        server.reset();
        // A full reset, unlike the one in ClientStop, so the next test does not inherit this one's
        // settings.
        ProcessState::Reset();
        std::filesystem::remove_all(root);
    }

    // A fresh process on the same device: engine, protocol state and tables start empty.
    void ClientStart() {
        // Comes before the set-up below, which it would otherwise undo. The settings made in SetUp
        // are configuration and survive it.
        ProcessState::Reset(ResetScope::KeepConfiguration);
        Application::SetPersistentDataPath((root / "client").string());
        Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
        // The engine gets the address of a fixture member, so it must not be stepped after the
        // fixture is gone.
        Engine::Get().SetBackend(&backend);
        // The same id on each start is what leads a restarted client back to its account.
        Device::SetDeviceIdOverride(device);
        InstallGameData();
        NetworkManager::Instance().SetServerBase("http://127.0.0.1:" + std::to_string(server->Port()));
        MainScene::Register();
        AdManager::getInstance().init();
        // The ad manager can report while no popup manager exists, so both callbacks check for one
        // first.
        AdManager::getInstance().setCallBackFunction(
            [](const std::string& text) {
                if (PopupManager::Instance)
                    PopupManager::Instance->SetPopup(text, nullptr, false, "", "");
            },
            [] {
                // Closes only a waiting popup, so a message that has taken its place stays up.
                if (PopupManager::Instance && PopupManager::Instance->isWaitPopup())
                    PopupManager::Instance->SetOffPopup();
            });
        RunnerEvents::SetSink([this](const RunnerEvent& e) { events.push_back(e); });
        Random::InitState(9);
    }
    void ClientStop() {
        // The sink holds this fixture's pointer and must be removed before the fixture is
        // destroyed.
        RunnerEvents::SetSink(nullptr);
        ProcessState::Reset(ResetScope::KeepConfiguration);
    }

    // Steps frames (real time passes too, so answers arrive) until `done`. Game time runs ahead
    // of real time unless `realtime`, which a test of a slow answer needs (requests give up after
    // 30 s of game time).
    bool StepUntil(const std::function<bool()>& done, float seconds = 30.f, bool realtime = false) {
        // Each step is 16.7 ms of game time for about 0.3 ms of sleep, so the 1800 frames of a 30
        // s request timeout can pass in little more than half a second. With realtime the same
        // frames take about 29 s.
        const float dt = 1.f / 60.f;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        // The condition is tested before the deadline and before any step, so one that already
        // holds returns true without moving the game.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Engine::Get().Step(dt);
            std::this_thread::sleep_for(std::chrono::microseconds(realtime ? 16000 : 300));
        }
        return true;
    }
    // Steps without sleeping, so it suits animations and input; to wait for a server answer use
    // StepUntil.
    void Frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Step(dt);
    }

    // Sends one request and waits for its answer; true on success.
    bool Call(const std::function<void(NetworkManager::SuccessCallback, NetworkManager::ErrorCallback,
                                       NetworkManager::FailCallback)>& send,
              std::string* message = nullptr) {
        // 0 means no answer yet, 1 success, 2 an error answer, 3 a failed request. The text of 2
        // or 3 goes to message, which is left empty on success. Running out of time also returns
        // false.
        int outcome = 0;
        std::string text;
        send([&](const JsonValue&) { outcome = 1; }, [&](int, const std::string& m) { outcome = 2, text = m; },
             [&](const std::string& m) { outcome = 3, text = m; });
        bool answered = StepUntil([&] { return outcome != 0; });
        if (message)
            *message = text;
        return answered && outcome == 1;
    }

    // The grade checks skip the steps an account has already passed, so this also works for one
    // that has its name or its tutorial.
    void SignUp() {
        NetworkManager& net = NetworkManager::Instance();
        using S = NetworkManager::SuccessCallback;
        using E = NetworkManager::ErrorCallback;
        using F = NetworkManager::FailCallback;
        ASSERT_TRUE(Call([&](S s, E e, F f) { net.RequestLoadDB(s, e, f); }));
        ASSERT_TRUE(Call([&](S s, E e, F f) { net.Login(NetworkManager::ACCOUNT_TYPE_DEVICE, device, s, e, f); }));
        if (net.UserData.memberGrade < 1) {
            // The name carries the last three digits of the process id: 48213 gives 훈련생213.
            ASSERT_TRUE(Call([&](S s, E e, F f) { net.RequestSetGender("훈련생" + std::to_string(::getpid() % 1000), 0, -1, -1, s, e, f); }));
        }
        if (net.UserData.memberGrade < 2) {
            ASSERT_TRUE(Call([&](S s, E e, F f) { net.RequestCompleteTutorial(s, e, f); }));
        }
        // The local file belongs to a member, so it can be loaded only after the login has
        // supplied the UID.
        LocalData::Instance().LoadFile(NetworkManager::Instance().UserData.memberUID);
    }
    // For a client restarted on an account that already exists: tables, login and local file, with
    // no step that changes the grade.
    void Login() {
        NetworkManager& net = NetworkManager::Instance();
        using S = NetworkManager::SuccessCallback;
        using E = NetworkManager::ErrorCallback;
        using F = NetworkManager::FailCallback;
        ASSERT_TRUE(Call([&](S s, E e, F f) { net.RequestLoadDB(s, e, f); }));
        ASSERT_TRUE(Call([&](S s, E e, F f) { net.Login(NetworkManager::ACCOUNT_TYPE_DEVICE, device, s, e, f); }));
        LocalData::Instance().LoadFile(NetworkManager::Instance().UserData.memberUID);
    }

    // Needs a logged-in account. The instance pointer shows that the scene is up, and the tab is
    // switched only after the opening popups have been closed.
    void OpenHub() {
        SceneManager::LoadScene(MainScene::SCENE_NAME);
        ASSERT_TRUE(StepUntil([] { return MainScene::Instance != nullptr; }));
        Frames(3);
        // The first frame may open popups of its own (attendance, messages): out of the way.
        if (PopupManager::Instance && PopupManager::Instance->isOnPopup())
            PopupManager::Instance->SetOffPopup();
        hub()->SetBtnState(MainScene::BtnStateTraining);
        Frames(2);
        ASSERT_TRUE(panel()->Root->activeInHierarchy());
    }

    // Read anew on each call, because a reopened hub is another object. Both this and panel() need
    // the hub to be open.
    MainScene* hub() { return MainScene::Instance; }
    TrainingPanel* panel() { return hub()->mTrainingPanel; }
    UserDatas& me() { return NetworkManager::Instance().UserData; }
    float progress() { return LocalData::Instance().TrainingProgress; }

    // A tap in the middle of the training field.
    void Tap() {
        // The centre is worked out at the time of the tap, so it follows the layout. Five frames
        // make about 0.083 s.
        backend.QueueTap(panel()->TrainingInputArea->GetScreenRect().Center());
        Frames(5); // past the 0.06 s tap delay
    }
    // Taps until `done` or the tap limit; returns the taps made.
    int TapUntil(const std::function<bool()>& done, int limit = 400) {
        // Returns 0 when the condition already holds. A result equal to the limit does not tell
        // success from giving up, so the caller should check the condition itself.
        int taps = 0;
        while (!done() && taps < limit) {
            Tap();
            ++taps;
        }
        return taps;
    }
    // Ends the bout in hand with one strike: progress just short of full, then a strike.
    void EndBoutWithOneStrike(float from = 99.999f) {
        // Writes the progress and the fire count directly, then queues a single tap. The loop
        // stops as soon as the bout is over or after 60 frames, one second of game time, and
        // reports nothing, so the caller has to check the result.
        TrainingPanel* p = panel();
        LocalData::Instance().TrainingProgress = from;
        p->_training_fire_count = 1;
        backend.QueueTap(p->TrainingInputArea->GetScreenRect().Center());
        for (int i = 0; i < 60 && p->_is_on_training; ++i)
            Engine::Get().Step(1.f / 60.f);
    }
    // Requests of a protocol sent since the client started.
    int Requests(const std::string& protocol) const {
        // Field values are variants, and std::get throws on the wrong type, so the type is tested
        // first.
        int n = 0;
        for (const auto& e : events)
            if (e.type == "request")
                for (const auto& [k, v] : e.fields)
                    if (k == "protocol" && std::holds_alternative<std::string>(v) && std::get<std::string>(v) == protocol)
                        ++n;
        return n;
    }
    // The text must match exactly; with no popup manager or no open popup the answer is false.
    bool PopupShows(const std::string& text) {
        PopupManager* pm = PopupManager::Instance;
        return pm && pm->isOnPopup() && pm->PopupMessage->text() == text;
    }

    HeadlessBackend backend;
    std::filesystem::path root;
    std::string device = "training-test-device";
    // Kept as a member so a test can start another server on the same data.
    heroserver::GameServerOptions options;
    std::unique_ptr<heroserver::GameServer> server;
    std::vector<RunnerEvent> events;
};

} // namespace hero::test

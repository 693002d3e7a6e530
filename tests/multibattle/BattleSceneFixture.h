/*
 * Runs the client, an in-process game server and a scripted battle peer together, with the test
 * deciding when the client's frames advance. SetUp builds a clean state, signs an account up over
 * HTTP and points the client's battle connection at the peer; a test then calls EnterRoom before
 * it looks at the scene. Packets go out through Play or PlayAll and replies come back through
 * Sent. The client handles what it received only while the engine is stepped, so a test has to
 * step frames between sending a packet and checking its effect. Helpers that assert return void,
 * so callers wrap them in ASSERT_NO_FATAL_FAILURE to stop as well.
 */
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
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
#include "battle/BattleRoomInfo.h"
#include "battle/BattleSceneCalls.h"
#include "battle/BattleHubCalls.h"
#include "battle/TcpManager.h"
#include "battle/scene/BattelScene.h"
#include "battle/scene/BattlePlayer.h"
#include "hub/MainScene.h"
#include "kit/PopupManager.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/bytes/ByteStream.h"
#include "platform/engine/Application.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/RunnerEvents.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SettingsStore.h"
#include "platform/engine/Time.h"
#include "platform/settings/AppSettings.h"
#include "presentation/ObjectCharacter.h"
#include "protocol/AnswerSections.h"
#include "protocol/GameData.h"
#include "protocol/NetworkManager.h"
#include "server/game/GameServer.h"
#include "state/LocalData.h"
#include "tests/battle/LoopbackPeer.h"

namespace hero::test {

using herotest::LoopbackPeer;
using herotest::S2C;

// The battle scene on the headless engine: a real hero-server for the account and the tables,
// and a hand-played battle server on loopback that sends the packets a test chooses and reads
// what the client sends back.
class BattleSceneFixture : public ::testing::Test {
protected:
    static constexpr int64_t OTHER = 7001;   // seat 1, fire type 4
    static constexpr int64_t THIRD = 7002;   // joins later on seat 4
    // Tracks count from 1, but the seat arguments of Charged, SeatShown and Hit count from 0, so
    // the own seat is MY_TRACK - 1 = 2.
    static constexpr int MY_TRACK = 3;

    void SetUp() override {
        // A parameterised test's name holds a '/': one folder, not one inside another left behind.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        root = std::filesystem::temp_directory_path() / ("hero_multibattle_" + std::to_string(::getpid()) + "_" + name);
        // Process ids get reused, and a folder left under the same name would bring old accounts
        // and saves into this run.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "client");
        AppSettings::ResetInstance();
        AppSettings::Instance().Set(AppSettings::DATA_DIR, (root / "client").string());
        heroserver::GameServerOptions options;
        options.dataDir = (root / "server").string();
        options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
        // This fixed seed and the one given to Random::InitState below keep random draws
        // repeatable between runs.
        options.randomSeed = 3;
        options.battlePort = -1;
        server = std::make_unique<heroserver::GameServer>();
        std::string error;
        ASSERT_TRUE(server->Start(options, &error)) << error;

        // The reset comes before the paths, backend, scenes and sink are set up, so that they are
        // applied to the fresh state.
        ProcessState::Reset(ResetScope::KeepConfiguration);
        Application::SetPersistentDataPath((root / "client").string());
        Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
        Engine::Get().SetBackend(&backend);
        Device::SetDeviceIdOverride("multibattle-device");
        InstallGameData();
        NetworkManager::Instance().SetServerBase("http://127.0.0.1:" + std::to_string(server->Port()));
        MainScene::Register();
        BattelScene::Register();
        RunnerEvents::SetSink([this](const RunnerEvent& e) { events.push_back(e); });
        Random::InitState(11);
        // Sign-up steps the engine and talks to the server, so it needs the backend, the game data
        // and the server address set above.
        ASSERT_NO_FATAL_FAILURE(SignUp());

        ASSERT_TRUE(battle.Listen());
        ASSERT_TRUE(TcpManager::Instance().SetServerAddress("127.0.0.1:" + std::to_string(battle.Port())));
    }
    void TearDown() override {
        // The sink captures this fixture, so it must be gone before the fixture is destroyed.
        RunnerEvents::SetSink(nullptr);
        ProcessState::Reset();
        // GoogleTest calls TearDown even when SetUp failed, possibly before the server was
        // created.
        if (server)
            server->Stop();
        std::filesystem::remove_all(root);
    }

    // The limit is real time, while each frame advances the game by 1/60 s. The condition is
    // tested first, so one that already holds costs no frame.
    bool StepUntil(const std::function<bool()>& done, float seconds = 5.f) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Engine::Get().Step(1.f / 60.f);
            // The pause gives the server and sockets time to work. At 0.5 ms or more per frame,
            // the default 5 s allows at most 10,000 frames, about 167 s of game time.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Step(1.f / 60.f);
    }
    // Game seconds of frames (real time passes only a little).
    void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }

    bool Call(const std::function<void(NetworkManager::SuccessCallback, NetworkManager::ErrorCallback,
                                       NetworkManager::FailCallback)>& send) {
        // Stays 0 until a callback runs. Only success (1) makes the call true; an error, a failure
        // or a timeout makes it false.
        int outcome = 0;
        send([&](const JsonValue&) { outcome = 1; }, [&](int, const std::string&) { outcome = 2; },
             [&](const std::string&) { outcome = 3; });
        return StepUntil([&] { return outcome != 0; }) && outcome == 1;
    }
    void SignUp() {
        NetworkManager& net = NetworkManager::Instance();
        using S = NetworkManager::SuccessCallback;
        using E = NetworkManager::ErrorCallback;
        using F = NetworkManager::FailCallback;
        ASSERT_TRUE(Call([&](S s, E e, F f) { net.RequestLoadDB(s, e, f); }));
        ASSERT_TRUE(Call([&](S s, E e, F f) { net.Login(NetworkManager::ACCOUNT_TYPE_DEVICE, "multibattle-device", s, e, f); }));
        // The grade is read again before each step, so an account that already passed one skips
        // it, and one raised to 1 here goes on to the tutorial step.
        if (net.UserData.memberGrade < 1) {
            ASSERT_TRUE(Call([&](S s, E e, F f) { net.RequestSetGender("전투원", 0, -1, -1, s, e, f); }));
        }
        if (net.UserData.memberGrade < 2) {
            ASSERT_TRUE(Call([&](S s, E e, F f) { net.RequestCompleteTutorial(s, e, f); }));
        }
        // The save is chosen by member id, which is known only after the login.
        LocalData::Instance().LoadFile(net.UserData.memberUID);
    }

    int64_t Me() const { return NetworkManager::Instance().UserData.memberUID; }
    int64_t NowMs() const { return NetworkManager::Instance().GetServerNow().ToMillis(); }
    BattelScene* scene() const { return BattelScene::Instance; }

    // Connects from the hub, logs in and enters a room with OTHER already seated on track 1.
    void EnterRoom(int64_t readyInMs = 60000) {
        SceneManager::LoadScene(MainScene::SCENE_NAME);
        ASSERT_TRUE(StepUntil([] { return MainScene::Instance != nullptr; }));
        if (PopupManager::Instance && PopupManager::Instance->isOnPopup())
            PopupManager::Instance->SetOffPopup();
        MainScene::Instance->StartBattle();
        ASSERT_TRUE(battle.Accept());
        ASSERT_TRUE(battle.Send(S2C::Login()));
        // The room is sent only after the client's own login packet has arrived.
        ASSERT_TRUE(battle.ReadUntil(BattleProtocol::PACKET_C2S_PROTOCOL_LOGIN).has_value());
        ASSERT_TRUE(battle.Send(S2C::RoomIn(NowMs() + readyInMs, MY_TRACK, 1001, 3,
                                            {Dressed(OTHER, "둘리", 1, 4)})));
        ASSERT_TRUE(StepUntil([this] { return scene() != nullptr; }));
        // The scene seats the room's members on its first frame, so tests can check the seats
        // right after this.
        Frames(2);
    }
    // A player record dressed like the player (as the battle server's bots are).
    herotest::Bytes Dressed(int64_t uid, const std::string& nick, int track, int fireType) const {
        const UserDatas& u = NetworkManager::Instance().UserData;
        ByteWriter w;
        // The order of these writes is the record's layout on the wire; moving one shifts every
        // field after it.
        w.Long(uid).String(nick).Int(u.skinID).Int(u.shirtsID).Int(u.pantsID).Int(u.hairID).Int(u.faceID)
            .Int(u.headID).Int(u.decoID).Int(4).Int(fireType).Int(track);
        return w.Take();
    }
    // Sends packets and steps until `done`.
    bool Play(const herotest::Bytes& packet, const std::function<bool()>& done, float seconds = 3.f) {
        if (!battle.Send(packet))
            return false;
        // The condition should be false before the packet is sent. If it already holds, this
        // returns without a single frame and the packet may still be unhandled.
        return StepUntil(done, seconds);
    }
    // Only sends, in order, and stops at the first failure. No frame is stepped, so the caller
    // must step before checking the scene.
    bool PlayAll(const std::vector<herotest::Bytes>& packets) {
        for (const auto& p : packets)
            if (!battle.Send(p))
                return false;
        return true;
    }

    // Charge nodes lit on a seat.
    int Charged(int seat) const {
        int n = 0;
        for (Image* img : scene()->mBattlePlayer->AttackCountNodes[static_cast<size_t>(seat)])
            if (img && img->color == BattlePlayer::ColorAttackCountActive)
                ++n;
        return n;
    }
    bool SeatShown(int seat) const {
        Node* c = scene()->mBattlePlayer->SeatContainer(seat);
        return c && c->activeSelf();
    }
    bool Hit(int seat) const { return scene()->mBattlePlayer->Characters[static_cast<size_t>(seat)]->isHit(); }
    std::string Text(Node* under, const char* path) const {
        Node* n = under ? under->Find(path) : nullptr;
        Label* l = n ? n->GetComponent<Label>() : nullptr;
        return l ? l->text() : std::string("<none>");
    }
    void TapField() {
        backend.QueueTap(scene()->InputArea->GetScreenRect().Center());
        // Five frames are about 0.083 s, so the next tap is not dropped.
        Frames(5); // past the 0.06 s tap delay
    }
    // The next packet of a protocol the client sent.
    std::optional<herotest::Bytes> Sent(int16_t protocol) { return battle.ReadUntil(protocol, 2000); }
    // Reads eight bytes, lowest first, by starting at the highest: 2C 01 followed by six zeros
    // gives 0x012C = 300. The packet must hold at least at + 8 bytes.
    static int64_t LongAt(const herotest::Bytes& p, size_t at) {
        int64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | p[at + static_cast<size_t>(i)];
        return v;
    }
    // Built unsigned and converted at the end, so FF FF FF FF becomes -1.
    static int32_t IntAt(const herotest::Bytes& p, size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | p[at + static_cast<size_t>(i)];
        return static_cast<int32_t>(v);
    }

    // The engine is given this object's address. Declared first, it is destroyed after the other
    // members.
    HeadlessBackend backend;
    std::filesystem::path root;
    std::unique_ptr<heroserver::GameServer> server;
    LoopbackPeer battle;
    // Filled by the sink from sign-up onwards, so tests filter it by type and fields.
    std::vector<RunnerEvent> events;
};

} // namespace hero::test

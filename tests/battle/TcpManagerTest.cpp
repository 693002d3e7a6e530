/*
 * Runs the battle client against a hand-played server on a real loopback socket and checks what it
 * sends, what the room model and scene are told, and how each kind of ending is shown to the
 * player. Received packets are turned into queued actions off the main thread, and those actions
 * run only while a frame is stepped, so a test sends bytes, steps frames until an effect shows,
 * then asserts. The client, the scene manager and the room model are process-wide, so the fixture
 * resets them around each test. Packets must come after a connect, and the client's login comes as
 * the answer to the server's. The last tests need no socket and check how the server address is
 * chosen.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <thread>

#include "LoopbackPeer.h"
#include "app/FramePacer.h"
#include "battle/scene/BossBattle.h"
#include "battle/BattleHubCalls.h"
#include "battle/BattleRoomInfo.h"
#include "battle/BattleSceneCalls.h"
#include "battle/TcpManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"
#include "platform/process/ProcessState.h"
#include "platform/settings/AppSettings.h"
#include "protocol/NetworkManager.h"

using namespace herotest;
using hero::BattleProtocol;
using hero::BattleRoomInfo;
using hero::TcpManager;
using State = hero::TcpManager::ConnectionState;

namespace {

// Differs from the ids given to the other players in these tests (11, 12, 13 and 5), so a packet
// or result carrying the wrong id cannot pass by chance.
constexpr int64_t MY_UID = 4242;

// Records what the battle scene is told, with what the room model held at that moment.
class RecordingScene : public hero::IBattelScene {
public:
    // One text per call, the method name and then its arguments, as in "SetHP 77". Comparing the
    // whole vector therefore checks order, values and the absence of extra calls in one step. It
    // needs no lock, because queued actions run inside Step on the test's own thread.
    std::vector<std::string> calls;
    // The trailing 1 or 0 says whether the room holds the player at the moment of the call. A join
    // must show 1, which proves that the model was updated before the scene was told.
    void SetUserIn(int64_t uid) override { Add("SetUserIn", uid, InRoom(uid)); }
    void SetUserOut(int64_t uid) override { Add("SetUserOut", uid, InRoom(uid)); }
    void SetGameReady(int64_t t) override { Add("SetGameReady", t); }
    void SetGameStart(int64_t e, int64_t hp) override { Add("SetGameStart", e, hp); }
    // Records the number of results already stored, so a scene told before the results were filled
    // in would show 0 here.
    void SetGameOver() override { Add("SetGameOver", static_cast<int64_t>(BattleRoomInfo::Instance().Results.size())); }
    void SetPlayerAttack(int64_t uid, int64_t t, int64_t p) override { Add("SetPlayerAttack", uid, t, p); }
    void SetPlayerAttackReady(int64_t uid, int64_t t, int c) override { Add("SetPlayerAttackReady", uid, t, c); }
    void SetPlayerSuperPower(int64_t uid, int64_t t) override { Add("SetPlayerSuperPower", uid, t); }
    void SetHP(int64_t hp) override { Add("SetHP", hp); }
    void SetEnemyAttack(int64_t uid) override { Add("SetEnemyAttack", uid); }
    void SetEnemyAttackEnd(int64_t uid) override { Add("SetEnemyAttackEnd", uid); }
    void SetEnemyAttackMiss(int64_t uid) override { Add("SetEnemyAttackMiss", uid); }

private:
    static int64_t InRoom(int64_t uid) { return BattleRoomInfo::Instance().FindPlayer(uid) ? 1 : 0; }
    // The fold expression appends the arguments from left to right, each after a space:
    // Add("SetPlayerAttack", 11, 5, 700) gives "SetPlayerAttack 11 5 700".
    template <class... T>
    void Add(const char* name, T... v) {
        std::string s = name;
        ((s += " " + std::to_string(v)), ...);
        calls.push_back(s);
    }
};

struct TcpFixture : ::testing::Test {
    LoopbackPeer server;
    RecordingScene scene;
    // The client's clock reads this through a lambda, so assigning to it moves the client's time
    // at once. Tests of the silence limit can cover 20 s or more without waiting for them.
    double now = 100.0;
    int returnsToHub = 0; // the pooled-effect clear that precedes every load of the hub
    int battleLoads = 0;
    std::vector<std::string> popups;
    std::vector<std::string> hubMessages;
    TcpManager* tcp = nullptr;

    // The order matters: state left by an earlier test goes first, the scenes are registered
    // before one is loaded, and the server listens before its port is passed on. The lambdas
    // capture this fixture, so the state is reset again in TearDown, while the fixture still
    // exists. If an ASSERT fails here, the test body is skipped but TearDown still runs.
    void SetUp() override {
        Reset();
        hero::SceneManager::Register("MainScene", [](hero::Node&) {});
        hero::SceneManager::Register("BattleScene", [this](hero::Node&) { ++battleLoads; });
        hero::SceneManager::LoadScene("MainScene");
        // A scene load takes effect only when a frame runs. Without this step the hub would not
        // yet be the active scene when the test begins.
        Step();
        auto& hub = hero::BattleHubCalls::Get();
        hub.clearEffects = [this] { ++returnsToHub; };
        hub.showMessage = [this](const std::string& t) { popups.push_back(t); };
        hub.setLoadSceneMessage = [this](const std::string& t) { hubMessages.push_back(t); };
        hero::NetworkManager::Instance().UserData.memberUID = MY_UID;
        // Listen picks a free port, and Port() has a usable value only afterwards, so the address
        // below cannot be built earlier.
        ASSERT_TRUE(server.Listen());
        tcp = &TcpManager::Instance();
        ASSERT_TRUE(tcp->SetServerAddress("127.0.0.1:" + std::to_string(server.Port())));
        tcp->SetRealTimeClock([this] { return now; });
        // Short enough for a brief wait to span several timer ticks: about three in 150 ms and six
        // in 250 ms.
        tcp->SetHeartbeatPeriodMs(40);
    }
    void TearDown() override { Reset(); }
    static void Reset() { hero::ProcessState::Reset(); }

    // One frame: the pre-frame hook pumps the battle client, then scene changes apply.
    void Step() { hero::Engine::Get().Step(1.f / 60.f); }
    // Steps a frame before each check, so the predicate sees the effects of that frame. It may be
    // evaluated many times and should only look, not change anything. The time limit is real time
    // and does not depend on the fixture's own clock.
    template <class P>
    bool StepUntil(P pred, int ms = 3000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            Step();
            if (pred())
                return true;
            // Gives the client's threads time to receive and queue, and keeps the loop from
            // spinning through thousands of empty frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One more frame and check after the deadline, so an action queued during the last sleep
        // still counts.
        Step();
        return pred();
    }
    // Steps frames for a while (so the worker runs several timer ticks meanwhile).
    void StepFor(int ms) {
        // The predicate is never true, so the full time passes; the false result is expected and
        // ignored.
        StepUntil([] { return false; }, ms);
    }
    // The connection is complete for the client only once frames have run, so accepting is not
    // enough and the wait for IsConnected is needed. A failed ASSERT in this helper leaves the
    // helper only; the calling test carries on with the failure recorded.
    void Connect() {
        tcp->socketConnect();
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(StepUntil([&] { return tcp->IsConnected(); }));
    }
    // The server speaks first: the client sends its login in reply to the server's login packet.
    // ReadUntil is used because heartbeats may already be on the wire ahead of that reply.
    void ConnectAndLogin() {
        Connect();
        ASSERT_TRUE(server.Send(S2C::Login()));
        auto login = server.ReadUntil(BattleProtocol::PACKET_C2S_PROTOCOL_LOGIN);
        ASSERT_TRUE(login);
        EXPECT_EQ(*login, BattleProtocol::MakeLogin(MY_UID));
    }
    // Sends, then steps until the scene or the room shows the effect.
    template <class P>
    void SendAndWait(const Bytes& b, P pred) {
        // The predicate should become true only through these bytes. One that already holds would
        // end the wait after a single frame, perhaps before the packet has arrived.
        ASSERT_TRUE(server.Send(b));
        ASSERT_TRUE(StepUntil(pred));
    }
    bool InHub() const { return hero::SceneManager::GetActiveSceneName() == "MainScene"; }
};

} // namespace

TEST_F(TcpFixture, LoginAndHeartbeatsCarryTheIdCapturedAtConnect) {
    ConnectAndLogin();
    // The profile changing later does not change what this connection speaks for.
    hero::NetworkManager::Instance().UserData.memberUID = 999;
    auto hb = server.ReadUntil(BattleProtocol::PACKET_BOTH_PROTOCOL_HEARTBEAT);
    ASSERT_TRUE(hb);
    EXPECT_EQ(*hb, BattleProtocol::MakeHeartbeat(MY_UID));

    // These three sends surely happen after the profile changed to 999, so finding MY_UID in them
    // shows that the id is not read again for each send.
    tcp->GameSendAttack(1380);
    tcp->GameSendAttackReady(3);
    tcp->GameSendSuperPower(5000);
    // A time-out gives an empty optional, which equals no packet, so it fails the comparison
    // without being dereferenced. Since ReadUntil discards what it skips, reading in the order of
    // sending also checks that order: a packet sent too early would be thrown away and its own
    // read would time out.
    EXPECT_EQ(server.ReadUntil(BattleProtocol::PACKET_C2S_PROTOCOL_USER_ATTACK), BattleProtocol::MakeAttack(MY_UID, 1380));
    EXPECT_EQ(server.ReadUntil(BattleProtocol::PACKET_C2S_PROTOCOL_USER_ATTACK_READY),
              BattleProtocol::MakeAttackReady(MY_UID, 3));
    EXPECT_EQ(server.ReadUntil(BattleProtocol::PACKET_C2S_PROTOCOL_USER_SUPERPOWER),
              BattleProtocol::MakeSuperPower(MY_UID, 5000));
}

TEST_F(TcpFixture, BattlePacketsReachRoomAndSceneInArrivalOrder) {
    ConnectAndLogin();
    SendAndWait(S2C::RoomIn(1700000005000, 3, 1002, 2, {S2C::PlayerRecord(11, "철수", 1)}),
                [&] { return battleLoads == 1; });
    EXPECT_EQ(hero::SceneManager::GetActiveSceneName(), "BattleScene") << "ROOM_IN from the hub enters the battle";
    EXPECT_EQ(BattleRoomInfo::Instance().MyTrackNo, 3);
    EXPECT_EQ(BattleRoomInfo::Instance().ReadyEndTime.ToMillis(), 1700000005000);
    // The registered BattleScene only counts its loads and sets no scene controller, so the
    // recorder is put in by hand. Doing it after ROOM_IN keeps the recording to the twelve packets
    // below.
    hero::BattleSceneCalls::SetScene(&scene);

    // One write, so the order on the wire is the order the scene must see.
    ASSERT_TRUE(server.Send(Concat({
        S2C::UserIn(S2C::PlayerRecord(12, "영희", 2)),
        S2C::Ready(1700000005000),
        S2C::Start(1700000035000, 50000),
        S2C::AttackReady(11, 1),
        S2C::Attack(11, 700),
        S2C::SuperPower(12, 5000),
        S2C::MonsterHp(49300),
        S2C::Uid(BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_ATTACK, 12),
        S2C::Uid(BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_ATTACK_END, 12),
        S2C::Uid(BattleProtocol::PACKET_S2C_PROTOCOL_MONSTER_ATTACK_MISS, 11),
        S2C::Uid(BattleProtocol::PACKET_S2C_PROTOCOL_USER_OUT, 12),
        S2C::GameOver(0, {{11, 1, 700, 1, 0, 500, 30}, {MY_UID, 2, 0, 0, 1, 400, 20}}),
    })));
    // Twelve packets should give twelve calls. The wait accepts more than twelve, so that a
    // surplus call shows up as a readable difference in the comparison below instead of a
    // time-out.
    ASSERT_TRUE(StepUntil([&] { return scene.calls.size() >= 12; }));
    EXPECT_EQ(scene.calls, (std::vector<std::string>{
                               "SetUserIn 12 1", // the room already holds the newcomer
                               "SetGameReady 1700000005000",
                               "SetGameStart 1700000035000 50000",
                               "SetPlayerAttackReady 11 5 1",
                               "SetPlayerAttack 11 5 700",
                               "SetPlayerSuperPower 12 5000",
                               "SetHP 49300",
                               "SetEnemyAttack 12",
                               "SetEnemyAttackEnd 12",
                               "SetEnemyAttackMiss 11",
                               "SetUserOut 12 1", // told before the room forgets the player
                               "SetGameOver 2",   // results are in before the scene is told
                           }));
    // Together with "SetUserOut 12 1" above, this fixes both sides of the order: the player is
    // still in the room during the call and gone after it.
    EXPECT_EQ(BattleRoomInfo::Instance().FindPlayer(12), nullptr);
    EXPECT_EQ(BattleRoomInfo::Instance().Results.front().MemberUID, 11);
}

TEST_F(TcpFixture, RoomModelIsUpdatedWhileNoBattleSceneExists) {
    ConnectAndLogin();
    // Leaves the hub by hand, which already brings battleLoads to 1. The count must stay there
    // when ROOM_IN arrives, since only a room received in the hub starts the battle scene.
    hero::SceneManager::LoadScene("BattleScene"); // between scenes: no controller registered
    Step();
    SendAndWait(S2C::RoomIn(1, 2, 1001, 1, {S2C::PlayerRecord(11, "a", 1), S2C::PlayerRecord(12, "b", 3)}),
                [&] { return BattleRoomInfo::Instance().Players.size() == 2; });
    EXPECT_EQ(battleLoads, 1) << "ROOM_IN outside the hub loads no scene";
    SendAndWait(S2C::UserIn(S2C::PlayerRecord(13, "c", 4)), [&] { return BattleRoomInfo::Instance().FindPlayer(13); });
    SendAndWait(S2C::Uid(BattleProtocol::PACKET_S2C_PROTOCOL_USER_OUT, 11),
                [&] { return !BattleRoomInfo::Instance().FindPlayer(11); });
    SendAndWait(S2C::GameOver(8, {{12, 1, 5, 1, 0, 5, 5}}), [&] { return BattleRoomInfo::Instance().QuestItemID == 8; });
    // Two players came with the room, 13 joined and 11 left, which makes two. The game-over packet
    // stores its results without emptying the room.
    EXPECT_EQ(BattleRoomInfo::Instance().Players.size(), 2u);
    EXPECT_TRUE(tcp->IsConnected());
}

TEST_F(TcpFixture, MalformedPacketIsDroppedAndTheConnectionGoesOn) {
    ConnectAndLogin();
    hero::BattleSceneCalls::SetScene(&scene);
    SendAndWait(S2C::RoomIn(1, 2, 1001, 1, {S2C::PlayerRecord(11, "a", 1)}),
                [&] { return BattleRoomInfo::Instance().Players.size() == 1; });
    // The rejected room has other values on purpose: seat 9 against 2, monster 1005 against 1001,
    // and no players against one. A packet applied in part before being dropped would change at
    // least one of the fields checked below.
    ASSERT_TRUE(server.Send(S2C::RoomIn(1, 9, 1005, 1, {})));        // own seat 9
    ASSERT_TRUE(server.Send(S2C::UserIn(S2C::PlayerRecord(5, "x", 6)))); // seat 6
    // Serves as a marker. Packets are handled in arrival order, so once this HP is recorded both
    // bad packets have been dealt with, and the checks below do not run too early.
    SendAndWait(S2C::MonsterHp(77), [&] { return !scene.calls.empty(); });
    EXPECT_EQ(scene.calls, (std::vector<std::string>{"SetHP 77"}));
    EXPECT_EQ(BattleRoomInfo::Instance().MyTrackNo, 2);
    EXPECT_EQ(BattleRoomInfo::Instance().MonsterUID, 1001);
    EXPECT_EQ(BattleRoomInfo::Instance().Players.size(), 1u);
    EXPECT_TRUE(tcp->IsConnected());
}

// From the hub: a room with one bad seat is still entered without that player; a first room
// that cannot be read at all ends the connection with a message instead of leaving the player
// waiting in the hub.
TEST_F(TcpFixture, RoomInFromTheHubSkipsABadSeatOrEndsWithAMessage) {
    ConnectAndLogin();
    SendAndWait(S2C::RoomIn(1, 2, 1001, 1, {S2C::PlayerRecord(11, "a", 1), S2C::PlayerRecord(12, "b", 9)}),
                [&] { return battleLoads == 1; });
    EXPECT_EQ(BattleRoomInfo::Instance().Players.size(), 1u);
    EXPECT_NE(BattleRoomInfo::Instance().FindPlayer(11), nullptr);
    EXPECT_TRUE(tcp->IsConnected());
    tcp->socketDisconnect();
    // Waits for State::None as well as the hub, because a connect asked for while the old
    // connection is still up would start nothing.
    ASSERT_TRUE(StepUntil([&] { return InHub() && tcp->GetState() == State::None; }));
    ASSERT_TRUE(server.WaitClosed());

    // The first disconnect has already counted a return and the hub is already active, so InHub
    // alone would be true at once. Only a rise above this number shows that the unreadable room
    // ended the second connection.
    const int hubBefore = returnsToHub;
    ConnectAndLogin();
    ASSERT_TRUE(server.Send(S2C::RoomIn(1, 7, 1001, 1, {S2C::PlayerRecord(11, "a", 1)})));
    ASSERT_TRUE(StepUntil([&] { return returnsToHub > hubBefore && InHub(); }));
    EXPECT_EQ(hubMessages, (std::vector<std::string>{TcpManager::MESSAGE_CONNECT_FAILED}));
    EXPECT_TRUE(server.WaitClosed());
    EXPECT_EQ(tcp->GetState(), State::None);
    // The one load belongs to the first half of the test; the room with seat 7 must not have
    // entered a battle.
    EXPECT_EQ(battleLoads, 1);
}

// Without a clock set by the caller the battle client keeps to the machine's clock, whatever
// game or engine time the frames report; the frame pacer can ask whether a connection is open.
TEST_F(TcpFixture, DefaultClockIsTheRealClockAndTheConnectionIsVisible) {
    EXPECT_FALSE(TcpManager::IsConnectionOpen());
    // A null clock takes away the fixture's hand-moved time and leaves the client on its own
    // default, which is what this test is about.
    tcp->SetRealTimeClock(nullptr);
    ConnectAndLogin();
    EXPECT_TRUE(TcpManager::IsConnectionOpen());
    // Ten minutes of engine time in a few frames, as a fast headless run steps them.
    for (int i = 0; i < 10; ++i)
        hero::Engine::Get().Step(60.f);
    const double before = TcpManager::RealClockSeconds();
    // Ten steps of 60 s put the engine's clock about 600 s ahead. The margin of 500 confirms that
    // the two clocks really differ; otherwise the checks below would prove nothing.
    ASSERT_GT(hero::Time::realtimeSinceStartup, before + 500.0) << "the engine's clock has run ahead";
    Step();
    const double pumped = tcp->NowRealTime.load();
    EXPECT_GE(pumped, before);
    EXPECT_LT(pumped - before, 5.0);
    // The silence limit applies only after a first server heartbeat, so one is sent to arm it. A
    // new connection holds -1 here, so the wait cannot end on the starting value. If silence were
    // measured in engine time, the 600 s jump would be far past the 20 s limit.
    SendAndWait(S2C::Heartbeat(), [&] { return tcp->timeSinceLastHeartbeat.load() >= before; });
    StepFor(200);
    EXPECT_TRUE(tcp->IsConnected()) << "engine time racing ahead is no silence";
    tcp->socketDisconnect();
    ASSERT_TRUE(StepUntil([&] { return tcp->GetState() == State::None; }));
    EXPECT_FALSE(TcpManager::IsConnectionOpen());
}

// A headless run steps frames as fast as it can, but keeps to real time while the battle
// connection is open (the battle server's timers and the silence limit run on real time).
TEST_F(TcpFixture, HeadlessFramesKeepToRealTimeWhileTheBattleConnectionIsOpen) {
    constexpr float FRAME = 0.02f;
    constexpr int FRAMES = 10;
    // Times ten paced frames. The limit used below is nine frames' time, 9 x 0.02 = 0.18 s, rather
    // than the full 0.2 s, so the paced case still passes if one of the ten calls returns without
    // waiting.
    auto paced = [&](hero::FramePacer& pacer) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < FRAMES; ++i)
            pacer.Wait(FRAME);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    hero::FramePacer pacer(hero::FramePacer::Pacing::WhileWaitingOnNetwork);
    EXPECT_LT(paced(pacer), (FRAMES - 1) * FRAME) << "no connection: no waiting";
    ConnectAndLogin();
    EXPECT_GE(paced(pacer), (FRAMES - 1) * FRAME) << "connection open: one frame's time per frame";
    tcp->socketDisconnect();
    ASSERT_TRUE(StepUntil([&] { return tcp->GetState() == State::None; }));
    // Kept out of the timed run, so that any delay carried over from the paced frames is not
    // counted against the unpaced ones.
    pacer.Wait(FRAME);
    EXPECT_LT(paced(pacer), (FRAMES - 1) * FRAME);
    hero::FramePacer fast(hero::FramePacer::Pacing::AsFastAsPossible);
    // Opens the connection again so that the pacing mode is the only difference from the slow case
    // above.
    ConnectAndLogin();
    EXPECT_LT(paced(fast), (FRAMES - 1) * FRAME) << "--fast never waits";
}

// The boss fight is timed on the device clock, so a headless run keeps to real time in it too.
TEST_F(TcpFixture, HeadlessFramesKeepToRealTimeInTheBossFight) {
    constexpr float FRAME = 0.02f;
    constexpr int FRAMES = 10;
    auto paced = [&](hero::FramePacer& pacer) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < FRAMES; ++i)
            pacer.Wait(FRAME);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The scene is empty because only its being active matters. No connection is opened in this
    // test, so any waiting must come from the scene alone.
    hero::SceneManager::Register(hero::BossBattle::SCENE_NAME, [](hero::Node&) {});
    hero::FramePacer pacer(hero::FramePacer::Pacing::WhileWaitingOnNetwork);
    EXPECT_LT(paced(pacer), (FRAMES - 1) * FRAME) << "in the hub: no waiting";
    hero::SceneManager::LoadScene(hero::BossBattle::SCENE_NAME);
    Step();
    EXPECT_GE(paced(pacer), (FRAMES - 1) * FRAME) << "boss fight: one frame's time per frame";
    hero::SceneManager::LoadScene("MainScene");
    Step();
    pacer.Wait(FRAME);
    EXPECT_LT(paced(pacer), (FRAMES - 1) * FRAME) << "back in the hub: no waiting";
}

TEST_F(TcpFixture, ErrorKeepsItsTextForTheHubAndDisconnects) {
    ConnectAndLogin();
    // Starts from the battle, so that reaching the hub is a real scene change and not just the
    // place where the test began.
    hero::SceneManager::LoadScene("BattleScene");
    Step();
    ASSERT_TRUE(server.Send(S2C::Text(BattleProtocol::PACKET_BOTH_PROTOCOL_ERROR, "점검 중입니다.")));
    ASSERT_TRUE(StepUntil([&] { return returnsToHub == 1 && InHub(); }));
    // The text takes the path for messages shown after a scene load, since a popup opened in the
    // battle scene would belong to a scene about to be left. The popups list is checked to be
    // empty for the same reason.
    EXPECT_EQ(hubMessages, (std::vector<std::string>{"점검 중입니다."}));
    EXPECT_TRUE(server.WaitClosed());
    EXPECT_EQ(tcp->GetState(), State::None);
    EXPECT_TRUE(popups.empty());
}

TEST_F(TcpFixture, MessageShowsAtOnceAndTheConnectionStays) {
    ConnectAndLogin();
    SendAndWait(S2C::Text(BattleProtocol::PACKET_BOTH_PROTOCOL_MESSAGE, "이벤트가 시작됩니다!"),
                [&] { return !popups.empty(); });
    EXPECT_EQ(popups, (std::vector<std::string>{"이벤트가 시작됩니다!"}));
    // An ending would come with a later frame or timer tick, so about three ticks pass before the
    // connection is judged to have stayed.
    StepFor(150);
    EXPECT_TRUE(tcp->IsConnected());
    EXPECT_EQ(returnsToHub, 0);
}

TEST_F(TcpFixture, SilenceEndsTheConnectionAtExactlyTwentySeconds) {
    ConnectAndLogin();
    // Makes sure the heartbeat is stamped with 100.0 before the clock moves. From there 119.999 is
    // 19.999 s of silence and is allowed, while 120.0 is exactly 20 s and ends the connection, so
    // the limit itself counts as too long.
    SendAndWait(S2C::Heartbeat(), [&] { return tcp->timeSinceLastHeartbeat.load() == 100.0; });
    now = 119.999;
    StepFor(250); // several timer ticks
    EXPECT_TRUE(tcp->IsConnected()) << "19.999 s of silence is still allowed";
    ASSERT_TRUE(server.ReadUntil(BattleProtocol::PACKET_BOTH_PROTOCOL_HEARTBEAT));
    now = 120.0;
    ASSERT_TRUE(StepUntil([&] { return returnsToHub == 1; }));
    EXPECT_TRUE(server.WaitClosed());
    EXPECT_TRUE(InHub());
    EXPECT_EQ(tcp->GetState(), State::None);
}

TEST_F(TcpFixture, WithoutAnyServerHeartbeatSilenceNeverCounts) {
    ConnectAndLogin();
    // The server's login packet has been received but is no heartbeat, so the silence count has
    // not begun and even this jump of almost 100,000 s must not end the connection.
    now = 100000.0;
    StepFor(200);
    EXPECT_TRUE(tcp->IsConnected());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(server.ReadUntil(BattleProtocol::PACKET_BOTH_PROTOCOL_HEARTBEAT)) << "heartbeats keep going";
}

TEST_F(TcpFixture, ServerClosingReturnsToTheHubOnTheNextTick) {
    ConnectAndLogin();
    hero::SceneManager::LoadScene("BattleScene");
    Step();
    server.CloseConnection(); // the client's read returns 0 bytes; no heartbeat was ever received
    ASSERT_TRUE(StepUntil([&] { return returnsToHub == 1 && InHub(); }));
    EXPECT_EQ(tcp->GetState(), State::None);
    // Lets further ticks pass, because a tick that judged the same dead socket again would bring a
    // second return.
    StepFor(150);
    EXPECT_EQ(returnsToHub, 1) << "exactly one return";
}

TEST_F(TcpFixture, FailedConnectStartsNoReadNorHeartbeatAndSaysSo) {
    server.CloseListener(); // nobody listens on that port any more
    tcp->socketConnect();
    ASSERT_TRUE(StepUntil([&] { return !popups.empty(); }));
    // The player has not left the hub, so the message is shown directly as a popup rather than
    // kept for the next scene load.
    EXPECT_EQ(popups, (std::vector<std::string>{TcpManager::MESSAGE_CONNECT_FAILED}));
    EXPECT_EQ(tcp->GetState(), State::None);
    StepFor(150);
    EXPECT_EQ(returnsToHub, 0) << "the player is still in the hub; no heartbeat tick judged the dead socket";
    EXPECT_EQ(popups.size(), 1u);
}

TEST_F(TcpFixture, ASecondConnectWhileConnectingOrConnectedStartsNothing) {
    tcp->socketConnect();
    tcp->socketConnect(); // still connecting
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(StepUntil([&] { return tcp->IsConnected(); }));
    tcp->socketConnect(); // connected
    // The first connection has already been accepted, so a second one would be waiting at the
    // listener. The 300 ms give a wrongly started connect time to get there.
    EXPECT_FALSE(server.HasPendingConnection(300));
    ASSERT_TRUE(server.Send(S2C::Login()));
    EXPECT_TRUE(server.ReadUntil(BattleProtocol::PACKET_C2S_PROTOCOL_LOGIN));
}

TEST_F(TcpFixture, DisconnectOnASocketThatWentDownStillReturnsToTheHub) {
    // With the usual 40 ms period a tick would soon move the state from Down to None, and the test
    // could miss the Down state it needs to call socketDisconnect in.
    tcp->SetHeartbeatPeriodMs(60000); // no tick will notice first
    ConnectAndLogin();
    hero::SceneManager::LoadScene("BattleScene");
    Step();
    server.CloseConnection();
    ASSERT_TRUE(StepUntil([&] { return tcp->GetState() == State::Down; }));
    tcp->socketDisconnect();
    ASSERT_TRUE(StepUntil([&] { return returnsToHub == 1 && InHub(); }));
    EXPECT_EQ(tcp->GetState(), State::None);
}

TEST_F(TcpFixture, BytesLeftByAClosedConnectionAreNotFramedIntoTheNext) {
    ConnectAndLogin();
    Bytes hp = S2C::MonsterHp(5);
    // Three bytes are too few to make a packet, so the client must hold them and wait for more. If
    // they outlived the connection, the next server's first bytes would be joined to them and
    // every later packet would be read from the wrong place.
    ASSERT_TRUE(server.Send(Bytes(hp.begin(), hp.begin() + 3))); // a header cut short
    // Gives the receiving side time to take in the cut header before the close, so that there
    // really is something left over.
    StepFor(50);
    server.CloseConnection();
    ASSERT_TRUE(StepUntil([&] { return returnsToHub == 1; }));

    hero::BattleSceneCalls::SetScene(&scene);
    tcp->socketConnect();
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(StepUntil([&] { return tcp->IsConnected(); }));
    EXPECT_EQ(tcp->timeSinceLastHeartbeat.load(), -1.0);
    ASSERT_TRUE(server.Send(S2C::Login()));
    EXPECT_TRUE(server.ReadUntil(BattleProtocol::PACKET_C2S_PROTOCOL_LOGIN));
    SendAndWait(S2C::MonsterHp(42), [&] { return !scene.calls.empty(); });
    EXPECT_EQ(scene.calls, (std::vector<std::string>{"SetHP 42"}));
}

// A server flooding packets must not hold a frame: one frame runs a bounded share of the queue
// and the rest follow on later frames, in arrival order.
TEST_F(TcpFixture, APacketFloodIsDrainedOverSeveralFramesInOrder) {
    ConnectAndLogin();
    hero::BattleSceneCalls::SetScene(&scene);
    // Two full shares and ten more need exactly three frames: the first two run
    // MAX_ACTIONS_PER_PUMP each and the third runs the last ten.
    const size_t total = TcpManager::MAX_ACTIONS_PER_PUMP * 2 + 10;
    Bytes flood;
    std::vector<std::string> expected;
    for (size_t i = 0; i < total; ++i) {
        Bytes hp = S2C::MonsterHp(static_cast<int>(i));
        flood.insert(flood.end(), hp.begin(), hp.end());
        expected.push_back("SetHP " + std::to_string(i));
    }
    scene.calls.clear();
    ASSERT_TRUE(server.Send(flood));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // No frame is stepped in this loop, so nothing leaves the queue while it fills. Each packet
    // becomes one action, which is why the exact total can be checked before the first frame.
    while (tcp->PendingActions() < total && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(tcp->PendingActions(), total);

    Step();
    EXPECT_EQ(scene.calls.size(), TcpManager::MAX_ACTIONS_PER_PUMP);
    EXPECT_EQ(tcp->PendingActions(), total - TcpManager::MAX_ACTIONS_PER_PUMP);
    Step();
    Step();
    EXPECT_EQ(tcp->PendingActions(), 0u);
    // The HP values count up from 0, so this comparison finds a lost, repeated or reordered packet
    // anywhere in the flood.
    EXPECT_EQ(scene.calls, expected);
}

// The ERROR action runs on a later frame: by then its connection may be gone and the next one
// begun. It keeps the text, and ends only the connection the error came on.
TEST_F(TcpFixture, ErrorHandledAfterItsConnectionIsGoneSparesTheNextConnection) {
    ConnectAndLogin();
    ASSERT_TRUE(server.Send(S2C::Text(BattleProtocol::PACKET_BOTH_PROTOCOL_ERROR, "방이 닫혔습니다.")));
    // No frame runs meanwhile: the error waits in the queue while the server closes.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (tcp->PendingActions() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(tcp->PendingActions(), 1u);
    server.CloseConnection();
    // Waits without stepping, so the error stays queued while the timer alone drops the
    // connection. This loop shares its deadline with the one above, so both together take at most
    // three seconds.
    while (tcp->GetState() != State::None && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(tcp->GetState(), State::None) << "the next tick found the socket down and dropped it";

    tcp->socketConnect(); // the player starts the next battle before the queued error is handled
    ASSERT_TRUE(server.Accept());
    // The first frame stepped here is also the first chance for the old error to run, now with a
    // new connection under way. This is the overlap that the test is after.
    ASSERT_TRUE(StepUntil([&] { return tcp->IsConnected(); }));
    EXPECT_EQ(hubMessages, (std::vector<std::string>{"방이 닫혔습니다."}));
    StepFor(150);
    EXPECT_TRUE(tcp->IsConnected()) << "the old connection's error does not end the new one";
    ASSERT_TRUE(server.Send(S2C::Login()));
    EXPECT_TRUE(server.ReadUntil(BattleProtocol::PACKET_C2S_PROTOCOL_LOGIN));
}

TEST_F(TcpFixture, ConnectAfterAnExplicitSetupConnects) {
    // Elsewhere the tests call socketConnect straight from State::None; here the setup has been
    // done already, and connecting must carry on from it.
    tcp->socketSetup();
    EXPECT_EQ(tcp->GetState(), State::SetUp);
    tcp->socketConnect();
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(StepUntil([&] { return tcp->IsConnected(); }));
    ASSERT_TRUE(server.Send(S2C::Login()));
    auto login = server.ReadUntil(BattleProtocol::PACKET_C2S_PROTOCOL_LOGIN);
    ASSERT_TRUE(login);
    EXPECT_EQ(*login, BattleProtocol::MakeLogin(MY_UID));
    EXPECT_EQ(server.ReadUntil(BattleProtocol::PACKET_BOTH_PROTOCOL_HEARTBEAT), BattleProtocol::MakeHeartbeat(MY_UID));
}

TEST_F(TcpFixture, UnframableLengthDropsTheConnection) {
    ConnectAndLogin();
    // A packet with a bad body can be skipped because its length still tells where the next one
    // starts. With an unusable length that place is unknown, so the whole connection has to go.
    ASSERT_TRUE(server.Send({0x1A, 0x07, 0x02, 0x00, 0, 0, 0, 0}));
    EXPECT_TRUE(server.WaitClosed());
    ASSERT_TRUE(StepUntil([&] { return returnsToHub == 1; }));
    EXPECT_EQ(tcp->GetState(), State::None);
}

TEST_F(TcpFixture, SendsFromMainAndWorkerThreadsNeverInterleave) {
    ConnectAndLogin();
    constexpr int N = 300;
    // Heartbeats (timer), the login answer (receiving thread) and attacks (main) all at once.
    for (int i = 0; i < N; ++i) {
        tcp->GameSendAttack(i + 1);
        // True for i = 0, 50, 100, 150, 200 and 250, hence the six login answers that the reading
        // loop waits for.
        if (i % 50 == 0)
            server.Send(S2C::Login());
    }
    int attacks = 0;
    int logins = 0;
    for (;;) {
        auto p = server.ReadPacket(1000);
        ASSERT_TRUE(p) << "stream ended after " << attacks << " attacks";
        // The protocol number is the first two bytes of the packet, low byte first.
        int16_t protocol = static_cast<int16_t>((*p)[0] | ((*p)[1] << 8));
        if (protocol == BattleProtocol::PACKET_C2S_PROTOCOL_USER_ATTACK) {
            // The damage values run from 1 to 300, so comparing with the next count checks both
            // that the packet is whole and that the attacks arrive in order. Bytes of another
            // packet mixed in would break this comparison or the framing after it.
            ASSERT_EQ(*p, BattleProtocol::MakeAttack(MY_UID, ++attacks));
        } else if (protocol == BattleProtocol::PACKET_C2S_PROTOCOL_LOGIN) {
            ++logins;
        } else {
            // Heartbeats may fall anywhere and in any number, so they are checked for content but
            // not counted.
            ASSERT_EQ(protocol, BattleProtocol::PACKET_BOTH_PROTOCOL_HEARTBEAT);
            ASSERT_EQ(*p, BattleProtocol::MakeHeartbeat(MY_UID));
        }
        if (attacks == N && logins == 6)
            break;
    }
}

TEST_F(TcpFixture, QuitClosesAtOnceWithoutASceneChange) {
    ConnectAndLogin();
    hero::SceneManager::LoadScene("BattleScene");
    Step();
    tcp->OnApplicationQuit();
    EXPECT_TRUE(server.WaitClosed());
    // The other endings bring the player back to the hub. These extra frames would let such a
    // return run if quitting had queued one.
    StepFor(150);
    EXPECT_EQ(returnsToHub, 0);
    EXPECT_EQ(hero::SceneManager::GetActiveSceneName(), "BattleScene");
    EXPECT_EQ(tcp->GetState(), State::None);
    // The client can battle again afterwards.
    ConnectAndLogin();
}

TEST_F(TcpFixture, DiagnosticLinesOnlyWhileIsLogIsOn) {
    // The process id keeps test processes running at the same time from writing to each other's
    // log.
    std::string path = ::testing::TempDir() + "battle-log-" + std::to_string(::getpid()) + ".txt";
    std::remove(path.c_str());
    ASSERT_TRUE(hero::Log::SetFile(path));
    auto logged = [&] {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // The line written whatever isLog says is a developer's: at the default level it stays out.
    const hero::LogLevel level = hero::Log::GetLevel();
    hero::Log::SetLevel(hero::LogLevel::Info);
    ConnectAndLogin();
    std::string quiet = logged();
    EXPECT_EQ(quiet.find(">>IS SOCKET CONNECTED"), std::string::npos) << "debug text at the default level";
    tcp->socketDisconnect();
    ASSERT_TRUE(StepUntil([&] { return returnsToHub == 1; }));
    // The count is 1 from the first disconnect, so without this the wait for the next return would
    // succeed at once.
    returnsToHub = 0;
    hero::Log::SetLevel(hero::LogLevel::Debug);
    ConnectAndLogin();
    // Puts the level back before isLog is turned on, so the lines looked for at the end must
    // appear at the level the test started with and do not depend on Debug.
    hero::Log::SetLevel(level);
    quiet = logged();
    EXPECT_NE(quiet.find(">>IS SOCKET CONNECTED : True"), std::string::npos) << "the one line written always";
    // The file now covers both connections. This text does not match the line found above, which
    // has "IS" after the arrows, so it finds only the line that isLog controls.
    EXPECT_EQ(quiet.find(">>SOCKET CONNECTED"), std::string::npos);
    EXPECT_EQ(quiet.find("SOCKET SEND PROTOCOL"), std::string::npos);

    tcp->isLog = true;
    ASSERT_TRUE(server.Send(Concat({S2C::Login(), S2C::Header(BattleProtocol::PACKET_BOTH_PROTOCOL_ECHO, {}),
                                    S2C::Text(BattleProtocol::PACKET_BOTH_PROTOCOL_MESSAGE, "공지\n둘째 줄")})));
    ASSERT_TRUE(server.ReadUntil(BattleProtocol::PACKET_C2S_PROTOCOL_LOGIN));
    ASSERT_TRUE(StepUntil([&] { return !popups.empty(); }));
    tcp->GameSendAttack(10);
    ASSERT_TRUE(server.ReadUntil(BattleProtocol::PACKET_C2S_PROTOCOL_USER_ATTACK));
    tcp->socketDisconnect();
    ASSERT_TRUE(StepUntil([&] { return returnsToHub == 1; }));
    hero::Log::SetFile("");
    std::string loud = logged();
    // These are substring searches. The received line is matched only up to its bracket, because
    // how many bytes one read returns depends on how TCP delivers the stream.
    for (const char* line : {"SOCKET SEND PROTOCOL : 1001 / 4242", ">>SOCKET RECEIVED(", ">>SOCKET ORGANIZE PROTOCOL : 2001 / 4...",
                             ">>SOCKET RECEIVED PROTOCOL : 2000 / 4...", "ON ECHO RECEIVE",
                             ">>SOCKET RECEIVED MESSAGE : 공지 둘째 줄", "SOCKET SEND PROTOCOL : 1004 / 28",
                             ">>SOCKET SENDING(28Bytes)...", ">>SOCKET SENDED", ">>SOCKET DISCONNECTION...",
                             ">>SOCKET DISCONNECTED", "on my disconnect..."})
        EXPECT_NE(loud.find(line), std::string::npos) << line;
    EXPECT_EQ(popups.front(), "공지\n둘째 줄") << "only the log line is flattened";
    std::remove(path.c_str());
}

namespace {

// A friend is given the game server's address only: the battle server is looked for on its host.
TEST(TcpManagerAddress, TheBattleServerIsLookedForOnTheGameServersHost) {
    struct Case {
        const char* url;
        int port;
        const char* expected;
    };
    // The scheme, user part, port, path and query are all cut away and the battle port is put on
    // instead: port 443 and "/x?y=1" leave no trace in the result. A host name comes out as an
    // IPv4 address. An IPv6 host, an empty host, port 0 and a name that does not resolve each give
    // an empty text.
    for (const Case& c : {Case{"http://192.168.0.7:8080/protocol.api", 8749, "192.168.0.7:8749"},
                          Case{"http://10.1.2.3", 9000, "10.1.2.3:9000"},
                          Case{"https://user:pw@172.16.0.9:443/x?y=1", 8749, "172.16.0.9:8749"},
                          Case{"http://localhost:8080/protocol.api", 8749, "127.0.0.1:8749"},
                          Case{"192.168.0.7:8080", 8749, "192.168.0.7:8749"},
                          Case{"http://[::1]:8080/protocol.api", 8749, ""}, Case{"http://:8080/", 8749, ""},
                          Case{"http://192.168.0.7:8080/", 0, ""}, Case{"http://no-such-host.invalid:8080/", 8749, ""}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(TcpManager::AddressBesideGameServer(c.url, c.port), c.expected);
    }
}

TEST(TcpManagerAddress, SettingsChooseTheAddressAnExplicitOneWins) {
    struct Case {
        const char* gameUrl;
        const char* battlePort;
        const char* battleAddr;
        const char* expected;
    };
    auto& settings = hero::AppSettings::Instance();
    // The cases go up in priority: the game server's host with port 8749, the same host with the
    // port from the settings, then a full battle address that overrides both. With nothing set,
    // the client falls back to the local machine.
    for (const Case& c : {Case{"http://192.0.2.44:8080/protocol.api", "", "", "192.0.2.44:8749"},
                          Case{"http://192.0.2.44:8080/protocol.api", "9100", "", "192.0.2.44:9100"},
                          Case{"http://192.0.2.44:8080/protocol.api", "9100", "10.0.0.5:7000", "10.0.0.5:7000"},
                          Case{"", "", "", "127.0.0.1:8749"}}) {
        SCOPED_TRACE(std::string(c.gameUrl) + " / " + c.battlePort + " / " + c.battleAddr);
        // Each case needs a new instance, so that the address comes from the settings made below
        // and not from those of the case before.
        TcpManager::ResetInstance();
        settings.Set(hero::AppSettings::GAME_URL, c.gameUrl);
        settings.Set(TcpManager::SETTING_BATTLE_PORT, c.battlePort);
        settings.Set(hero::AppSettings::BATTLE_ADDR, c.battleAddr);
        EXPECT_EQ(TcpManager::Instance().ServerAddress(), c.expected);
    }
    // The settings outlast this test, so they are emptied and the instance made with them is
    // dropped before another test in the process creates its own.
    settings.Set(hero::AppSettings::GAME_URL, "");
    settings.Set(TcpManager::SETTING_BATTLE_PORT, "");
    settings.Set(hero::AppSettings::BATTLE_ADDR, "");
    TcpManager::ResetInstance();
    hero::ProcessState::Reset();
}

} // namespace

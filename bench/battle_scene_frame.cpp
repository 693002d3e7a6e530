// One frame of the multiplayer battle scene mid-fight: five seats charging and firing, the
// monster's health falling and its attacks coming, super powers and their banners, log lines,
// taunts, the hit-point and super power gauges, every pooled effect live. Headless, so the cost
// is the game's own CPU time; target under 0.5 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "battle/BattleProtocol.h"
#include "battle/BattleRoomInfo.h"
#include "battle/scene/BattelScene.h"
#include "battle/scene/BattlePlayer.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/bytes/ByteStream.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "protocol/NetworkManager.h"

namespace {

using namespace hero;

constexpr int64_t ME = 5000;

// A whole ROOM_IN packet: the player on seat 3, four others around.
Bytes RoomIn() {
    ByteWriter body;
    body.Long(1).Long(NetworkManager::Instance().GetServerNow().ToMillis()).Int(3).Long(1001).Int(2).Int(4);
    const int tracks[] = {1, 2, 4, 5};
    for (int i = 0; i < 4; ++i)
        body.Long(ME + 1 + i).String("용사" + std::to_string(i + 1)).Int(1).Int(-1).Int(-1).Int(7).Int(28).Int(39)
            .Int(11).Int(4).Int(i + 1).Int(tracks[i]);
    Bytes payload = body.Take();
    ByteWriter packet;
    packet.Short(BattleProtocol::PACKET_S2C_PROTOCOL_ROOM_IN).Short(static_cast<int16_t>(payload.size() + 4));
    Bytes out = packet.Take();
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void BM_BattleSceneFrameFiveSeats(benchmark::State& state) {
    Engine::Reset();
    BattleRoomInfo::ResetInstance();
    NetworkManager::ResetInstance();
    HeadlessBackend backend;
    Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
    Engine::Get().SetBackend(&backend);
    Random::InitState(1);
    UserDatas& me = NetworkManager::Instance().UserData;
    me.memberUID = ME;
    me.nickname = "벤치";
    me.skinID = 1;
    if (!BattleRoomInfo::Instance().SetRoomIn(RoomIn())) {
        state.SkipWithError("room packet refused");
        return;
    }
    BattelScene* scene = BattelScene::Build(*Engine::Get().sceneRoot());
    Engine::Get().Step(1.f / 60.f);
    scene->EnemyMessageDatas = std::map<std::string, std::vector<std::string>>{
        {"messageIdle", {"그게 전부냐?", "간지럽군!"}}, {"messageReady", {"덤벼라!"}}};
    const int64_t hp = 100000000;
    scene->SetGameReady(0);
    scene->SetGameStart(NetworkManager::Instance().GetServerNow().ToMillis() + 3600000, hp);
    long frame = 0;
    int64_t left = hp;
    auto fight = [&] {
        const int64_t other = ME + 1 + frame % 4;
        scene->SetPlayerAttackReady(other, 0, static_cast<int>(frame % 5));
        scene->SetPlayerAttack(other, 0, 100 + frame % 50);
        if (frame % 4 == 0)
            scene->mBattlePlayer->SetCharacterFire(true, 2, 120, 0, nullptr);
        left -= 300;
        scene->SetHP(left);
        if (frame % 60 == 0) {
            const int64_t target = ME + 1 + (frame / 60) % 4;
            scene->SetEnemyAttack(target);
            scene->SetEnemyAttackMiss(ME + 1 + (frame / 60 + 1) % 4);
            scene->SetPlayerSuperPower(target, 1500);
        }
        if (frame % 60 == 45)
            scene->SetEnemyAttackEnd(ME + 1 + (frame / 60) % 4);
        if (frame % 20 == 0)
            scene->SetLogMessage("용사 님이 슈퍼파워를 사용합니다!");
        if (frame % 90 == 0)
            scene->SetEnemyMessage();
        Engine::Get().Step(1.f / 60.f);
        ++frame;
    };
    // Two seconds of fighting first, so every pool is in use.
    for (int i = 0; i < 120; ++i)
        fight();
    for (auto _ : state)
        fight();
    state.counters["bullets_in_flight"] = scene->mBattlePlayer->bulletsInFlight();
    Engine::Get().SetBackend(nullptr);
    Engine::Reset();
    BattleRoomInfo::ResetInstance();
    NetworkManager::ResetInstance();
}
BENCHMARK(BM_BattleSceneFrameFiveSeats)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// The multiplayer battle mid-fight, fed through the scene's own seams as the battle client would
// feed it: the player on seat 3 with four others, five seats charging and firing, the monster's
// health falling, its attacks and misses, super powers and their banners, log lines and taunts.
// Shared by the headless and the drawn battle frame benches, so both time the same fight.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "battle/BattleProtocol.h"
#include "battle/BattleRoomInfo.h"
#include "battle/scene/BattelScene.h"
#include "battle/scene/BattlePlayer.h"
#include "platform/bytes/ByteStream.h"
#include "platform/engine/Engine.h"
#include "protocol/NetworkManager.h"

namespace hero::bench {

class BattleFeed {
public:
    static constexpr int64_t ME = 5000;

    // Seats the player in a room of five and builds the fight; false when the room packet is refused.
    bool Start() {
        UserDatas& me = NetworkManager::Instance().UserData;
        me.memberUID = ME;
        me.nickname = "벤치";
        me.skinID = 1;
        if (!BattleRoomInfo::Instance().SetRoomIn(RoomIn()))
            return false;
        scene = BattelScene::Build(*Engine::Get().sceneRoot());
        Engine::Get().Step(1.f / 60.f);
        scene->EnemyMessageDatas = std::map<std::string, std::vector<std::string>>{
            {"messageIdle", {"그게 전부냐?", "간지럽군!"}}, {"messageReady", {"덤벼라!"}}};
        scene->SetGameReady(0);
        scene->SetGameStart(NetworkManager::Instance().GetServerNow().ToMillis() + 3600000, left_);
        return true;
    }

    // One frame of the fight: what the battle client tells the scene, then the engine's step.
    void Frame() {
        const long frame = frame_++;
        const int64_t other = ME + 1 + frame % 4;
        scene->SetPlayerAttackReady(other, 0, static_cast<int>(frame % 5));
        scene->SetPlayerAttack(other, 0, 100 + frame % 50);
        if (frame % 4 == 0)
            scene->mBattlePlayer->SetCharacterFire(true, 2, 120, 0, nullptr);
        left_ -= 300;
        scene->SetHP(left_);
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
    }

    // Two seconds of fighting, so every pool is in use before timing starts.
    void WarmUp() {
        for (int i = 0; i < 120; ++i)
            Frame();
    }

    BattelScene* scene = nullptr;

private:
    // A whole ROOM_IN packet: the player on seat 3, four others around.
    static Bytes RoomIn() {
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

    int64_t left_ = 100000000;
    long frame_ = 0;
};

} // namespace hero::bench

/*
 * Receives decoded battle packets on the decoding thread and turns them into work for the main
 * thread. Room, join and result packets are copied and parsed again inside the queued action, so
 * BattleRoomInfo changes there and not here; other packets carry just their values. An action
 * updates the room before it tells the scene, except when a player leaves. The connection is
 * reached through a weak reference that is locked for each use, and actions that may end it carry
 * its generation instead.
 */
#include "battle/ConnectionSink.h"

#include "battle/BattleHubCalls.h"
#include "battle/BattleRoomInfo.h"
#include "battle/BattleSceneCalls.h"
#include "platform/engine/SceneManager.h"
#include "platform/log/Log.h"

namespace hero {

// Every packet's effect on the room model, the scene or the hub is queued as an action that the
// main thread runs in arrival order; only the login answer, heartbeats and logging happen here.
void ConnectionSink::OnFramed(int16_t protocol, int16_t length) {
    if (m.isLog.load())
        Log::Info(">>SOCKET ORGANIZE PROTOCOL : " + std::to_string(protocol) + " / " + std::to_string(length) + "...");
}

void ConnectionSink::OnPacket(const uint8_t* packet, size_t size) {
    if (m.isLog.load()) {
        ByteReader r(packet, size);
        int16_t p = r.Short();
        int16_t l = r.Short();
        Log::Info(">>SOCKET RECEIVED PROTOCOL : " + std::to_string(p) + " / " + std::to_string(l) + "...");
    }
    // Runs on the decoding thread for each whole packet, including those later ignored or dropped.
    // The pointer refers to the decoder's input, so an observer must copy what it keeps.
    if (impl.observer)
        impl.observer(packet, size);
}

// Stored at once rather than queued, so a busy main thread does not delay the record. Once the
// connection is gone there is nothing to update.
void ConnectionSink::OnHeartbeat() {
    if (auto c = conn.lock())
        impl.StoreHeartbeatTime(*c, m.NowRealTime.load());
}

void ConnectionSink::OnEcho() { impl.Diag("ON ECHO RECEIVE"); }

void ConnectionSink::OnLoginPrompt() {
    auto c = conn.lock();
    if (!c)
        return;
    // The bytes sit behind a shared pointer, so they can outlive this callback for as long as the
    // send holds them.
    impl.StartSend(c, std::make_shared<const Bytes>(BattleProtocol::MakeLogin(c->memberUID)));
    impl.Diag("SOCKET SEND PROTOCOL : " + std::to_string(BattleProtocol::PACKET_C2S_PROTOCOL_LOGIN) + " / " +
              std::to_string(c->memberUID));
}

void ConnectionSink::OnError(const std::string& text) {
    if (m.isLog.load())
        Log::Error(">>SOCKET RECEIVED ERROR : " + OneLine(text));
    // The action may run after this connection (and this sink) are gone, or after the next
    // connection has begun: it holds only the manager and the generation it belongs to.
    auto c = conn.lock();
    if (!c)
        return;
    // The text is copied because the decoder's string ends with the callback. The hub gets it
    // before the disconnect, so the reason is already there when the connection ends.
    Queue([&m = m, generation = c->generation, text] {
        auto& hub = BattleHubCalls::Get();
        if (hub.setLoadSceneMessage)
            hub.setLoadSceneMessage(text);
        else
            Log::Warn("no hub keeps the battle server's error: " + OneLine(text));
        m.DisconnectGeneration(generation);
    });
}

// Unlike OnError this leaves the connection alone, so the action needs neither the manager nor a
// generation, just its own copy of the text.
void ConnectionSink::OnMessage(const std::string& text) {
    if (m.isLog.load())
        Log::Error(">>SOCKET RECEIVED MESSAGE : " + OneLine(text));
    Queue([text] {
        auto& hub = BattleHubCalls::Get();
        if (hub.showMessage)
            hub.showMessage(text);
        else
            Log::Warn("no popup shows the battle server's message: " + OneLine(text));
    });
}

// The outer lambda copies its value because it runs after this method has returned; the inner one
// may refer to that copy. The scene is looked up when the action runs, so a scene registered after
// the packet arrived still gets the call.
void ConnectionSink::OnReady(int64_t time) {
    Queue([time] { Scene([&](IBattelScene& s) { s.SetGameReady(time); }); });
}

void ConnectionSink::OnStart(int64_t endTime, int64_t hp) {
    Queue([endTime, hp] { Scene([&](IBattelScene& s) { s.SetGameStart(endTime, hp); }); });
}

// The decoded data is left unused: SetGameResult parses the copied bytes again on the main thread,
// and the same bytes give the same outcome. Results are stored before SetGameOver, so the scene
// can read them in that call.
void ConnectionSink::OnGameOver(const uint8_t* packet, size_t size, const GameResultData&) {
    Queue([bytes = Bytes(packet, packet + size)] {
        BattleRoomInfo::Instance().SetGameResult(bytes);
        Scene([&](IBattelScene& s) { s.SetGameOver(); });
    });
}

void ConnectionSink::OnRoomIn(const uint8_t* packet, size_t size, const RoomInData&) {
    // Set here and not in the action, so that a malformed ROOM_IN later in the same chunk already
    // counts as coming after a first room.
    roomEntered = true;
    Queue([bytes = Bytes(packet, packet + size)] {
        BattleRoomInfo::Instance().SetRoomIn(bytes);
        // Only a player still in the hub is moved to the battle. A ROOM_IN that arrives in another
        // scene just refreshes the room. The room is filled first, so the battle scene finds it
        // ready.
        if (SceneManager::GetActiveSceneName() == "MainScene") {
            auto& hub = BattleHubCalls::Get();
            if (hub.startTCP)
                hub.startTCP();
            else
                SceneManager::LoadScene("BattleScene");
        }
    });
}

// The room learns of the player first, so the scene can look the uid up with FindPlayer. A
// repeated uid leaves the room as it was, but the scene is still told.
void ConnectionSink::OnUserIn(const uint8_t* packet, size_t size, const RoomPlayerInfo& player) {
    Queue([bytes = Bytes(packet, packet + size), uid = player.MemberUID] {
        BattleRoomInfo::Instance().SetUserIn(bytes);
        Scene([&](IBattelScene& s) { s.SetUserIn(uid); });
    });
}

void ConnectionSink::OnUserOut(int64_t uid) {
    Queue([uid] {
        // The scene reads the leaving player's name before the room forgets them.
        Scene([&](IBattelScene& s) { s.SetUserOut(uid); });
        BattleRoomInfo::Instance().SetUserOut(uid);
    });
}

// [=] copies just the arguments: Scene is callable without this, as the explicit captures above
// show, so the action does not depend on the sink still existing.
void ConnectionSink::OnUserAttackReady(int64_t uid, int64_t time, int32_t count) {
    Queue([=] { Scene([&](IBattelScene& s) { s.SetPlayerAttackReady(uid, time, count); }); });
}

void ConnectionSink::OnUserAttack(int64_t uid, int64_t time, int64_t damage) {
    Queue([=] { Scene([&](IBattelScene& s) { s.SetPlayerAttack(uid, time, damage); }); });
}

void ConnectionSink::OnUserSuperPower(int64_t uid, int64_t time) {
    Queue([=] { Scene([&](IBattelScene& s) { s.SetPlayerSuperPower(uid, time); }); });
}

// The room model keeps no hp, so a value that finds no scene is lost until the next such packet.
void ConnectionSink::OnMonsterHp(int64_t hp) {
    Queue([=] { Scene([&](IBattelScene& s) { s.SetHP(hp); }); });
}

// This call and the end and miss calls below are passed on as they come; nothing here pairs an end
// or a miss with an earlier attack.
void ConnectionSink::OnMonsterAttack(int64_t uid) {
    Queue([=] { Scene([&](IBattelScene& s) { s.SetEnemyAttack(uid); }); });
}

void ConnectionSink::OnMonsterAttackEnd(int64_t uid) {
    Queue([=] { Scene([&](IBattelScene& s) { s.SetEnemyAttackEnd(uid); }); });
}

void ConnectionSink::OnMonsterAttackMiss(int64_t uid) {
    Queue([=] { Scene([&](IBattelScene& s) { s.SetEnemyAttackMiss(uid); }); });
}

// An unhandled number does no harm to the stream, since the header's length already told the
// decoder where the next packet starts.
void ConnectionSink::OnIgnored(int16_t protocol, int16_t length) {
    impl.Diag(">>SOCKET IGNORED PROTOCOL : " + std::to_string(protocol) + " / " + std::to_string(length));
}

void ConnectionSink::OnDropped(int16_t protocol, int16_t length, const std::string& reason) {
    Log::Warn(">>SOCKET DROPPED PACKET : " + std::to_string(protocol) + " / " + std::to_string(length) + " (" +
              reason + ")");
    // Other dropped packets cost only themselves. After a first good ROOM_IN a bad one also ends
    // here, and the player stays in the room already stored.
    if (protocol != BattleProtocol::PACKET_S2C_PROTOCOL_ROOM_IN || roomEntered)
        return;
    // Without a first room the player would sit connected in the hub with nothing happening:
    // end this connection and tell them, as a server error does.
    auto c = conn.lock();
    if (!c)
        return;
    // The generation is copied now, while the connection is known to exist, and names the
    // connection to end even if another has begun by the time this runs.
    Queue([&m = m, generation = c->generation] {
        auto& hub = BattleHubCalls::Get();
        if (hub.setLoadSceneMessage)
            hub.setLoadSceneMessage(TcpManager::MESSAGE_CONNECT_FAILED);
        m.DisconnectGeneration(generation);
    });
}

// Only logs. The decoder has already marked the stream broken, and Feed returns false to its
// caller.
void ConnectionSink::OnFramingError(int16_t protocol, int16_t length) {
    Log::Warn(">>SOCKET UNFRAMABLE HEADER : " + std::to_string(protocol) + " / " + std::to_string(length) +
              " (connection dropped)");
}

} // namespace hero

/*
 * Receives one connection's decoded packets on the worker thread and turns them into actions for
 * the main thread. The connection's BattleStreamDecoder is built on this sink and calls the
 * overrides. Queue checks that the connection is still the current one, then hands the action to
 * TcpManager::Enqueue, from where Pump runs it.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "battle/BattleSceneCalls.h"
#include "battle/BattleStreamDecoder.h"
#include "battle/TcpManagerImpl.h"
#include "platform/log/Log.h"

namespace hero {

// Turns the decoded packets of one connection into main-thread actions.
class ConnectionSink : public BattlePacketSink {
public:
    ConnectionSink(TcpManager& m, TcpManager::Impl& impl, std::weak_ptr<Connection> c)
        : m(m), impl(impl), conn(std::move(c)) {}

    void OnFramed(int16_t protocol, int16_t length) override;
    void OnPacket(const uint8_t* packet, size_t size) override;
    void OnHeartbeat() override;
    void OnEcho() override;
    void OnLoginPrompt() override;
    void OnError(const std::string& text) override;
    void OnMessage(const std::string& text) override;
    void OnReady(int64_t time) override;
    void OnStart(int64_t endTime, int64_t hp) override;
    void OnGameOver(const uint8_t* packet, size_t size, const GameResultData&) override;
    void OnRoomIn(const uint8_t* packet, size_t size, const RoomInData&) override;
    void OnUserIn(const uint8_t* packet, size_t size, const RoomPlayerInfo& player) override;
    void OnUserOut(int64_t uid) override;
    void OnUserAttackReady(int64_t uid, int64_t time, int32_t count) override;
    void OnUserAttack(int64_t uid, int64_t time, int64_t damage) override;
    void OnUserSuperPower(int64_t uid, int64_t time) override;
    void OnMonsterHp(int64_t hp) override;
    void OnMonsterAttack(int64_t uid) override;
    void OnMonsterAttackEnd(int64_t uid) override;
    void OnMonsterAttackMiss(int64_t uid) override;
    void OnIgnored(int16_t protocol, int16_t length) override;
    void OnDropped(int16_t protocol, int16_t length, const std::string& reason) override;
    void OnFramingError(int16_t protocol, int16_t length) override;

private:
    // Looks the scene up at the moment of the call; with none, the callable is not run and a debug
    // line is logged.
    template <class F>
    static void Scene(F&& call) {
        if (IBattelScene* s = BattleSceneCalls::Scene())
            call(*s);
        else
            Log::Debug("no battle scene exists");
    }
    // Packets of a connection that was replaced meanwhile are not handed on.
    void Queue(std::function<void()> action) {
        // A successful lock only proves the connection still exists; a pending handler can keep a
        // replaced one alive, which IsCurrent rejects. Both are tested when queueing, so an action
        // already queued still runs.
        auto c = conn.lock();
        if (!c || !impl.IsCurrent(c))
            return;
        m.Enqueue(std::move(action));
    }

    TcpManager& m;
    TcpManager::Impl& impl;
    // Weak because the Connection owns this sink: a shared_ptr here would form a cycle and neither
    // would be freed.
    std::weak_ptr<Connection> conn;
    // A usable ROOM_IN arrived on this connection (worker thread only).
    bool roomEntered = false;
};


} // namespace hero

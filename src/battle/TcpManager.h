#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "battle/BattleProtocol.h"
#include "platform/bytes/ByteStream.h"

namespace hero {

class BattlePacketSink;

// The client's one connection to the battle server. Socket completions, framing, decoding and
// the heartbeat timer run on one worker thread; every effect on the room model or a scene is
// queued on `Fuctions` and run by Pump on the main thread, in arrival order.
//
// Threads: socketConnect, GameSend*, Pump and OnApplicationQuit are main-thread calls;
// socketSend and socketDisconnect may be called from any thread.
class TcpManager : public BattleProtocol {
public:
    static constexpr int SERVER_PORT = 8749;
    static constexpr int RECEIVE_BUFFER_SIZE = 8142;
    static constexpr int HEARTBEAT_PERIOD_MS = 1000;
    static constexpr double SILENCE_LIMIT_SECONDS = 20.0;
    // Actions one Pump runs at most, so a flood of packets cannot hold a frame; the rest wait
    // for the next frames, in order.
    static constexpr size_t MAX_ACTIONS_PER_PUMP = 256;
    static constexpr const char* OBJECT_NAME = "TcpManager";
    static constexpr const char* SETTING_BATTLE_ADDR = "battle-addr";
    static constexpr const char* SETTING_BATTLE_PORT = "battle-port";
    static constexpr const char* DEFAULT_SERVER_IP = "127.0.0.1";
    // Shown when the battle server cannot be reached (the player stays in the hub).
    static constexpr const char* MESSAGE_CONNECT_FAILED = "전투 서버에 연결할 수 없습니다. 잠시 후 다시 시도해주세요.";

    // SetUp: a socket made by socketSetup on which no connect has begun yet.
    enum class ConnectionState { None, SetUp, Connecting, Connected, Down, Disconnecting };

    // The one instance; the first call also creates the persistent object "TcpManager" whose
    // pre-frame hook runs Pump.
    static TcpManager& Instance();
    // Quits and drops the instance (tests).
    static void ResetInstance();
    // Whether a battle connection is being made or is open; never creates the instance.
    static bool IsConnectionOpen();
    // Seconds on the machine's steady clock since the process first read it: the battle
    // client's clock, so the silence limit keeps to the server's time whatever pace frames run at.
    static double RealClockSeconds();

    TcpManager();
    ~TcpManager();
    TcpManager(const TcpManager&) = delete;
    TcpManager& operator=(const TcpManager&) = delete;

    // ---- the operations the game calls ----
    void socketConnect();
    void socketSetup();
    void socketSend(const Bytes& data);
    void socketDisconnect();
    void GameSendAttack(int64_t _point);
    void GameSendAttackReady(int _count);
    void GameSendSuperPower(int64_t _time);
    void InitHeartBeatSendBuffer();
    // Closes at once, stops the timer and joins the worker; no scene change follows.
    void OnApplicationQuit();
    // Per frame on the main thread: refreshes NowRealTime, then runs the queued actions in
    // arrival order, at most MAX_ACTIONS_PER_PUMP; actions queued meanwhile wait for the next Pump.
    void Pump();

    // ---- settings ----
    // "host:port" or "host" (port 8749); an IPv4 address or "localhost". False when unusable.
    bool SetServerAddress(const std::string& hostPort);
    // The battle server a friend's game server runs beside it: the game URL's host (a name is
    // looked up, IPv4 only) and `port`. "" when the URL names no usable host.
    static std::string AddressBesideGameServer(const std::string& gameUrl, int port = SERVER_PORT);
    const std::string& ServerAddress() const { return serverAddress; }
    // The real-time clock Pump reads, in seconds since start (default: RealClockSeconds).
    void SetRealTimeClock(std::function<double()> clock);
    // Heartbeat period for the next connection (tests shorten it).
    void SetHeartbeatPeriodMs(int ms) { heartBeatPeriodMs.store(ms > 0 ? ms : HEARTBEAT_PERIOD_MS); }
    // Also told of every decoded packet, on the worker thread (the probe tool). Set before connecting.
    void SetPacketObserver(BattlePacketSink* observer);

    // ---- state ----
    ConnectionState GetState() const;
    bool IsConnected() const { return GetState() == ConnectionState::Connected; }
    // Actions waiting for the next Pump.
    size_t PendingActions() const;

    // Diagnostic lines (">>...") are written only while this is on.
    std::atomic<bool> isLog{false};
    // Seconds on the real-time clock when the server's last heartbeat arrived; -1 for none yet
    // on this socket. Written by the worker, read by the timer.
    std::atomic<double> timeSinceLastHeartbeat{-1.0};
    // Real time since start, refreshed by the main thread every frame; the worker reads it.
    std::atomic<double> NowRealTime{0.0};

    struct Impl;

private:
    friend class ConnectionSink;
    void Enqueue(std::function<void()> action);
    void ReturnToHub(const char* logLine);
    // socketDisconnect, limited to the connection of that generation (0: whichever is current).
    void DisconnectGeneration(uint64_t generation);
    void EnsurePumpHook();

    std::unique_ptr<Impl> impl;
    std::string serverAddress;
    std::atomic<int> heartBeatPeriodMs{HEARTBEAT_PERIOD_MS};
    std::function<double()> realTimeClock;

    mutable std::mutex fuctionsMutex;
    std::deque<std::function<void()>> Fuctions;
};

} // namespace hero

#pragma once
// The battle client's connection and worker state, shared by TcpManager.cpp (sockets, timer,
// worker) and ConnectionSink.cpp (packets to actions). Private to src/battle.
#include <asio.hpp>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "battle/TcpManager.h"
#include "platform/bytes/ByteStream.h"
#include "platform/log/Log.h"

namespace hero {

using tcp = asio::ip::tcp;
using State = TcpManager::ConnectionState;

class BattleStreamDecoder;

// Server texts go to the log on one line.
inline std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return text;
}

class ConnectionSink;

// One socket with everything that belongs to it alone. The socket, the send queue and the
// decoder are touched on the worker thread only; `state` changes under the manager's socket lock.
struct Connection {
    Connection(asio::io_context& io, uint64_t generation, tcp::endpoint ipEndPoint, int64_t memberUID,
               std::shared_ptr<const Bytes> heartbeat)
        : sock(io), generation(generation), ipEndPoint(ipEndPoint), memberUID(memberUID),
          heartBeatSendBuffer(std::move(heartbeat)),
          recieveBuffer(TcpManager::RECEIVE_BUFFER_SIZE), connectGuard(io), closeGuard(io) {}

    tcp::socket sock;
    const uint64_t generation;
    const tcp::endpoint ipEndPoint;
    const int64_t memberUID;
    const std::shared_ptr<const Bytes> heartBeatSendBuffer;
    std::vector<uint8_t> recieveBuffer;
    std::unique_ptr<ConnectionSink> sink;
    std::unique_ptr<BattleStreamDecoder> decoder;
    std::deque<std::shared_ptr<const Bytes>> sendQueue;
    bool writing = false;
    bool closing = false;
    bool closed = false;
    std::atomic<State> state{State::SetUp};
    asio::steady_timer connectGuard;
    asio::steady_timer closeGuard;
};

struct TcpManager::Impl {
    explicit Impl(TcpManager& owner) : owner(owner), heartBeatTimer(io) {}

    TcpManager& owner;
    asio::io_context io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread worker;

    // The one guarded reference to the current socket.
    mutable std::mutex socketMutex;
    std::shared_ptr<Connection> socket;
    uint64_t generation = 0;
    Bytes heartBeatSendBuffer; // guarded by socketMutex
    std::function<void(const uint8_t*, size_t)> observer;

    asio::ip::address_v4 ipAddress = asio::ip::make_address_v4(DEFAULT_SERVER_IP);
    uint16_t port = SERVER_PORT;

    // Worker thread only.
    asio::steady_timer heartBeatTimer;
    bool timerEnabled = false;
    uint64_t timerGeneration = 0;

    void Diag(const std::string& line) const {
        if (owner.isLog.load())
            Log::Info(line);
    }
    std::shared_ptr<Connection> Current() const {
        std::lock_guard lock(socketMutex);
        return socket;
    }
    bool IsCurrent(const std::shared_ptr<Connection>& c) const {
        std::lock_guard lock(socketMutex);
        return socket && socket->generation == c->generation;
    }
    // A heartbeat read by a connection that was replaced meanwhile must not count for the next.
    void StoreHeartbeatTime(const Connection& c, double t) {
        std::lock_guard lock(socketMutex);
        if (socket && socket->generation == c.generation)
            owner.timeSinceLastHeartbeat.store(t);
    }
    // Drops the reference if it is still this connection; true when it was.
    bool Release(const std::shared_ptr<Connection>& c) {
        std::lock_guard lock(socketMutex);
        if (socket && socket->generation == c->generation) {
            socket.reset();
            return true;
        }
        return false;
    }

    void EnsureWorker();
    void StopWorker();
    void RunWorker();

    void BeginConnect(const std::shared_ptr<Connection>& c);
    void OnConnected(const std::shared_ptr<Connection>& c, const asio::error_code& ec);
    void StartRead(const std::shared_ptr<Connection>& c);
    void OnReceived(const std::shared_ptr<Connection>& c, const asio::error_code& ec, size_t n);
    void StartSend(const std::shared_ptr<Connection>& c, std::shared_ptr<const Bytes> data);
    void WriteNext(const std::shared_ptr<Connection>& c);
    void OnSended(const std::shared_ptr<Connection>& c, const asio::error_code& ec);
    void MarkDown(const std::shared_ptr<Connection>& c, const char* why);
    void CloseSocket(const std::shared_ptr<Connection>& c);
    void GracefulClose(const std::shared_ptr<Connection>& c);
    void DoClose(const std::shared_ptr<Connection>& c);
    void OnDisconnected(const std::shared_ptr<Connection>& c);

    void StartTimer();
    void StopTimerNow();
    void StopTimer();
    void OnTick(uint64_t g, const asio::error_code& ec);
    void heartBeat();

    // Runs fn on the worker (at once when already there); swallows what it throws.
    template <class F>
    void OnWorker(F&& fn) {
        asio::dispatch(io, [this, fn = std::forward<F>(fn)]() mutable { Guard(fn); });
    }
    template <class F>
    void Guard(F& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(std::string(">>SOCKET WORKER FAILED : ") + e.what());
        } catch (...) {
            Log::Error(">>SOCKET WORKER FAILED");
        }
    }
};

} // namespace hero

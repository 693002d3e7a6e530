/*
 * Connects to the battle server over asio, exchanges packets with it and takes the player back to
 * the hub when the link ends. Public calls swap or mark the current Connection under socketMutex
 * and hand the socket work to the worker, where one completion starts the next step: connect, read
 * loop, send queue, heartbeat. A completion can arrive after its connection was dropped or
 * replaced, so the handlers compare generations before acting. A failure on an open connection
 * goes through MarkDown to the next heartbeat tick, a requested close through DoClose, and both
 * end in a queued ReturnToHub, which takes effect only when Pump runs.
 */
#include "battle/TcpManager.h"

#include <asio.hpp>

#include <chrono>
#include <optional>
#include <thread>

#include "battle/BattleHubCalls.h"
#include "battle/BattleRoomInfo.h"
#include "battle/BattleSceneCalls.h"
#include "battle/BattleStreamDecoder.h"
#include "battle/ConnectionSink.h"
#include "battle/TcpManagerImpl.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"
#include "platform/process/ProcessState.h"
#include "platform/settings/AppSettings.h"
#include "protocol/NetworkManager.h"

namespace hero {

namespace {

// A connect that has not completed by then is given up (an unreachable address would otherwise
// hold the player for minutes of SYN retries).
constexpr int CONNECT_TIMEOUT_MS = 10000;
// A graceful close waits this long at most for queued packets to leave.
constexpr int CLOSE_GUARD_MS = 1000;

// Callers that must not create the manager look here and find an empty pointer until Instance has
// run, and again after ResetInstance.
std::unique_ptr<TcpManager>& Slot() {
    static std::unique_ptr<TcpManager> instance;
    return instance;
}

// Carries the manager in the scene tree and drives its pump before every frame.
class TcpManagerCarrier : public Behaviour {
protected:
    void Awake() override {
        // The hook looks the manager up at every frame instead of capturing it, because
        // ResetInstance can drop the instance while the hook is still registered.
        hook = Engine::Get().AddPreFrameHook([] {
            if (auto& m = Slot())
                m->Pump();
        });
    }
    void OnDestroy() override { Engine::Get().RemovePreFrameHook(hook); }

private:
    Engine::HookId hook = 0;
};

} // namespace

// ---- the worker ----

void TcpManager::Impl::EnsureWorker() {
    // A thread stays joinable until StopWorker joins it, so repeated connects share one worker.
    if (worker.joinable())
        return;
    // After StopWorker the io_context stays stopped and run() would return at once without this
    // restart. The work guard then keeps run() from returning while no operation is pending.
    io.restart();
    work.emplace(asio::make_work_guard(io));
    worker = std::thread([this] { RunWorker(); });
}

// A handler's exception leaves io.run(), and asio allows run() to be called again after that
// without a restart. The loop therefore keeps the worker alive, and a normal return means that the
// context was stopped. Most handlers are wrapped in Guard already; this also covers those that are
// not, such as the two guard timers.
void TcpManager::Impl::RunWorker() {
    for (;;) {
        try {
            io.run();
            return;
        } catch (const std::exception& e) {
            Log::Error(std::string(">>SOCKET WORKER FAILED : ") + e.what());
        } catch (...) {
            Log::Error(">>SOCKET WORKER FAILED");
        }
    }
}

// Must run on a thread other than the worker, which cannot join itself. Handlers still queued are
// not run, since stop() lets only the current one finish. A second call does nothing more, because
// the thread is no longer joinable.
void TcpManager::Impl::StopWorker() {
    work.reset();
    io.stop();
    if (worker.joinable())
        worker.join();
}

// ---- connect ----

void TcpManager::Impl::BeginConnect(const std::shared_ptr<Connection>& c) {
    // The caller has already set the state to Connecting, which the timeout handler below relies
    // on. The handlers hold c by shared_ptr, so the socket and its buffers live until the last
    // pending operation has completed.
    OnWorker([this, c] {
        if (!IsCurrent(c))
            return;
        c->connectGuard.expires_after(std::chrono::milliseconds(CONNECT_TIMEOUT_MS));
        c->connectGuard.async_wait([c](const asio::error_code& ec) {
            if (!ec && c->state.load() == State::Connecting) {
                asio::error_code ignored;
                c->sock.close(ignored); // the connect completes as aborted
            }
        });
        c->sock.async_connect(c->ipEndPoint, [this, c](const asio::error_code& ec) {
            auto fn = [&] { OnConnected(c, ec); };
            Guard(fn);
        });
    });
}

void TcpManager::Impl::OnConnected(const std::shared_ptr<Connection>& c, const asio::error_code& ec) {
    // Cancelled before anything else, so the timeout ends on the stale and failed paths too.
    c->connectGuard.cancel();
    if (!IsCurrent(c))
        return; // disconnected or replaced while connecting
    if (ec) {
        Log::Debug(">>IS SOCKET CONNECTED : False");
        Diag(">>SOCKET CONNECT FAILED : " + ec.message());
        // False means that another thread dropped the connection meanwhile; the path that dropped
        // it also closes it, and the player gets no failure message for a connect already
        // abandoned.
        if (!Release(c))
            return;
        asio::error_code ignored;
        c->sock.close(ignored);
        owner.Enqueue([] {
            auto& hub = BattleHubCalls::Get();
            if (hub.showMessage)
                hub.showMessage(MESSAGE_CONNECT_FAILED);
            else
                Log::Warn(MESSAGE_CONNECT_FAILED);
        });
        return;
    }
    {
        // The disconnect path reads the state under this same lock, so it sees either Connecting
        // and drops the connection, or Connected and closes it gracefully. The generations are
        // compared by hand because IsCurrent would lock the non-recursive mutex a second time.
        std::lock_guard lock(socketMutex);
        if (!socket || socket->generation != c->generation)
            return;
        c->state.store(State::Connected);
    }
    asio::error_code ignored;
    // Turns off Nagle's algorithm, so small packets leave without waiting for earlier ones to be
    // acknowledged. A failure here costs only latency, hence the ignored error.
    c->sock.set_option(tcp::no_delay(true), ignored);
    Diag(">>SOCKET CONNECTED");
    Log::Debug(">>IS SOCKET CONNECTED : True");
    // The timer starts only now, so the first heartbeat goes out one full period after the
    // connect.
    StartRead(c);
    StartTimer();
}

// ---- receive ----

void TcpManager::Impl::StartRead(const std::shared_ptr<Connection>& c) {
    // One read is pending at a time. They all fill the same recieveBuffer, so the next may start
    // only after Feed has gone through the bytes of this one.
    c->sock.async_read_some(asio::buffer(c->recieveBuffer), [this, c](const asio::error_code& ec, size_t n) {
        auto fn = [&] { OnReceived(c, ec, n); };
        Guard(fn);
    });
}

void TcpManager::Impl::OnReceived(const std::shared_ptr<Connection>& c, const asio::error_code& ec, size_t n) {
    if (!IsCurrent(c))
        return;
    if (ec || n == 0) {
        MarkDown(c, ec ? "read failed" : "closed by the server");
        return;
    }
    Diag(">>SOCKET RECEIVED(" + std::to_string(n) + "Bytes)...");
    // False from Feed ends the connection; reading does not go on past bytes that could not be
    // framed.
    if (!c->decoder->Feed(c->recieveBuffer.data(), n)) {
        MarkDown(c, "unframable stream");
        return;
    }
    // The connection may have been closed or replaced while Feed ran. In the Disconnecting state
    // no new read starts, and the graceful close finishes without one.
    if (IsCurrent(c) && c->state.load() == State::Connected)
        StartRead(c);
}

// ---- send ----

void TcpManager::Impl::StartSend(const std::shared_ptr<Connection>& c, std::shared_ptr<const Bytes> data) {
    // A packet that arrives here too early or too late is dropped, not kept for a later
    // connection.
    if (!IsCurrent(c) || c->state.load() != State::Connected || c->closing) {
        Diag(">>SOCKET SEND SKIPPED (not connected)");
        return;
    }
    Diag(">>SOCKET SENDING(" + std::to_string(data->size()) + "Bytes)...");
    c->sendQueue.push_back(std::move(data));
    // Only one async_write may run on a socket at a time, or the bytes of two packets could mix.
    // With A being written, B and C wait in the queue; OnSended removes A and starts B.
    if (!c->writing)
        WriteNext(c);
}

void TcpManager::Impl::WriteNext(const std::shared_ptr<Connection>& c) {
    c->writing = true;
    // The handler keeps its own reference to the bytes, so they outlive the write whatever happens
    // to the queue. The packet stays at the front until OnSended pops it.
    std::shared_ptr<const Bytes> data = c->sendQueue.front();
    // async_write carries on over partial writes until the whole packet has left.
    asio::async_write(c->sock, asio::buffer(*data), [this, c, data](const asio::error_code& ec, size_t) {
        auto fn = [&] { OnSended(c, ec); };
        Guard(fn);
    });
}

void TcpManager::Impl::OnSended(const std::shared_ptr<Connection>& c, const asio::error_code& ec) {
    c->writing = false;
    if (!IsCurrent(c))
        return;
    if (ec) {
        // The rest of the queue is useless after a failed write. A close already under way still
        // has to finish through DoClose, because MarkDown ignores the Disconnecting state.
        c->sendQueue.clear();
        if (c->closing)
            DoClose(c);
        else
            MarkDown(c, "send failed");
        return;
    }
    Diag(">>SOCKET SENDED");
    c->sendQueue.pop_front();
    // Packets queued before a graceful close are all sent first; the close follows once the queue
    // is empty.
    if (!c->sendQueue.empty())
        WriteNext(c);
    else if (c->closing)
        DoClose(c);
}

// ---- going down ----

void TcpManager::Impl::MarkDown(const std::shared_ptr<Connection>& c, const char* why) {
    {
        // Only Connecting and Connected may turn into Down. A read error during a graceful close
        // leaves Disconnecting as it is, so the player is not sent home twice.
        std::lock_guard lock(socketMutex);
        if (!socket || socket->generation != c->generation)
            return;
        State s = c->state.load();
        if (s != State::Connected && s != State::Connecting)
            return;
        // The manager keeps its reference and the timer keeps running on purpose: the next
        // heartBeat finds Down, releases the connection and queues the return to the hub.
        c->state.store(State::Down);
    }
    Diag(std::string(">>SOCKET DOWN : ") + why);
    CloseSocket(c);
}

// Touches neither the state nor the manager's reference and queues nothing, so callers do that
// themselves. Closing aborts the pending operations, whose handlers still run with an error.
// Repeating the call is harmless, and the closed flag turns a later DoClose into a no-op.
void TcpManager::Impl::CloseSocket(const std::shared_ptr<Connection>& c) {
    asio::error_code ignored;
    c->connectGuard.cancel();
    c->closeGuard.cancel();
    c->sock.close(ignored);
    c->closed = true;
}

// From here on StartSend refuses new packets. When no write is running the queue is empty too, so
// closing at once loses nothing. Otherwise OnSended closes after the last packet, or the guard
// does after 1000 ms, whichever comes first.
void TcpManager::Impl::GracefulClose(const std::shared_ptr<Connection>& c) {
    c->closing = true;
    if (!c->writing) {
        DoClose(c);
        return;
    }
    c->closeGuard.expires_after(std::chrono::milliseconds(CLOSE_GUARD_MS));
    c->closeGuard.async_wait([this, c](const asio::error_code& ec) {
        if (!ec)
            DoClose(c);
    });
}

void TcpManager::Impl::DoClose(const std::shared_ptr<Connection>& c) {
    // The last write and the guard timer can both be due at once. Whichever handler runs second
    // stops here, or the return to the hub would be queued twice.
    if (c->closed)
        return;
    asio::error_code ignored;
    c->sock.shutdown(tcp::socket::shutdown_both, ignored);
    CloseSocket(c);
    OnDisconnected(c);
}

void TcpManager::Impl::OnDisconnected(const std::shared_ptr<Connection>& c) {
    Diag(">>SOCKET DISCONNECTED");
    Release(c);
    owner.ReturnToHub("on my disconnect...");
}

// ---- heartbeat ----

void TcpManager::Impl::StartTimer() {
    timerEnabled = true;
    // Cancelling cannot recall a tick whose handler is already queued. Such a tick carries the old
    // number, say 4 while the timer is at 5, and OnTick drops it.
    uint64_t g = ++timerGeneration;
    heartBeatTimer.expires_after(std::chrono::milliseconds(owner.heartBeatPeriodMs.load()));
    heartBeatTimer.async_wait([this, g](const asio::error_code& ec) { OnTick(g, ec); });
}

void TcpManager::Impl::StopTimerNow() {
    timerEnabled = false;
    ++timerGeneration;
    heartBeatTimer.cancel();
}

void TcpManager::Impl::StopTimer() {
    // timerEnabled and timerGeneration have no lock, so other threads have to go through the
    // worker to change them.
    OnWorker([this] { StopTimerNow(); });
}

void TcpManager::Impl::OnTick(uint64_t g, const asio::error_code& ec) {
    if (ec || !timerEnabled || g != timerGeneration)
        return;
    // heartBeat may stop the timer, by a disconnect for instance, so both conditions are checked
    // again before the next wait. With a period of 1000 ms, a tick due at 5.000 s but handled at
    // 5.030 s is followed by one at 6.000 s.
    auto fn = [this] { heartBeat(); };
    Guard(fn);
    if (!timerEnabled || g != timerGeneration)
        return;
    // Auto-repeat from the last expiry, so the period does not drift.
    heartBeatTimer.expires_at(heartBeatTimer.expiry() + std::chrono::milliseconds(owner.heartBeatPeriodMs.load()));
    heartBeatTimer.async_wait([this, g](const asio::error_code& e) { OnTick(g, e); });
}

void TcpManager::Impl::heartBeat() {
    std::shared_ptr<Connection> c = Current();
    if (!c) {
        StopTimerNow();
        return;
    }
    State s = c->state.load();
    if (s == State::Connected) {
        double last = owner.timeSinceLastHeartbeat.load();
        // This is the time the main thread stored last; the worker does not call the clock
        // function itself.
        double now = owner.NowRealTime.load();
        // Silence is not judged before the first heartbeat from the server. With the last one at
        // 40.0, a tick at 59.9 still sends, while one at 60.0 disconnects because 20.0 is not
        // below the limit.
        if (last == -1.0 || now - last < SILENCE_LIMIT_SECONDS) {
            StartSend(c, c->heartBeatSendBuffer);
        } else {
            Diag(">>SOCKET SILENT FOR " + std::to_string(now - last) + " s");
            owner.socketDisconnect();
        }
    } else if (s == State::Down) {
        StopTimerNow();
        // If another thread has released the connection first, that path looks after the player,
        // and nothing is queued here.
        if (!Release(c))
            return;
        CloseSocket(c);
        owner.ReturnToHub("disconnected on heartbeat...");
    }
    // Connecting and Disconnecting end by their own completions; SetUp waits for socketConnect.
}

// ---- TcpManager ----

TcpManager& TcpManager::Instance() {
    auto& slot = Slot();
    if (!slot)
        slot = std::make_unique<TcpManager>();
    // Checked at every call, so the carrier is made again if its node has gone.
    slot->EnsurePumpHook();
    return *slot;
}

bool TcpManager::IsConnectionOpen() {
    auto& slot = Slot();
    if (!slot)
        return false;
    ConnectionState state = slot->GetState();
    // SetUp, Down and Disconnecting count as not open.
    return state == ConnectionState::Connecting || state == ConnectionState::Connected;
}

double TcpManager::RealClockSeconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void TcpManager::ResetInstance() {
    auto& slot = Slot();
    if (!slot)
        return;
    // Quitting first joins the worker, so nothing runs in the manager when it is freed. The pump
    // hook copes with an empty slot, whenever the carrier's OnDestroy comes.
    slot->OnApplicationQuit();
    if (Node* n = Engine::Get().FindObject(OBJECT_NAME, true))
        Node::Destroy(n);
    slot.reset();
}

TcpManager::TcpManager() : impl(std::make_unique<Impl>(*this)) {
    AppSettings& settings = AppSettings::Instance();
    std::string addr = settings.Get(SETTING_BATTLE_ADDR, "");
    // Without an address of its own the battle server is looked for beside the game server, so
    // a friend needs to be given one address only.
    int port = SERVER_PORT;
    if (std::string p = settings.Get(SETTING_BATTLE_PORT, ""); !p.empty())
        port = std::atoi(p.c_str());
    // The choice runs from battle-addr to the host of the test URL, then of the normal game URL,
    // and last to the default address.
    if (addr.empty()) {
        std::string url = settings.Get(AppSettings::GAME_TEST_URL, "");
        if (url.empty())
            url = settings.Get(AppSettings::GAME_URL, "");
        if (!url.empty()) {
            addr = AddressBesideGameServer(url, port);
            if (addr.empty())
                Log::Warn("the battle server beside " + OneLine(url) + " cannot be found; set battle-addr");
        }
    }
    if (addr.empty() || !SetServerAddress(addr))
        SetServerAddress(std::string(DEFAULT_SERVER_IP) + ":" + std::to_string(port));
    realTimeClock = [] { return RealClockSeconds(); };
}

TcpManager::~TcpManager() {
    // The worker must be joined before the socket is closed from this thread, as sockets otherwise
    // belong to the worker. After OnApplicationQuit there is nothing left to do here.
    impl->StopWorker();
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(impl->socketMutex);
        c = std::move(impl->socket);
    }
    if (c) {
        asio::error_code ignored;
        c->sock.close(ignored);
    }
}

void TcpManager::EnsurePumpHook() {
    Engine& e = Engine::Get();
    // The node's name marks the hook as installed, which keeps a second carrier from pumping twice
    // per frame. DontDestroyOnLoad lets it survive the scene change that ReturnToHub makes.
    if (e.FindObject(OBJECT_NAME, true))
        return;
    Node* n = Node::Create(OBJECT_NAME);
    Node::DontDestroyOnLoad(n);
    n->AddComponent<TcpManagerCarrier>();
}

bool TcpManager::SetServerAddress(const std::string& hostPort) {
    std::string host = hostPort;
    int port = SERVER_PORT;
    if (size_t colon = hostPort.rfind(':'); colon != std::string::npos) {
        host = hostPort.substr(0, colon);
        std::string p = hostPort.substr(colon + 1);
        // At most five digits pass, so stoi cannot overflow; 99999 gets through here and fails the
        // range check below.
        if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos)
            return false;
        port = std::stoi(p);
        if (port < 1 || port > 65535)
            return false;
    }
    if (host == "localhost")
        host = "127.0.0.1";
    asio::error_code ec;
    asio::ip::address_v4 address = asio::ip::make_address_v4(host, ec);
    if (ec) {
        Log::Warn("battle-addr is not an IPv4 address: " + OneLine(hostPort));
        return false;
    }
    // Stored only after every check has passed, so a refused address leaves the previous one in
    // force. An existing connection keeps the endpoint it was made with; the next socketSetup
    // takes this one.
    std::lock_guard lock(impl->socketMutex);
    impl->ipAddress = address;
    impl->port = static_cast<uint16_t>(port);
    serverAddress = address.to_string() + ":" + std::to_string(port);
    return true;
}

std::string TcpManager::AddressBesideGameServer(const std::string& gameUrl, int port) {
    if (port < 1 || port > 65535)
        return "";
    std::string rest = gameUrl;
    if (size_t scheme = rest.find("://"); scheme != std::string::npos)
        rest = rest.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (size_t at = rest.rfind('@'); at != std::string::npos)
        rest = rest.substr(at + 1);
    if (rest.empty() || rest[0] == '[')
        return ""; // an IPv6 literal: the battle client speaks IPv4
    std::string host = rest.substr(0, rest.rfind(':'));
    if (host.empty())
        return "";
    if (host == "localhost")
        host = "127.0.0.1";
    asio::error_code ec;
    asio::ip::make_address_v4(host, ec);
    if (ec) {
        // Only a host that is not an IPv4 literal is looked up. The lookup is synchronous on a
        // context of its own, so it needs no worker; the first address found is used.
        asio::io_context io;
        asio::ip::tcp::resolver resolver(io);
        auto found = resolver.resolve(asio::ip::tcp::v4(), host, "", ec);
        if (ec || found.empty())
            return "";
        host = found.begin()->endpoint().address().to_string();
    }
    return host + ":" + std::to_string(port);
}

void TcpManager::SetRealTimeClock(std::function<double()> clock) {
    // An empty function brings back the default clock, because Pump calls realTimeClock without
    // checking it.
    realTimeClock = clock ? std::move(clock) : std::function<double()>([] { return RealClockSeconds(); });
}

void TcpManager::SetPacketObserver(BattlePacketSink* observer) {
    std::lock_guard lock(impl->socketMutex);
    if (!observer) {
        impl->observer = nullptr;
        return;
    }
    // Only the pointer is kept, so the observer has to stay alive for as long as packets may reach
    // it.
    impl->observer = [observer](const uint8_t* packet, size_t size) {
        BattleStreamDecoder::DecodePacket(packet, size, *observer);
    };
}

TcpManager::ConnectionState TcpManager::GetState() const {
    std::lock_guard lock(impl->socketMutex);
    return impl->socket ? impl->socket->state.load() : ConnectionState::None;
}

size_t TcpManager::PendingActions() const {
    std::lock_guard lock(fuctionsMutex);
    return Fuctions.size();
}

void TcpManager::InitHeartBeatSendBuffer() {
    Bytes packet = MakeHeartbeat(NetworkManager::Instance().UserData.memberUID);
    // Changes what the next socketSetup copies; an existing connection keeps its own heartbeat
    // packet.
    std::lock_guard lock(impl->socketMutex);
    impl->heartBeatSendBuffer = std::move(packet);
}

void TcpManager::socketSetup() {
    impl->Diag(">>SOCKET SETUP");
    int64_t uid = NetworkManager::Instance().UserData.memberUID;
    std::shared_ptr<Connection> old;
    std::shared_ptr<Connection> c;
    {
        // The swap, the new generation and the reset to -1 happen under one lock.
        // StoreHeartbeatTime takes the same lock, so a late heartbeat of the old connection cannot
        // count for the new one.
        std::lock_guard lock(impl->socketMutex);
        old = std::move(impl->socket);
        c = std::make_shared<Connection>(impl->io, ++impl->generation, tcp::endpoint(impl->ipAddress, impl->port), uid,
                                         std::make_shared<const Bytes>(impl->heartBeatSendBuffer));
        // The sink gets a weak reference, since a shared one would make the connection own itself
        // and never be freed.
        c->sink = std::make_unique<ConnectionSink>(*this, *impl, std::weak_ptr<Connection>(c));
        c->decoder = std::make_unique<BattleStreamDecoder>(*c->sink);
        impl->socket = c;
        timeSinceLastHeartbeat.store(-1.0);
    }
    if (old)
        impl->OnWorker([this, old] { impl->CloseSocket(old); });
}

void TcpManager::socketConnect() {
    {
        std::lock_guard lock(impl->socketMutex);
        if (impl->socket) {
            State s = impl->socket->state.load();
            if (s == State::Connecting || s == State::Connected || s == State::Disconnecting) {
                impl->Diag(">>SOCKET CONNECT IGNORED (already connecting or connected)");
                return;
            }
        }
    }
    // The worker has to exist before work is handed to it. Stopping the old timer is posted ahead
    // of BeginConnect, so it cannot stop the timer that the new connection starts.
    impl->EnsureWorker();
    // A socket left down by a failed read is replaced; its timer must not judge the new one.
    impl->StopTimer();
    // The login answer and the heartbeat carry the id the player has now (main thread).
    InitHeartBeatSendBuffer();
    socketSetup();
    // Refreshed here so that the silence check does not start from the time of an older frame.
    NowRealTime.store(realTimeClock());
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(impl->socketMutex);
        // Read again under the lock, because a disconnect from another thread may have removed the
        // new socket already; then no connect begins.
        c = impl->socket;
        if (c)
            c->state.store(State::Connecting);
    }
    impl->Diag(">>SOCKET CONNECTING...");
    if (c)
        impl->BeginConnect(c);
}

void TcpManager::socketSend(const Bytes& data) {
    std::shared_ptr<Connection> c = impl->Current();
    if (!c) {
        impl->Diag(">>SOCKET SEND SKIPPED (no socket)");
        return;
    }
    // The copy lets the caller reuse its buffer at once. The packet is tied to the connection
    // current now, and StartSend drops it if that one has been replaced by then.
    auto packet = std::make_shared<const Bytes>(data);
    impl->OnWorker([this, c, packet] { impl->StartSend(c, packet); });
}

void TcpManager::socketDisconnect() { DisconnectGeneration(0); }

void TcpManager::DisconnectGeneration(uint64_t generation) {
    std::shared_ptr<Connection> c;
    bool graceful = false;
    {
        std::lock_guard lock(impl->socketMutex);
        c = impl->socket;
        // Generations count from 1, so 0 is free to mean the current one. A request for generation
        // 3 does nothing once generation 4 is in place.
        if (!c || (generation != 0 && c->generation != generation))
            return;
        State s = c->state.load();
        if (s == State::Disconnecting)
            return;
        if (s == State::Connected) {
            // The reference stays until OnDisconnected releases it, and the return to the hub is
            // queued there, after the last packets have left.
            c->state.store(State::Disconnecting);
            graceful = true;
        } else {
            // Connecting or already down: nothing to say goodbye on, but the player still goes home.
            impl->socket.reset();
        }
    }
    if (graceful) {
        impl->Diag(">>SOCKET DISCONNECTION...");
        impl->OnWorker([this, c] { impl->GracefulClose(c); });
    } else {
        impl->OnWorker([this, c] { impl->CloseSocket(c); });
        ReturnToHub("on my disconnect...");
    }
    impl->StopTimer();
}

void TcpManager::GameSendAttack(int64_t _point) {
    std::shared_ptr<Connection> c = impl->Current();
    // The id is the one the connection was set up with, even if UserData has changed since.
    // Without a connection the packet is still built, but socketSend drops it.
    Bytes packet = MakeAttack(c ? c->memberUID : NetworkManager::Instance().UserData.memberUID, _point);
    impl->Diag("SOCKET SEND PROTOCOL : " + std::to_string(PACKET_C2S_PROTOCOL_USER_ATTACK) + " / " +
               std::to_string(packet.size()));
    socketSend(packet);
}

void TcpManager::GameSendAttackReady(int _count) {
    std::shared_ptr<Connection> c = impl->Current();
    Bytes packet = MakeAttackReady(c ? c->memberUID : NetworkManager::Instance().UserData.memberUID, _count);
    impl->Diag("SOCKET SEND PROTOCOL : " + std::to_string(PACKET_C2S_PROTOCOL_USER_ATTACK_READY) + " / " +
               std::to_string(packet.size()));
    socketSend(packet);
}

void TcpManager::GameSendSuperPower(int64_t _time) {
    std::shared_ptr<Connection> c = impl->Current();
    Bytes packet = MakeSuperPower(c ? c->memberUID : NetworkManager::Instance().UserData.memberUID, _time);
    impl->Diag("SOCKET SEND PROTOCOL : " + std::to_string(PACKET_C2S_PROTOCOL_USER_SUPERPOWER) + " / " +
               std::to_string(packet.size()));
    socketSend(packet);
}

void TcpManager::OnApplicationQuit() {
    impl->Diag(">>On Apllication Quit");
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(impl->socketMutex);
        c = std::move(impl->socket);
    }
    // With the worker joined nothing else touches the socket or the timer.
    impl->StopWorker();
    if (c) {
        asio::error_code ignored;
        if (c->state.load() == State::Connected)
            c->sock.shutdown(tcp::socket::shutdown_both, ignored);
        c->sock.close(ignored);
    }
    impl->timerEnabled = false;
    // A tick left in the queue would run after a later EnsureWorker; the new number makes OnTick
    // ignore it.
    ++impl->timerGeneration;
    impl->heartBeatTimer.cancel();
}

void TcpManager::Enqueue(std::function<void()> action) {
    std::lock_guard lock(fuctionsMutex);
    Fuctions.push_back(std::move(action));
}

void TcpManager::ReturnToHub(const char* logLine) {
    // The text is copied because the action runs later, on the main thread in Pump.
    std::string line = logLine;
    Enqueue([this, line] {
        impl->Diag(line);
        auto& hub = BattleHubCalls::Get();
        if (hub.clearEffects)
            hub.clearEffects();
        SceneManager::LoadScene("MainScene");
    });
}

void TcpManager::Pump() {
    NowRealTime.store(realTimeClock());
    std::deque<std::function<void()>> batch;
    {
        // The batch is taken out under the lock but run without it, since an action may call
        // Enqueue itself and would deadlock on this mutex. Of 300 waiting actions, 256 run now and
        // 44 stay at the front for the next frame.
        std::lock_guard lock(fuctionsMutex);
        if (Fuctions.size() <= MAX_ACTIONS_PER_PUMP) {
            batch.swap(Fuctions);
        } else {
            auto end = Fuctions.begin() + static_cast<std::ptrdiff_t>(MAX_ACTIONS_PER_PUMP);
            batch.assign(std::make_move_iterator(Fuctions.begin()), std::make_move_iterator(end));
            Fuctions.erase(Fuctions.begin(), end);
        }
    }
    for (auto& action : batch) {
        // The batch has already left the queue, so an exception escaping here would lose the
        // actions behind the one that failed.
        try {
            action();
        } catch (const std::exception& e) {
            Log::Error(std::string(">>BATTLE ACTION FAILED : ") + e.what());
        } catch (...) {
            Log::Error(">>BATTLE ACTION FAILED");
        }
    }
}

namespace {
// A reset of the battle phase covers the hub calls and the scene pointer along with the
// connection.
const ResetHook resetHook{ResetPhase::Battle, &TcpManager::ResetInstance};
const ResetHook hubCallsResetHook{ResetPhase::Battle, &BattleHubCalls::Reset};
const ResetHook sceneCallsResetHook{ResetPhase::Battle, [] { BattleSceneCalls::SetScene(nullptr); }};
} // namespace

} // namespace hero

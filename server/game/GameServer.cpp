#include "server/game/GameServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include <httplib.h>

#include "platform/crypto/Cipher.h"
#include "platform/log/Log.h"
#include "platform/settings/ProgramPaths.h"
#include "server/battle/BattleServer.h"
#include "server/game/GameService.h"
#include "server/game/RequestGuard.h"
#include "server/game/StoreBattleAccounts.h"
#include "server/game/RulesData.h"

namespace heroserver {

namespace {

constexpr const char* DEFAULT_CRYPTO_KEY = "Basket-Printer:9";
constexpr const char* DEFAULT_STORE_KEY = "hero-stand-in-store-key";
constexpr int DEFAULT_HOLD_MS = 60000;
constexpr int HANDLER_THREADS = 16;

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// HERO_SERVER_TABLES, else server/data beside the program (a build folder links it there) or
// above it (a build inside the source tree), else the source tree it was built from.
std::string DefaultTablesDir() {
    std::string env = EnvOr("HERO_SERVER_TABLES", "");
    if (!env.empty()) return env;
    std::vector<std::string> fallbacks;
#ifdef HERO_SOURCE_DIR
    fallbacks.push_back(std::string(HERO_SOURCE_DIR) + "/server/data");
#endif
    if (auto dir = hero::ProgramPaths::Find("server/data", "configDB.json", fallbacks)) return *dir;
    return "server/data";
}

} // namespace

struct GameServer::Impl {
    GameServerOptions options;
    std::string cryptoKey;
    GameService service;
    StoreBattleAccounts accounts{service};
    std::unique_ptr<BattleServer> battle;
    std::unique_ptr<httplib::Server> http;
    std::unique_ptr<RequestGuard> guard;
    std::thread thread;
    std::atomic<int> port{-1};
    std::atomic<bool> running{false};

    std::mutex faultMutex;
    std::condition_variable faultChanged;
    std::vector<FaultSwitch> faults;
    bool stopping = false;
    std::uint64_t faultGeneration = 0;

    // Takes the fault for a protocol, counting one use.
    std::optional<FaultSwitch> TakeFault(const std::string& protocol) {
        std::lock_guard<std::mutex> lock(faultMutex);
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (it->protocol != protocol && it->protocol != "*") continue;
            FaultSwitch hit = *it;
            if (it->count > 0 && --it->count == 0) faults.erase(it);
            return hit;
        }
        return std::nullopt;
    }

    // Sleeps up to `ms`, ending early when the server stops (or, with untilCleared, when the
    // fault table changes).
    void Hold(int ms, bool untilCleared) {
        std::unique_lock<std::mutex> lock(faultMutex);
        std::uint64_t generation = faultGeneration;
        faultChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            return stopping || (untilCleared && faultGeneration != generation);
        });
    }

    void Serve(const httplib::Request& req, httplib::Response& res, bool encrypted);
};

void GameServer::Impl::Serve(const httplib::Request& req, httplib::Response& res, bool encrypted) {
    const std::string& body = req.body;
    if (body.size() > options.maxBodyBytes) {
        res.status = 400;
        res.set_content("bad request: the body is too large", "text/plain");
        return;
    }
    std::string text;
    if (encrypted) {
        std::string why;
        std::optional<std::string> plain = hero::Cipher::DecryptFromBase64(cryptoKey, body, &why);
        if (!plain) {
            res.status = 400;
            res.set_content("bad request: " + (why.empty() ? std::string("the body does not decrypt") : why), "text/plain");
            return;
        }
        text = std::move(*plain);
    } else {
        text = body;
    }
    const std::string protocol = GameService::ProtocolName(text);
    if (protocol.empty()) {
        res.status = 400;
        res.set_content("bad request: the body is not a JSON object", "text/plain");
        return;
    }

    std::optional<FaultSwitch> fault = TakeFault(protocol);
    bool commit = true;
    if (fault) {
        hero::Log::Info("server: fault on " + protocol);
        switch (fault->kind) {
        case FaultKind::Delay: Hold(fault->delayMs, false); break;
        case FaultKind::NoAnswer: {
            Hold(fault->delayMs > 0 ? fault->delayMs : DEFAULT_HOLD_MS, true);
            // Headers go out but the chunked body never completes: the exchange ends unanswered.
            res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        case FaultKind::Garbage:
            res.status = 200;
            res.set_content("%%% not an answer \x01\x02 %%%", "text/plain");
            return;
        case FaultKind::Http500:
            res.status = 500;
            res.set_content("", "text/plain");
            return;
        case FaultKind::Truncated: commit = false; break;
        }
    }

    GameService::Answer answer = service.Handle(text, commit);
    if (answer.httpStatus != 200) {
        res.status = answer.httpStatus;
        res.set_content(answer.body, "text/plain");
        return;
    }
    std::string out = answer.body;
    if (encrypted) {
        std::optional<std::string> sealed = hero::Cipher::EncryptToBase64(cryptoKey, out);
        out = sealed ? *sealed : std::string();
    }
    if (fault && fault->kind == FaultKind::Truncated) out.resize(out.size() / 2);
    res.status = 200;
    res.set_content(out, "text/plain; charset=utf-8");
}

GameServer::GameServer() : impl_(std::make_unique<Impl>()) {}

GameServer::~GameServer() { Stop(); }

bool GameServer::Start(const GameServerOptions& options, std::string* error) {
    std::string scratch;
    if (!error) error = &scratch;
    if (impl_->running) {
        *error = "the game server is already running";
        return false;
    }
    Impl& d = *impl_;
    d.options = options;
    d.cryptoKey = options.cryptoKey.empty() ? EnvOr("HERO_CRYPTO_KEY", DEFAULT_CRYPTO_KEY) : options.cryptoKey;
    if (d.cryptoKey.size() != 16) {
        *error = "the cipher key must be 16 bytes";
        return false;
    }
    if (d.options.dataDir.empty()) {
        *error = "the game server needs a data folder";
        return false;
    }
    std::string tablesDir = options.tablesDir.empty() ? DefaultTablesDir() : options.tablesDir;
    RulesData rules;
    if (!rules.Load(tablesDir, error)) {
        *error = "cannot load the rules tables from " + tablesDir + ": " + *error;
        return false;
    }
    std::vector<FaultSwitch> faults = options.faults;
    if (faults.empty()) {
        std::string env = EnvOr("HERO_SERVER_FAULTS", "");
        if (!env.empty() && !ParseFaults(env, &faults, error)) {
            *error = "HERO_SERVER_FAULTS: " + *error;
            return false;
        }
    }
    GameService::Settings settings;
    settings.dataDir = options.dataDir;
    settings.storeKey = options.storeKey.empty() ? EnvOr("HERO_STORE_KEY", DEFAULT_STORE_KEY) : options.storeKey;
    settings.devRequests = options.devRequests;
    if (options.bossClearFloorMs >= 0) settings.bossClearFloorMs = options.bossClearFloorMs;
    settings.randomSeed = options.randomSeed;
    if (!d.service.Open(std::move(rules), settings, error)) return false;
    if (options.seedRanking && !d.service.SeedRankingPlayers(error)) {
        d.service.Close();
        return false;
    }
    for (const auto& [device, nickname] : options.devAccounts)
        if (!d.service.SeedDevAccount(device, nickname, error)) {
            d.service.Close();
            return false;
        }
    {
        std::lock_guard<std::mutex> lock(d.faultMutex);
        d.faults = std::move(faults);
        d.stopping = false;
    }

    d.http = std::make_unique<httplib::Server>();
    d.http->set_payload_max_length(options.maxBodyBytes);
    // The guard keeps a few connections open to the handlers and closes them itself (idle, or at
    // stop); each holds a handler thread, so there is one thread for every one of them.
    d.http->new_task_queue = [] { return new httplib::ThreadPool(HANDLER_THREADS); };
    d.http->set_tcp_nodelay(true);
    d.http->set_keep_alive_timeout(30);
    d.http->set_keep_alive_max_count(1u << 30);
    d.http->set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& res) {
            // An oversized body is a bad request like any other undecodable one.
            if (res.status == 413) res.status = 400;
            // Only a refused request is a bad request; a server error (the http500 fault) keeps
            // its empty body.
            if (res.body.empty() && res.status < 500) res.set_content("bad request", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }));
    Impl* self = impl_.get();
    d.http->Post("/protocol.api", [self](const httplib::Request& req, httplib::Response& res) { self->Serve(req, res, true); });
    d.http->Post("/protocolTest.api",
                 [self](const httplib::Request& req, httplib::Response& res) { self->Serve(req, res, false); });

    // The handlers listen on a loopback port of their own; the guard owns the public port and
    // hands them only whole requests.
    int backendPort = d.http->bind_to_any_port("127.0.0.1");
    if (backendPort <= 0) {
        *error = "cannot listen on a loopback port for the request handlers";
        d.http.reset();
        d.service.Close();
        return false;
    }
    RequestGuardOptions go;
    go.host = options.host;
    go.port = options.port;
    go.backendPort = backendPort;
    go.maxBodyBytes = options.maxBodyBytes;
    go.maxBackendConnections = HANDLER_THREADS;
    if (options.requestDeadlineMs > 0) go.requestDeadlineMs = options.requestDeadlineMs;
    if (options.maxConnectionsPerPeer > 0) go.maxPerPeer = options.maxConnectionsPerPeer;
    if (options.connectionIdleMs > 0) go.idleTimeoutMs = options.connectionIdleMs;
    if (options.maxRequestsPerConnection > 0) go.maxRequestsPerConnection = options.maxRequestsPerConnection;
    d.guard = std::make_unique<RequestGuard>();
    if (!d.guard->Start(go, error)) {
        d.guard.reset();
        d.http.reset();
        d.service.Close();
        return false;
    }
    int port = d.guard->Port();
    d.port = port;
    d.running = true;
    d.thread = std::thread([self] { self->http->listen_after_bind(); });
    // listen_after_bind sets the running flag from its thread; wait for it so Stop cannot race.
    while (!d.http->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    hero::Log::Info("server: game server on " + options.host + ":" + std::to_string(port));

    if (options.battlePort >= 0) {
        BattleServerOptions bo;
        bo.host = options.host;
        bo.accounts = &d.accounts;
        GameService* service = &d.service;
        bo.nowMs = [service] { return service->Now(); };
        std::vector<std::int64_t> monsters = d.service.Rules().BattleMonsters();
        if (!monsters.empty()) bo.monsters = monsters;
        bo.randomSeed = options.randomSeed;
        bo.payouts = d.service.Rules().battlePayouts;
        if (options.battleRoomWaitMs > 0) bo.fillWaitMs = options.battleRoomWaitMs;
        d.battle = std::make_unique<BattleServer>();
        std::string battleError;
        if (!d.battle->Start(options.battlePort, bo, &battleError)) {
            *error = "cannot start the battle server: " + battleError;
            d.battle.reset();
            Stop();
            return false;
        }
    }
    return true;
}

int GameServer::Port() const { return impl_->running ? impl_->port.load() : -1; }

int GameServer::BattlePort() const { return impl_->running && impl_->battle ? impl_->battle->Port() : -1; }

BattleAccounts* GameServer::Accounts() { return impl_->running ? &impl_->accounts : nullptr; }

bool GameServer::IsRunning() const { return impl_->running; }

void GameServer::Stop() {
    Impl& d = *impl_;
    if (!d.running) return;
    {
        std::lock_guard<std::mutex> lock(d.faultMutex);
        d.stopping = true;
    }
    d.faultChanged.notify_all();
    if (d.battle) d.battle->Stop();
    d.battle.reset();
    if (d.guard) d.guard->Stop();
    d.guard.reset();
    d.http->stop();
    if (d.thread.joinable()) d.thread.join();
    d.http.reset();
    d.service.Close();
    d.running = false;
    d.port = -1;
}

std::string GameServer::ProtocolUrl() const {
    return "http://" + impl_->options.host + ":" + std::to_string(Port()) + "/protocol.api";
}

std::string GameServer::ProtocolTestUrl() const {
    return "http://" + impl_->options.host + ":" + std::to_string(Port()) + "/protocolTest.api";
}

void GameServer::SetFault(const FaultSwitch& fault) {
    {
        std::lock_guard<std::mutex> lock(impl_->faultMutex);
        auto& faults = impl_->faults;
        std::erase_if(faults, [&](const FaultSwitch& f) { return f.protocol == fault.protocol; });
        faults.push_back(fault);
        ++impl_->faultGeneration;
    }
    impl_->faultChanged.notify_all();
}

void GameServer::ClearFault(const std::string& protocol) {
    {
        std::lock_guard<std::mutex> lock(impl_->faultMutex);
        std::erase_if(impl_->faults, [&](const FaultSwitch& f) { return f.protocol == protocol; });
        ++impl_->faultGeneration;
    }
    impl_->faultChanged.notify_all();
}

void GameServer::ClearFaults() {
    {
        std::lock_guard<std::mutex> lock(impl_->faultMutex);
        impl_->faults.clear();
        ++impl_->faultGeneration;
    }
    impl_->faultChanged.notify_all();
}

bool GameServer::ParseFaults(const std::string& text, std::vector<FaultSwitch>* out, std::string* error) {
    std::vector<FaultSwitch> parsed;
    std::stringstream all(text);
    std::string item;
    while (std::getline(all, item, ',')) {
        if (item.empty()) continue;
        std::vector<std::string> parts;
        std::stringstream one(item);
        std::string part;
        while (std::getline(one, part, ':')) parts.push_back(part);
        if (parts.size() < 2 || parts.size() > 4 || parts[0].empty()) {
            if (error) *error = "\"" + item + "\" is not name:kind[:ms][:count]";
            return false;
        }
        FaultSwitch f;
        f.protocol = parts[0];
        const std::string& kind = parts[1];
        if (kind == "delay") f.kind = FaultKind::Delay;
        else if (kind == "noanswer") f.kind = FaultKind::NoAnswer;
        else if (kind == "garbage") f.kind = FaultKind::Garbage;
        else if (kind == "truncated") f.kind = FaultKind::Truncated;
        else if (kind == "http500") f.kind = FaultKind::Http500;
        else {
            if (error) *error = "unknown fault kind \"" + kind + "\" (delay, noanswer, garbage, truncated, http500)";
            return false;
        }
        auto number = [&](const std::string& s, int* v) {
            char* end = nullptr;
            long n = std::strtol(s.c_str(), &end, 10);
            if (s.empty() || *end != '\0' || n < -1 || n > 3600000) return false;
            *v = static_cast<int>(n);
            return true;
        };
        if (parts.size() >= 3 && !number(parts[2], &f.delayMs)) {
            if (error) *error = "\"" + parts[2] + "\" is not a number of milliseconds";
            return false;
        }
        if (parts.size() == 4 && (!number(parts[3], &f.count) || f.count == 0)) {
            if (error) *error = "\"" + parts[3] + "\" is not a count";
            return false;
        }
        parsed.push_back(f);
    }
    *out = std::move(parsed);
    return true;
}

void GameServer::AdvanceClock(std::int64_t ms) { impl_->service.AdvanceClock(ms); }

GameService* GameServer::Service() { return &impl_->service; }

std::int64_t GameServer::NowMs() const { return impl_->service.Now(); }

} // namespace heroserver

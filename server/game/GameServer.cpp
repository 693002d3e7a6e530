/*
 * Runs the game server: it loads the rules tables, opens the account service, then serves protocol
 * requests over HTTP and, when a battle port is given, starts the battle server on the same
 * accounts and clock. A request passes from the front door through Serve to ServeProtocol, which
 * opens the envelope, applies the per-address limits and any fault switch, calls the service and
 * seals the answer. Handlers run on the front door's threads, so the fault table sits behind a
 * mutex, with an atomic flag for the cheap check made per request. Start builds from the service
 * outwards and Stop takes down in the opposite direction, because both servers call into the
 * service until their threads are joined.
 */
#include "server/game/GameServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include <sys/resource.h>

#include "platform/crypto/Cipher.h"
#include "platform/log/Log.h"
#include "platform/settings/ProgramPaths.h"
#include "server/battle/BattleServer.h"
#include "server/game/GameService.h"
#include "server/game/FrontDoor.h"
#include "server/game/RequestContext.h"
#include "server/game/ServerMetrics.h"
#include "server/game/StoreBattleAccounts.h"
#include "server/game/RulesData.h"

namespace heroserver {

namespace {

constexpr const char* DEFAULT_CRYPTO_KEY = "Basket-Printer:9";
constexpr const char* DEFAULT_STORE_KEY = "hero-stand-in-store-key";
constexpr int DEFAULT_HOLD_MS = 60000;

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset.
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

// Both ports take their descriptors from one process limit: when the caps would not fit in it
// (with room for the store, logs and listeners), both shrink in proportion, so a flood on one
// port cannot leave the other unable to accept.
void FitDescriptors(bool battle, int* gameCap, int* battleCap) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    constexpr long RESERVED = 64;
    // With a limit of 1024 the budget is 960. Caps of 1024 and 512 want 1536, so they shrink to
    // 960 * 1024 / 1536 = 640 and 960 * 512 / 1536 = 320. The floor of 16 matches the two floors
    // of 8 below.
    const long budget = std::max(16L, static_cast<long>(limit.rlim_cur) - RESERVED);
    const long wanted = *gameCap + (battle ? *battleCap : 0);
    if (wanted <= budget) return;
    const int game = static_cast<int>(std::max(8L, budget * *gameCap / wanted));
    const int fight = static_cast<int>(std::max(8L, budget * *battleCap / wanted));
    hero::Log::Warn("server: " + std::to_string(limit.rlim_cur) + " descriptors allow " + std::to_string(game) +
                    " game connections" + (battle ? " and " + std::to_string(fight) + " battle connections" : std::string()));
    *gameCap = game;
    if (battle) *battleCap = fight;
}

bool IsLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

// Zero and negative both mean "not set" and give the fallback.
double Or(double value, double fallback) { return value > 0 ? value : fallback; }

} // namespace

// Member order matters: `accounts` holds a reference to `service`, so `service` must come first.
// `metrics` and the limiters are declared after `door` and would be destroyed before it, so the
// door's threads have to be joined by Stop before an Impl goes away.
struct GameServer::Impl {
    GameServerOptions options;
    std::string cryptoKey;
    GameService service;
    StoreBattleAccounts accounts{service};
    std::unique_ptr<BattleServer> battle;
    std::unique_ptr<FrontDoor> door;
    std::atomic<int> port{-1};
    std::atomic<bool> running{false};

    // Guards `faults`, `stopping` and `faultGeneration`; `faultChanged` waits on it.
    std::mutex faultMutex;
    std::condition_variable faultChanged;
    // Searched from the front, first match wins: a "*" entry placed before a named one hides it.
    std::vector<FaultSwitch> faults;
    bool stopping = false;
    // Raised by SetFault, ClearFault and ClearFaults, but not when a counted fault runs out, so
    // using up a fault does not release requests that are already held.
    std::uint64_t faultGeneration = 0;
    // Any fault switch set (read without the lock by the front door, per request).
    std::atomic<bool> faultsSet{false};

    // Takes the fault for a protocol, counting one use.
    std::optional<FaultSwitch> TakeFault(const std::string& protocol) {
        std::lock_guard<std::mutex> lock(faultMutex);
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (it->protocol != protocol && it->protocol != "*") continue;
            // Copied before the erase below, which destroys the entry. A count of 2 serves two
            // requests: the first leaves 1, the second brings it to 0 and removes the entry. A
            // count of zero or less is not lowered, so such a fault stays until it is cleared.
            FaultSwitch hit = *it;
            if (it->count > 0 && --it->count == 0) faults.erase(it);
            faultsSet = !faults.empty();
            return hit;
        }
        return std::nullopt;
    }

    // Sleeps up to `ms`, ending early when the server stops (or, with untilCleared, when the
    // fault table changes).
    void Hold(int ms, bool untilCleared) {
        // The wait gives up the mutex while it sleeps, so held requests do not block others in
        // TakeFault. The predicate is tested before the first sleep, so a hold that begins during
        // a stop returns at once.
        std::unique_lock<std::mutex> lock(faultMutex);
        std::uint64_t generation = faultGeneration;
        faultChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            return stopping || (untilCleared && faultGeneration != generation);
        });
    }

    FrontDoorReply Serve(const FrontDoorRequest& req);
    // Fills `kind` and `result` for the metrics; they keep the caller's defaults on the early 400
    // returns.
    FrontDoorReply ServeProtocol(const FrontDoorRequest& req, std::string* kind, std::string* result);
    FrontDoorReply Metrics(const FrontDoorRequest& req);
    // A refusal of the limits: the game's own envelope, so the client shows the reason.
    FrontDoorReply Limited(const std::string& peer, const char* what, const char* message);

    ServerMetrics metrics;
    // `logins` is charged for each limited login attempt, `creations` only once an account has
    // really been made.
    std::unique_ptr<AddressLimiter> logins, creations;
    std::atomic<std::uint64_t> rateLimited{0};
};

FrontDoorReply GameServer::Impl::Serve(const FrontDoorRequest& req) {
    // Returns before the clock starts, so metrics requests are neither counted nor timed.
    if (req.target == "/metrics") return Metrics(req);
    const auto started = std::chrono::steady_clock::now();
    std::string kind = "unknown", result = "bad_request";
    FrontDoorReply reply = ServeProtocol(req, &kind, &result);
    // The time includes any hold by a fault switch.
    metrics.Count(kind, result, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return reply;
}

FrontDoorReply GameServer::Impl::Metrics(const FrontDoorRequest& req) {
    // Counts and sizes are for the operator, not for whoever can reach the game port.
    if (!IsLoopback(req.peer)) return FrontDoorReply{404, "bad request: no such endpoint", "text/plain", false};
    ServerMetrics::Gauges g;
    if (door) {
        const FrontDoor::Stats s = door->GetStats();
        g.openConnections = s.open;
        g.refusedHeads = s.refusedHeads;
        g.timedOut = s.timedOut;
        g.refusedConnections = s.refusedConnections;
    }
    // Null when no battle port was asked for; its gauges then keep their defaults.
    if (battle) {
        const BattleServer::Stats b = battle->GetStats();
        g.battleConnections = b.connections;
        g.battlePlayers = b.loggedIn;
        g.battleRooms = b.rooms;
        g.battleRefusedLogins = b.refusedLogins;
    }
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-journal"}) {
        // The error_code form does not throw. A missing side file sets `ec` and returns a huge
        // value, so the size may be added only after the check; a later success clears `ec` again.
        const auto size = std::filesystem::file_size(std::filesystem::path(options.dataDir) / (std::string(AccountStore::FILE_NAME) + suffix), ec);
        if (!ec) g.storeBytes += static_cast<std::int64_t>(size);
    }
    g.rateLimited = rateLimited;
    return FrontDoorReply{200, metrics.Render(g), "text/plain; version=0.0.4; charset=utf-8", false};
}

FrontDoorReply GameServer::Impl::Limited(const std::string& peer, const char* what, const char* message) {
    ++rateLimited;
    std::uint64_t more = 0;
    // `what` both selects the limiter and appears in the log line: exactly "login" means `logins`,
    // any other text means `creations`. `more` receives the number of refusals not logged since
    // the last line.
    if ((std::string(what) == "login" ? logins : creations)->ShouldLog(peer, &more))
        hero::Log::Warn("server: " + std::string(what) + " from " + peer + " refused: over the per-address limit" +
                        (more ? " (" + std::to_string(more) + " more refused since the last line)" : std::string()));
    // Status 200, because the refusal travels as a normal game answer. The body is still plain
    // here; the caller seals it.
    return FrontDoorReply{200, service.Refusal(message), "text/plain; charset=utf-8", false};
}

// The order of steps carries meaning: the login limit comes before the fault lookup, so a refused
// login uses up no fault count and never reaches the service, and the creation charge comes after
// the service has answered.
FrontDoorReply GameServer::Impl::ServeProtocol(const FrontDoorRequest& req, std::string* kind, std::string* result) {
    const bool encrypted = req.target == "/protocol.api";
    const std::string& body = req.body;
    // These 400 texts go out unencrypted, even on the encrypted endpoint.
    auto refuse = [](std::string text) { return FrontDoorReply{400, "bad request: " + std::move(text), "text/plain", false}; };
    std::string text;
    if (encrypted) {
        std::string why;
        std::optional<std::string> plain = hero::Cipher::DecryptFromBase64(cryptoKey, body, &why);
        if (!plain) return refuse(why.empty() ? std::string("the body does not decrypt") : why);
        text = std::move(*plain);
    } else {
        text = body;
    }
    const std::string protocol = GameService::ProtocolName(text);
    if (protocol.empty()) return refuse("the body is not a JSON object");

    const bool limited = options.limitLoopback || !IsLoopback(req.peer);
    const bool isLogin = protocol == "protocolLogin";
    // `kind` takes the client's protocol name only here, where it equals a fixed text, or after
    // the service has recognised it. Made-up names are all counted as "unknown".
    if (isLogin) *kind = protocol;
    // If encryption fails the body is sent empty, not in plain text.
    auto seal = [&](FrontDoorReply reply) {
        if (encrypted) {
            std::optional<std::string> sealed = hero::Cipher::EncryptToBase64(cryptoKey, reply.body);
            reply.body = sealed ? std::move(*sealed) : std::string();
        }
        return reply;
    };
    if (isLogin && limited && !logins->Take(req.peer)) {
        *result = "rate_limited";
        return seal(Limited(req.peer, "login", msg::TOO_MANY_LOGINS));
    }
    // Whether a new account would be one too many is known only once the login runs.
    const bool mayCreate = !isLogin || !limited || creations->Has(req.peer);

    std::optional<FaultSwitch> fault = TakeFault(protocol);
    bool commit = true;
    if (fault) {
        *result = "fault";
        hero::Log::Info("server: fault on " + protocol);
        switch (fault->kind) {
        // After the delay the request is handled as usual and commits. A change to the fault table
        // does not shorten this hold; only a stop does.
        case FaultKind::Delay: Hold(fault->delayMs, false); break;
        case FaultKind::NoAnswer:
            // Without a positive delay the hold lasts DEFAULT_HOLD_MS, 60 seconds, unless the
            // fault table changes or the server stops. The service is never called, so the request
            // has no effect there.
            Hold(fault->delayMs > 0 ? fault->delayMs : DEFAULT_HOLD_MS, true);
            return FrontDoorReply{200, "", "text/plain", true};
        case FaultKind::Garbage: return FrontDoorReply{200, "%%% not an answer \x01\x02 %%%", "text/plain", false};
        case FaultKind::Http500: return FrontDoorReply{500, "", "text/plain", false};
        // The request still runs, but the service is told not to commit; its answer is cut in half
        // at the end.
        case FaultKind::Truncated: commit = false; break;
        }
    }

    GameService::Answer answer = service.Handle(text, commit, mayCreate);
    if (answer.known) *kind = protocol;
    if (answer.httpStatus != 200) return FrontDoorReply{answer.httpStatus, answer.body, "text/plain", false};
    // A faulted request keeps the result "fault" even when the service handled it. The return
    // above for other statuses leaves "bad_request" or "fault" in place.
    if (!fault) *result = !answer.known ? "unknown" : answer.refused ? "refused" : "ok";
    // Logins to existing accounts cost nothing here; only a new account is charged to the address.
    if (answer.createdAccount && limited) creations->Charge(req.peer);
    if (answer.creationRefused) {
        *result = "rate_limited";
        ++rateLimited;
        std::uint64_t more = 0;
        if (creations->ShouldLog(req.peer, &more))
            hero::Log::Warn("server: new account from " + req.peer + " refused: over the per-address limit" +
                            (more ? " (" + std::to_string(more) + " more refused since the last line)" : std::string()));
    }
    // Has to follow Handle, since the member is known only from the answer.
    if (answer.memberUID > 0) accounts.NoteGameRequest(answer.memberUID, req.peer);
    std::string out = std::move(answer.body);
    if (encrypted) {
        std::optional<std::string> sealed = hero::Cipher::EncryptToBase64(cryptoKey, out);
        out = sealed ? std::move(*sealed) : std::string();
    }
    // Cut after sealing, so on the encrypted endpoint it is the Base64 text that is halved: 101
    // characters become 50.
    if (fault && fault->kind == FaultKind::Truncated) out.resize(out.size() / 2);
    return FrontDoorReply{200, std::move(out), "text/plain; charset=utf-8", false};
}

GameServer::GameServer() : impl_(std::make_unique<Impl>()) {}

// Joins the server threads while Impl is still whole; the handlers hold a raw pointer to it.
GameServer::~GameServer() { Stop(); }

// Returns false with the reason in `error`. Checks that need no cleanup come first; once the
// service is open, each failure path must close it again, so a step added after that point has to
// do the same.
bool GameServer::Start(const GameServerOptions& options, std::string* error) {
    std::string scratch;
    // Lets the rest of the function write to `*error` even when the caller passed null.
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
    // The environment is read only when the options carry no faults; the two lists are not merged.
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
    // Zero is a real value here; only a negative one keeps the service's default.
    if (options.bossClearFloorMs >= 0) settings.bossClearFloorMs = options.bossClearFloorMs;
    settings.randomSeed = options.randomSeed;
    // `rules` is moved away by this call. Later code must read the tables through
    // `d.service.Rules()`.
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
        // Replaces the whole table, so switches set with SetFault before Start are lost.
        d.faults = std::move(faults);
        d.faultsSet = !d.faults.empty();
        // Reset for a restart after Stop; otherwise each hold would end immediately.
        d.stopping = false;
    }

    FrontDoorOptions fo;
    int battleTotal = options.battleMaxConnections > 0 ? options.battleMaxConnections : 512;
    fo.maxConnections = options.maxConnections > 0 ? options.maxConnections : fo.maxConnections;
    // Must run before either server gets its cap. With a negative battle port only the game cap is
    // weighed and reduced.
    FitDescriptors(options.battlePort >= 0, &fo.maxConnections, &battleTotal);
    fo.host = options.host;
    fo.port = options.port;
    fo.maxBodyBytes = options.maxBodyBytes;
    if (options.requestDeadlineMs > 0) fo.requestDeadlineMs = options.requestDeadlineMs;
    if (options.maxConnectionsPerPeer > 0) fo.maxConnectionsPerPeer = options.maxConnectionsPerPeer;
    if (options.connectionIdleMs > 0) fo.idleTimeoutMs = options.connectionIdleMs;
    if (options.maxRequestsPerConnection > 0) fo.maxRequestsPerConnection = options.maxRequestsPerConnection;
    fo.metricsPage = options.metricsPage;
    // Both limiters must exist before the door starts, because handlers use them without a null
    // check.
    d.logins = std::make_unique<AddressLimiter>(Or(options.loginBurst, 30), Or(options.loginsPerMinute, 30));
    d.creations = std::make_unique<AddressLimiter>(Or(options.accountBurst, 10), Or(options.accountsPerMinute, 2));
    // Negative gives a window of 0, zero gives the default of 600000 ms (10 minutes), and a
    // positive value is used as it is.
    d.accounts.SetConfirmWindow(std::chrono::milliseconds(
        options.battleLoginWindowMs < 0 ? 0 : options.battleLoginWindowMs > 0 ? options.battleLoginWindowMs : 600000));
    Impl* self = impl_.get();
    d.door = std::make_unique<FrontDoor>();
    auto serve = [self](const FrontDoorRequest& req) { return self->Serve(req); };
    // Asked for each request, hence an atomic read without the lock. The fault itself is looked up
    // later under the mutex, so a slightly old value affects only which threads run the handler.
    auto mayHold = [self] { return self->faultsSet.load(std::memory_order_relaxed); };
    if (!d.door->Start(fo, serve, mayHold, error)) {
        d.door.reset();
        d.service.Close();
        return false;
    }
    // Asked from the door and not from the options, since port 0 lets the system choose.
    const int port = d.door->Port();
    d.port = port;
    // Set before the battle server starts: if that fails, the Stop call below would return at once
    // with `running` still false and leave the door and the service open.
    d.running = true;
    hero::Log::Info("server: game server on " + options.host + ":" + std::to_string(port));

    if (options.battlePort >= 0) {
        BattleServerOptions bo;
        bo.host = options.host;
        bo.accounts = &d.accounts;
        GameService* service = &d.service;
        // Battles read the service's clock, so AdvanceClock moves both servers together.
        bo.nowMs = [service] { return service->Now(); };
        std::vector<std::int64_t> monsters = d.service.Rules().BattleMonsters();
        if (!monsters.empty()) bo.monsters = monsters;
        bo.randomSeed = options.randomSeed;
        bo.payouts = d.service.Rules().battlePayouts;
        // Bots dress from the equipment table, slot by slot (equipment types 1 to 7).
        bo.botWardrobe.assign(7, {});
        // Type 1 goes to slot 0 and type 7 to slot 6. Pieces of other types are skipped, which
        // keeps the index inside the seven slots.
        for (const auto& e : d.service.Rules().Equips())
            if (e.equipType >= 1 && e.equipType <= 7)
                bo.botWardrobe[static_cast<size_t>(e.equipType - 1)].push_back(e.equipID);
        if (options.battleRoomWaitMs > 0) bo.fillWaitMs = options.battleRoomWaitMs;
        if (options.battleMaxConnectionsPerPeer > 0) bo.maxConnectionsPerPeer = options.battleMaxConnectionsPerPeer;
        bo.maxConnections = battleTotal;
        d.battle = std::make_unique<BattleServer>();
        std::string battleError;
        if (!d.battle->Start(options.battlePort, bo, &battleError)) {
            *error = "cannot start the battle server: " + battleError;
            // Dropped first so that Stop does not try to stop a server that never started.
            d.battle.reset();
            Stop();
            return false;
        }
    }
    return true;
}

int GameServer::Port() const { return impl_->running ? impl_->port.load() : -1; }

int GameServer::BattlePort() const { return impl_->running && impl_->battle ? impl_->battle->Port() : -1; }

// Null while stopped. The object belongs to this server, so callers must not keep the pointer
// beyond its life.
BattleAccounts* GameServer::Accounts() { return impl_->running ? &impl_->accounts : nullptr; }

bool GameServer::IsRunning() const { return impl_->running; }

// Held requests are woken first, because the door joins its threads and a handler asleep in Hold
// would block that. The battle server and the door go next, and the service closes last, when no
// thread of theirs can call it. A second call does nothing.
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
    if (d.door) d.door->Stop();
    d.door.reset();
    d.service.Close();
    d.running = false;
    d.port = -1;
}

// While the server is stopped Port() is -1 and the URL is not usable.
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
        // One entry per protocol: the new switch replaces the old one with its count and goes to
        // the end, behind any "*" entry.
        std::erase_if(faults, [&](const FaultSwitch& f) { return f.protocol == fault.protocol; });
        faults.push_back(fault);
        impl_->faultsSet = true;
        // Releases requests held by a "noanswer" fault, whichever protocol was changed.
        ++impl_->faultGeneration;
    }
    impl_->faultChanged.notify_all();
}

void GameServer::ClearFault(const std::string& protocol) {
    {
        std::lock_guard<std::mutex> lock(impl_->faultMutex);
        // Matches the stored name literally: "*" removes only the "*" entry, and clearing a named
        // protocol leaves "*" acting on it.
        std::erase_if(impl_->faults, [&](const FaultSwitch& f) { return f.protocol == protocol; });
        impl_->faultsSet = !impl_->faults.empty();
        ++impl_->faultGeneration;
    }
    impl_->faultChanged.notify_all();
}

void GameServer::ClearFaults() {
    {
        std::lock_guard<std::mutex> lock(impl_->faultMutex);
        impl_->faults.clear();
        impl_->faultsSet = false;
        ++impl_->faultGeneration;
    }
    impl_->faultChanged.notify_all();
}

// "protocolLogin:delay:2000:3,*:http500" gives two switches: a 2000 ms delay for three logins, and
// a 500 for everything else, and for logins too once the three are used. Results gather in
// `parsed`, so an error leaves `*out` untouched.
bool GameServer::ParseFaults(const std::string& text, std::vector<FaultSwitch>* out, std::string* error) {
    std::vector<FaultSwitch> parsed;
    std::stringstream all(text);
    std::string item;
    while (std::getline(all, item, ',')) {
        // Tolerates doubled or trailing commas; a text with nothing but commas gives an empty list
        // and succeeds.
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
            // Accepts whole numbers from -1 to 3600000 (one hour in ms). Empty text and trailing
            // characters such as "12x" fail, and overflow fails too because strtol clamps to a
            // value outside the range.
            if (s.empty() || *end != '\0' || n < -1 || n > 3600000) return false;
            *v = static_cast<int>(n);
            return true;
        };
        if (parts.size() >= 3 && !number(parts[2], &f.delayMs)) {
            if (error) *error = "\"" + parts[2] + "\" is not a number of milliseconds";
            return false;
        }
        // Zero is rejected because TakeFault would never use it up; -1 is the way to write a fault
        // without a limit.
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

// Not null even while stopped, unlike Accounts(); the service is open only between a successful
// Start and Stop.
GameService* GameServer::Service() { return &impl_->service; }

std::int64_t GameServer::NowMs() const { return impl_->service.Now(); }

} // namespace heroserver

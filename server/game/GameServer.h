#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace heroserver {

class BattleAccounts;
class GameService;

// What a fault switch does to the answer of one protocol name. Every kind except Delay leaves the
// account untouched: the request is handled inside its transaction and rolled back.
enum class FaultKind {
    Delay,     // wait delayMs, then answer normally
    NoAnswer,  // hold the connection open (until the fault is cleared, the server stops or
               // delayMs passes, 60 s by default) and then drop it without an answer
    Garbage,   // HTTP 200 with a body that is neither Base64 nor JSON
    Truncated, // HTTP 200 with the first half of the real answer body
    Http500,   // HTTP 500 with an empty body
};

struct FaultSwitch {
    std::string protocol; // a "requestProtocol" name, or "*" for every request
    FaultKind kind = FaultKind::Delay;
    int delayMs = 0;
    int count = -1; // how many requests it hits; -1 = until cleared
};

struct GameServerOptions {
    std::string dataDir;             // holds the SQLite account file; created when missing
    std::string host = "127.0.0.1";
    int port = 0;                    // 0 = a free port
    std::string cryptoKey;           // empty: HERO_CRYPTO_KEY, else "Basket-Printer:9"
    std::string storeKey;            // empty: HERO_STORE_KEY, else "hero-stand-in-store-key"
    std::string tablesDir;           // empty: HERO_SERVER_TABLES, else <source>/server/data
    std::size_t maxBodyBytes = 1 << 20;
    std::vector<FaultSwitch> faults; // also read from HERO_SERVER_FAULTS when empty
    bool devRequests = false;        // allows the developer-only "protocolShopBuyUTemp"
    // The shortest time a boss fight can take, start to clear; -1 = the rules' 5.5 s.
    int bossClearFloorMs = -1;
    // Guest accounts (device id, nickname) made past the tutorial at start (developer set-ups).
    std::vector<std::pair<std::string, std::string>> devAccounts;
    std::uint64_t randomSeed = 0;    // 0 = seeded from the system
    // Keeps the rules' seeded players on the ranking (the program does; tests choose).
    bool seedRanking = false;
    int battlePort = -1;             // -1 = no battle server; 0 = a free port; else that port
    // How long a battle room waits for players before bots take the free seats; 0 = the battle
    // server's own default.
    int battleRoomWaitMs = 0;
    // The battle port's caps: connections from one address (0 = 32) and in all (0 = 512).
    int battleMaxConnectionsPerPeer = 0;
    int battleMaxConnections = 0;
    int requestDeadlineMs = 0;       // time a peer has to send a whole request; 0 = 5 s
    // Open connections one address may hold (0 = 256) and all together (0 = 1024). At a cap a new
    // connection takes the place of the one that has waited longest without being answered.
    int maxConnectionsPerPeer = 0;
    int maxConnections = 0;
    int connectionIdleMs = 0;        // a kept connection without a next request closes; 0 = 5 s
    int maxRequestsPerConnection = 0; // then the connection closes after its answer; 0 = 100
    // A battle LOGIN is seated only from the address the member's last game request came from,
    // within this long; 0 = 10 minutes, -1 = from anywhere (a battle server without a front door).
    int battleLoginWindowMs = 0;
    // Per remote address: logins (a burst, then so many a minute) and new accounts. 0 = the
    // defaults: 30 logins at once then 30 a minute; 10 accounts at once then 2 a minute.
    double loginBurst = 0, loginsPerMinute = 0;
    double accountBurst = 0, accountsPerMinute = 0;
    // The limits leave the host's own machine alone unless this is set (tests, the flood figures).
    bool limitLoopback = false;
    // Serves GET /metrics (Prometheus text) to the host's own machine only; off by default.
    bool metricsPage = false;
};

// The stand-in game server: the HTTP protocol on its own threads over an SQLite account store.
// Start and Stop are called from one thread; the fault and clock calls from any thread.
class GameServer {
public:
    GameServer();
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Loads the rules tables, opens the store, binds and starts serving. False with a message
    // in `error` when any of that fails (nothing is left running then).
    bool Start(const GameServerOptions& options, std::string* error);
    int Port() const;
    // The battle server's port, or -1 when none runs.
    int BattlePort() const;
    bool IsRunning() const;
    // Stops serving and joins every thread; safe to call twice.
    void Stop();

    // "http://127.0.0.1:P/protocol.api" and "http://127.0.0.1:P/protocolTest.api".
    std::string ProtocolUrl() const;
    std::string ProtocolTestUrl() const;

    void SetFault(const FaultSwitch& fault);
    void ClearFault(const std::string& protocol);
    void ClearFaults();
    // "name:kind[:ms][:count],..." with kind delay|noanswer|garbage|truncated|http500.
    static bool ParseFaults(const std::string& text, std::vector<FaultSwitch>* out, std::string* error);

    // The account store as the battle server sees it (valid while running; tests and an
    // embedding that runs its own battle server).
    BattleAccounts* Accounts();

    // The rules and store behind the endpoint (valid while running; operator jobs).
    GameService* Service();

    // Moves the server clock forward (tests of timers); cumulative.
    void AdvanceClock(std::int64_t ms);
    // The server's now in protocol time: ms since 1970-01-01 09:00:00 without zone.
    std::int64_t NowMs() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace heroserver

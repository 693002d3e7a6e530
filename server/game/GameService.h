#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <random>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "server/game/RulesData.h"
#include "server/store/Account.h"
#include "server/store/AccountStore.h"

namespace heroserver {

struct RequestContext;

// The game server's rules behind the HTTP layer: one decoded request in, one answer out. Every
// request that may change an account runs in one store transaction under the exclusive lock, so
// it applies whole or not at all; reads share the lock and write nothing, so a read sees every
// change acknowledged before it and none half done.
class GameService {
public:
    struct Settings {
        std::string dataDir;
        std::string storeKey;
        bool devRequests = false;
        // The shortest time from a boss start to its clear (the ready phase and the win's ending).
        std::int64_t bossClearFloorMs = 5500;
        std::uint64_t randomSeed = 0;
    };
    struct Answer {
        int httpStatus = 200;  // 400 when the body is not a JSON object
        std::string protocol;  // "requestProtocol" of the request, empty when unreadable
        std::string body;      // the answer's JSON text (a short reason for a 400)
        bool applied = false;  // the account change was committed
        bool known = false;    // a protocol this server answers
        // The account whose device id the request proved (0: none); a new account counts.
        std::int64_t memberUID = 0;
        bool createdAccount = false;
        bool creationRefused = false; // a new account refused (mayCreateAccount false)
        bool refused = false;  // answered with a refusal ("resultCode" other than 1)
    };
    using Handler = void (*)(RequestContext&);
    struct HandlerInfo {
        Handler handler = nullptr;
        bool needsAccount = true;
        // Changes nothing: runs under the shared lock, outside any transaction. Bringing timers
        // up to date is left to the next change, which does the same from the same stored state.
        bool readOnly = false;
    };

    GameService();
    ~GameService();

    bool Open(RulesData rules, const Settings& settings, std::string* error);
    void Close();

    // Handles one request text. With commit false the request runs and its answer is built, but
    // its transaction is rolled back (a fault that must not change the account).
    // With mayCreateAccount false a login that would make a new account is refused instead.
    Answer Handle(const std::string& requestText, bool commit = true, bool mayCreateAccount = true);
    // A refusal envelope on the present clock, as a handler's would read.
    std::string Refusal(const std::string& message) const;
    // "requestProtocol" of a request text, or "" when the text is not a JSON object.
    static std::string ProtocolName(const std::string& requestText);

    // Protocol time: plain Unix ms (the client reads it from 1970-01-01 09:00 on a UTC+9 clock),
    // plus the test offset.
    std::int64_t Now() const;
    void AdvanceClock(std::int64_t ms);
    // Day number on the server's calendar (its midnight is 00:00 at UTC+9).
    static std::int64_t DayOf(std::int64_t protocolMs);

    // Runs `change` on a loaded account inside one transaction under the request lock; the
    // account is saved and committed when it returns true. False when the account is unknown,
    // `change` declined or the store failed. Used by the battle server's credits.
    bool UpdateAccount(std::int64_t memberUID, const std::function<bool(Account&)>& change);
    // Makes (or keeps) the guest account of `deviceID` past the tutorial with `nickname`; for
    // developer set-ups only (hero-server --dev-account).
    bool SeedDevAccount(const std::string& deviceID, const std::string& nickname, std::string* error);
    // Makes the ranking's seeded players (one per name of the rules) and puts them on today's list.
    bool SeedRankingPlayers(std::string* error);
    // Reads an account under the shared lock (no transaction).
    bool ReadAccount(std::int64_t memberUID, const std::function<void(const Account&)>& read);

    const RulesData& Rules() const { return rules_; }
    AccountStore& Store() { return store_; }
    std::mt19937_64& Rng() { return rng_; }
    const Settings& GetSettings() const { return settings_; }

    // Brings an account up to `now` before rules read it: health regeneration, finished box
    // timers and bonuses, expired mail, a new ranking day.
    void Normalize(Account& account, std::int64_t now);

private:
    void Register();
    std::map<std::string, HandlerInfo> handlers_;
    RulesData rules_;
    AccountStore store_;
    Settings settings_;
    std::mt19937_64 rng_;
    Answer HandleRead(const nlohmann::json& request, const HandlerInfo& info, Answer answer, std::int64_t now);
    std::string BuildAnswer(RequestContext& ctx, std::int64_t now) const;
    // Readers share, a change excludes. A waiting change goes before readers that come after it
    // (the plain shared mutex lets a steady stream of reads starve every write).
    class RequestLock {
    public:
        void lock() {
            std::lock_guard<std::mutex> turn(gate_);
            rw_.lock();
        }
        void unlock() { rw_.unlock(); }
        void lock_shared() {
            std::lock_guard<std::mutex> turn(gate_);
            rw_.lock_shared();
        }
        void unlock_shared() { rw_.unlock_shared(); }

    private:
        std::mutex gate_;
        std::shared_mutex rw_;
    };
    RequestLock mutex_;
    mutable std::mutex clockMutex_;
    std::int64_t clockOffset_ = 0;
};

} // namespace heroserver

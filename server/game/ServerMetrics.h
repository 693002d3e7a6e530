#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace heroserver {

// What the operator's /metrics page shows, in the Prometheus text format. Request counts are
// kept here as they are answered; the gauges are read at the moment the page is asked for.
class ServerMetrics {
public:
    static constexpr std::array<double, 12> LATENCY_BOUNDS = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                              0.1,   0.25,   0.5,   1.0,  2.5,   5.0};

    // `kind` is a protocol name the server knows (or "unknown"), so the labels stay a short list.
    void Count(const std::string& kind, const std::string& result, double seconds);

    struct Gauges {
        int openConnections = 0;       // game (HTTP) connections
        std::uint64_t refusedHeads = 0;
        std::uint64_t timedOut = 0;
        std::uint64_t refusedConnections = 0;
        int battleConnections = -1;    // -1: no battle server
        int battlePlayers = 0;
        int battleRooms = 0;
        int battleRefusedLogins = 0;
        std::int64_t storeBytes = 0;
        std::uint64_t rateLimited = 0;
    };
    std::string Render(const Gauges& g) const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::uint64_t> requests_;
    std::array<std::uint64_t, LATENCY_BOUNDS.size()> buckets_{};
    std::uint64_t latencyCount_ = 0;
    double latencySum_ = 0;
};

// Token buckets per remote address: `burst` at once, then `perMinute` a minute. Thread-safe.
class AddressLimiter {
public:
    AddressLimiter(double burst, double perMinute) : burst_(burst), perMinute_(perMinute) {}
    // Takes one token; false when the address has none left.
    bool Take(const std::string& address);
    // Whether a token is there, without taking it (the cost is known only after the request).
    bool Has(const std::string& address);
    // Takes one token whether or not one is there (a debt is paid back at the refill rate).
    void Charge(const std::string& address);

    // One log line for the first refusal of an address and then at most one every ten seconds,
    // saying how many more there were: a flood of refusals must not flood the log too.
    bool ShouldLog(const std::string& address, std::uint64_t* suppressed);

private:
    struct Bucket {
        double tokens = 0;
        std::chrono::steady_clock::time_point at;
        std::chrono::steady_clock::time_point loggedAt;
        std::uint64_t unlogged = 0;
        bool logged = false;
    };
    Bucket& Refill(const std::string& address, std::chrono::steady_clock::time_point now);
    double burst_, perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::size_t pruneAt_ = 50000; // a sweep only when the table has doubled since the last one
};

} // namespace heroserver

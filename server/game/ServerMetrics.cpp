/*
 * Tallies answered requests and their latencies and prints them, together with gauges the caller
 * passes in, as one Prometheus text page. It also keeps a token bucket per address. Count adds to
 * totals that Render later reads under the same mutex. The limiter has a mutex of its own, and its
 * public calls first go through Refill, which brings the bucket up to the present before it is
 * judged or changed.
 */
#include "server/game/ServerMetrics.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace heroserver {

void ServerMetrics::Count(const std::string& kind, const std::string& result, double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++requests_[{kind, result}];
    // Buckets are cumulative, as the histogram format requires: 0.03 s adds to each bound from
    // 0.05 up to 5.0. Anything slower than 5 s shows only in latencyCount_, which Render prints as
    // +Inf.
    for (std::size_t i = 0; i < LATENCY_BOUNDS.size(); ++i)
        if (seconds <= LATENCY_BOUNDS[i]) ++buckets_[i];
    ++latencyCount_;
    latencySum_ += seconds;
}

std::string ServerMetrics::Render(const Gauges& g) const {
    std::ostringstream out;
    auto number = [](double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.9g", v);
        return std::string(buf);
    };
    auto gauge = [&](const char* name, const char* help, const char* type, double value) {
        out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << ' ' << type << '\n' << name << ' ' << number(value) << '\n';
    };
    {
        // One lock over the whole block keeps the buckets, sum and count of a page in agreement.
        std::lock_guard<std::mutex> lock(mutex_);
        out << "# HELP hero_requests_total Game requests answered, by protocol and result.\n"
               "# TYPE hero_requests_total counter\n";
        for (const auto& [key, n] : requests_)
            out << "hero_requests_total{kind=\"" << key.first << "\",result=\"" << key.second << "\"} " << n << '\n';
        out << "# HELP hero_request_duration_seconds Time from a whole request to its answer.\n"
               "# TYPE hero_request_duration_seconds histogram\n";
        for (std::size_t i = 0; i < LATENCY_BOUNDS.size(); ++i)
            out << "hero_request_duration_seconds_bucket{le=\"" << number(LATENCY_BOUNDS[i]) << "\"} " << buckets_[i] << '\n';
        out << "hero_request_duration_seconds_bucket{le=\"+Inf\"} " << latencyCount_ << '\n';
        out << "hero_request_duration_seconds_sum " << number(latencySum_) << '\n';
        out << "hero_request_duration_seconds_count " << latencyCount_ << '\n';
    }
    gauge("hero_open_connections", "Open game (HTTP) connections.", "gauge", g.openConnections);
    gauge("hero_refused_requests_total", "Requests refused at the door (malformed, over a cap).", "counter",
          static_cast<double>(g.refusedHeads));
    gauge("hero_timed_out_requests_total", "Requests that did not arrive whole in time.", "counter", static_cast<double>(g.timedOut));
    gauge("hero_refused_connections_total", "Connections refused at a cap.", "counter", static_cast<double>(g.refusedConnections));
    gauge("hero_rate_limited_total", "Logins and account creations refused by the per-address limits.", "counter",
          static_cast<double>(g.rateLimited));
    // With no battle server these series are left out rather than shown as zero.
    if (g.battleConnections >= 0) {
        gauge("hero_battle_connections", "Open battle connections.", "gauge", g.battleConnections);
        gauge("hero_battle_players", "Players logged in to the battle server.", "gauge", g.battlePlayers);
        gauge("hero_battle_rooms", "Battle rooms not yet over.", "gauge", g.battleRooms);
        gauge("hero_battle_refused_logins_total", "Battle logins from an address the member did not play from.", "counter",
              g.battleRefusedLogins);
    }
    gauge("hero_store_bytes", "Size of the account store on disk (with its journal).", "gauge", static_cast<double>(g.storeBytes));
    return out.str();
}

// The caller must hold mutex_ and keep it while using the returned reference, since a later sweep
// may erase the bucket.
AddressLimiter::Bucket& AddressLimiter::Refill(const std::string& address, std::chrono::steady_clock::time_point now) {
    // Full buckets hold nothing worth keeping; dropped when the table grows past many addresses.
    if (buckets_.size() > pruneAt_) {
        std::erase_if(buckets_, [&](const auto& e) {
            const double minutes = std::chrono::duration<double, std::ratio<60>>(now - e.second.at).count();
            return e.second.tokens + minutes * perMinute_ >= burst_;
        });
        // Twice the survivors, but at least 50000: 40000 left gives 80000, 10000 left gives 50000.
        pruneAt_ = std::max<std::size_t>(50000, buckets_.size() * 2);
    }
    auto [it, fresh] = buckets_.try_emplace(address);
    Bucket& b = it->second;
    if (fresh) {
        b.tokens = burst_;
    } else {
        const double minutes = std::chrono::duration<double, std::ratio<60>>(now - b.at).count();
        // At 6 tokens a minute, 30 seconds add 3, so a debt of -2 becomes 1. The cap stops a long
        // absence from saving up more than one burst.
        b.tokens = std::min(burst_, b.tokens + minutes * perMinute_);
    }
    b.at = now;
    return b;
}

bool AddressLimiter::Take(const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    Bucket& b = Refill(address, std::chrono::steady_clock::now());
    // Fractions count as none but are kept, so repeated refusals do not slow the refill.
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

bool AddressLimiter::Has(const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Refill(address, std::chrono::steady_clock::now()).tokens >= 1;
}

void AddressLimiter::Charge(const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    Bucket& b = Refill(address, std::chrono::steady_clock::now());
    // Several requests may pass Has before the first is charged, hence the debt. Its floor bounds
    // the wait: with burst 5 and 6 a minute, -5 is back at 1 after one minute.
    b.tokens = std::max(b.tokens - 1, -burst_);
}

bool AddressLimiter::ShouldLog(const std::string& address, std::uint64_t* suppressed) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    Bucket& b = Refill(address, now);
    // The ten seconds run from the last logged line, not the last refusal. Refusals at 0, 3, 7 and
    // 12 s log at 0 and at 12, the latter reporting 2 suppressed. On false, *suppressed is left
    // untouched.
    if (b.logged && now - b.loggedAt < std::chrono::seconds(10)) {
        ++b.unlogged;
        return false;
    }
    *suppressed = b.unlogged;
    b.unlogged = 0;
    b.logged = true;
    b.loggedAt = now;
    return true;
}

} // namespace heroserver

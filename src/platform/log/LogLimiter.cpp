/*
 * Counts lines per kind and passes only the first perWindow_ of each window to Log. A window
 * starts with a kind's first line and is closed by the next line after it ends or by Flush,
 * whichever comes first. With the defaults, 25 quick lines give 20 written and 5 reported then.
 */
#include "platform/log/LogLimiter.h"

namespace hero {

LogLimiter::LogLimiter(int perWindow, std::chrono::milliseconds window) : perWindow_(perWindow), window_(window) {}

// The caller must hold mutex_. The seconds are cut to four characters, so 10000 ms prints as
// "10.0".
void LogLimiter::ReportLocked(const std::string& kind, Kind& k) {
    if (k.dropped > 0)
        Log::Write(k.level, "(" + std::to_string(k.dropped) + " more \"" + kind + "\" lines dropped in " +
                                std::to_string(window_.count() / 1000.0).substr(0, 4) + " s)");
    k.dropped = 0;
    k.written = 0;
}

void LogLimiter::Write(LogLevel level, const std::string& kind, std::string_view line) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto now = Clock::now();
    auto [it, fresh] = kinds_.try_emplace(kind);
    Kind& k = it->second;
    // A fresh entry has no drops, so the report prints nothing and only the start is set.
    if (fresh || now - k.start >= window_) {
        ReportLocked(kind, k);
        k.start = now;
    }
    k.level = level;
    if (k.written < perWindow_) {
        ++k.written;
        Log::Write(level, line);
        return;
    }
    ++k.dropped;
    ++dropped_;
}

void LogLimiter::Flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    auto now = Clock::now();
    for (auto it = kinds_.begin(); it != kinds_.end();) {
        if (now - it->second.start >= window_) {
            ReportLocked(it->first, it->second);
            // Erasing ended kinds keeps the map from growing with every kind ever seen; dropped_
            // keeps the total.
            it = kinds_.erase(it);
        } else {
            ++it;
        }
    }
}

std::uint64_t LogLimiter::Dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

} // namespace hero

#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/log/Log.h"

namespace hero {

// Keeps a flood of one kind of line (one per hostile connection, say) from filling the log: at
// most `perWindow` lines of a kind are written per window; the rest are counted, and one line
// says how many were dropped once the window is over. Thread-safe.
class LogLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit LogLimiter(int perWindow = 20, std::chrono::milliseconds window = std::chrono::seconds(10));

    // `kind` groups lines that differ only in their numbers ("unknown member", "bad header").
    void Write(LogLevel level, const std::string& kind, std::string_view line);
    // Reports the kinds whose window has ended with lines dropped (call it now and then).
    void Flush();
    // Lines dropped since the start.
    std::uint64_t Dropped() const;

private:
    struct Kind {
        Clock::time_point start;
        int written = 0;
        std::uint64_t dropped = 0;
        LogLevel level = LogLevel::Info;
    };
    void ReportLocked(const std::string& kind, Kind& k);

    const int perWindow_;
    const std::chrono::milliseconds window_;
    mutable std::mutex mutex_;
    std::map<std::string, Kind> kinds_;
    std::uint64_t dropped_ = 0;
};

} // namespace hero

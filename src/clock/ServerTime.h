#pragma once
#include <chrono>
#include <compare>
#include <cstdint>
#include <limits>
#include <string>

namespace hero {

// A calendar date and time without a time zone.
struct CalendarTime {
    int year = 1970;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool operator==(const CalendarTime&) const = default;
};

// An instant on the server's clock: milliseconds since the base instant 1970-01-01 09:00:00
// (the Unix epoch read on a UTC+9 clock), which is how both protocols carry every time value.
// The earliest representable value stands for "no time".
class ServerTime {
public:
    using Millis = std::chrono::milliseconds;

    constexpr ServerTime() = default;
    static constexpr ServerTime FromMillis(int64_t ms) { return ServerTime(ms); }
    // The base instant itself (a time read from an absent JSON number).
    static constexpr ServerTime Base() { return ServerTime(0); }
    // The earliest representable time; used for "none".
    static constexpr ServerTime MinValue() { return ServerTime(std::numeric_limits<int64_t>::min()); }
    static constexpr ServerTime MaxValue() { return ServerTime(std::numeric_limits<int64_t>::max()); }

    // The device's local calendar time now, on this scale.
    static ServerTime LocalNow();
    // Calendar conversion (proleptic Gregorian); the base instant is 1970-01-01 09:00:00.
    static ServerTime FromCalendar(const CalendarTime& c);
    CalendarTime ToCalendar() const;
    // "yyyy-MM-dd HH:mm:ss", or "none" for MinValue.
    std::string ToString() const;

    constexpr int64_t ToMillis() const { return ms_; }
    constexpr bool IsMin() const { return ms_ == std::numeric_limits<int64_t>::min(); }

    // Saturating, so MinValue stays the earliest time.
    ServerTime AddMillis(int64_t delta) const;
    ServerTime AddSeconds(double seconds) const;
    ServerTime operator+(Millis d) const { return AddMillis(d.count()); }
    ServerTime operator-(Millis d) const { return AddMillis(-d.count()); }
    // Signed span between two times (saturating).
    friend Millis operator-(ServerTime a, ServerTime b);
    // Seconds from `from` to this time; negative once this time has passed.
    double SecondsFrom(ServerTime from) const;

    constexpr auto operator<=>(const ServerTime&) const = default;

private:
    constexpr explicit ServerTime(int64_t ms) : ms_(ms) {}
    int64_t ms_ = 0;
};

} // namespace hero

/*
 * Converts between calendar fields, the device's clock and a millisecond count from the base
 * instant. Conversions go through a whole day number plus the milliseconds within that day, with
 * the nine-hour base offset added or removed at the edge. Sums and differences clamp at the ends
 * of the 64-bit range instead of wrapping, so the extreme values keep their order.
 */
#include "clock/ServerTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace hero {
namespace {

constexpr int64_t MS_PER_DAY = 86400000LL;
// The base instant is nine hours after midnight of 1970-01-01.
constexpr int64_t BASE_OFFSET_MS = 9LL * 3600000LL;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count towards the year before, which puts the leap day at the end of
    // the counted year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March becomes month 0 and February month 11. For 1970-01-01 this gives day 306 of year 1969,
    // and the final result is 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    // The shift for negative values makes the division round down, so days before the calendar's
    // zero point land in the right era.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t r;
    // A sum overflows only when both terms have the same sign, so the sign of b tells which end to
    // clamp to.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

} // namespace

ServerTime ServerTime::LocalNow() {
    using namespace std::chrono;
    const int64_t unixMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(unixMs / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    // Local calendar time as milliseconds since 1970-01-01 00:00 of that calendar.
    const int64_t localMs = unixMs + static_cast<int64_t>(local.tm_gmtoff) * 1000;
    // On a device set to UTC+9 the two offsets cancel and the value equals Unix milliseconds.
    return ServerTime(localMs - BASE_OFFSET_MS);
}

ServerTime ServerTime::FromCalendar(const CalendarTime& c) {
    int64_t days = DaysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day));
    int64_t ms = days * MS_PER_DAY + ((c.hour * 60LL + c.minute) * 60LL + c.second) * 1000LL + c.millisecond;
    return ServerTime(ms - BASE_OFFSET_MS);
}

CalendarTime ServerTime::ToCalendar() const {
    const int64_t ms = SaturatingAdd(ms_, BASE_OFFSET_MS);
    int64_t days = ms / MS_PER_DAY;
    int64_t rest = ms % MS_PER_DAY;
    // Division rounds towards zero, so a negative remainder borrows a day: -1 ms becomes day -1
    // with 86399999 ms, or 1969-12-31 23:59:59.999.
    if (rest < 0) {
        rest += MS_PER_DAY;
        --days;
    }
    CalendarTime c;
    CivilFromDays(days, c.year, c.month, c.day);
    c.hour = static_cast<int>(rest / 3600000);
    c.minute = static_cast<int>(rest / 60000 % 60);
    c.second = static_cast<int>(rest / 1000 % 60);
    c.millisecond = static_cast<int>(rest % 1000);
    return c;
}

std::string ServerTime::ToString() const {
    if (IsMin())
        return "none";
    CalendarTime c = ToCalendar();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
    return buf;
}

ServerTime ServerTime::AddMillis(int64_t delta) const { return ServerTime(SaturatingAdd(ms_, delta)); }

ServerTime ServerTime::AddSeconds(double seconds) const {
    double ms = std::round(seconds * 1000.0);
    // The bounds lie just inside the 64-bit range, so the cast below can't overflow.
    if (ms >= 9.2e18)
        return MaxValue();
    if (ms <= -9.2e18)
        return MinValue();
    return AddMillis(static_cast<int64_t>(ms));
}

ServerTime::Millis operator-(ServerTime a, ServerTime b) {
    int64_t r;
    // Overflow needs opposite signs, so comparing the operands gives the direction.
    if (__builtin_sub_overflow(a.ms_, b.ms_, &r))
        r = a.ms_ > b.ms_ ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return ServerTime::Millis(r);
}

double ServerTime::SecondsFrom(ServerTime from) const { return static_cast<double>((*this - from).count()) / 1000.0; }

} // namespace hero

#include "kit/NumberFormat.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace hero {

namespace {

// A non-negative decimal number as digit strings, with the sign kept apart.
struct Decimal {
    bool negative = false;
    std::string whole = "0"; // no leading zeros except a lone "0"
    std::string frac;        // digits after the point, maybe with trailing zeros
};

Decimal ToDecimal(double value) {
    Decimal d;
    if (!std::isfinite(value))
        return d;
    // Shortest text that reads back as the same double, in plain (not exponent) form: up to 309
    // whole digits for the largest doubles, and over 300 fraction digits for the smallest.
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed);
    if (res.ec != std::errc())
        return d;
    const std::string text(buf, res.ptr);
    size_t start = 0;
    if (!text.empty() && text[0] == '-') {
        d.negative = true;
        start = 1;
    }
    const size_t dot = text.find('.', start);
    d.whole = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (dot != std::string::npos)
        d.frac = text.substr(dot + 1);
    if (d.whole.empty())
        d.whole.assign(1, '0'); // (not = "0": GCC 12 warns wrongly of an overlapping copy there)
    return d;
}

// Integers have their own overload because a double cannot hold every 64-bit value exactly.
Decimal ToDecimal(int64_t value) {
    Decimal d;
    d.negative = value < 0;
    // Through unsigned so the lowest value keeps its digits.
    uint64_t u = d.negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    d.whole = std::to_string(u);
    return d;
}

// Rounds half away from zero to `decimals` digits after the point.
void RoundTo(Decimal& d, int decimals) {
    if (static_cast<int>(d.frac.size()) <= decimals) {
        d.frac.resize(decimals, '0');
        return;
    }
    // The first dropped digit alone decides. 2.675 to two places gives 2.68, although the stored
    // double lies slightly below 2.675.
    const bool up = d.frac[decimals] >= '5';
    d.frac.resize(decimals);
    if (!up)
        return;
    // Whole and fraction are joined so that a carry can cross the point. 9.96 to one place: "99"
    // turns into "00", the loop runs off the front, a '1' is inserted, and "100" splits into "10"
    // and "0".
    std::string digits = d.whole + d.frac;
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0; --i) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            break;
        }
    }
    if (i < 0)
        digits.insert(digits.begin(), '1');
    // Split by counting from the right, since the carry may have added a digit in front.
    d.whole = digits.substr(0, digits.size() - decimals);
    d.frac = digits.substr(digits.size() - decimals);
}

bool IsZero(const Decimal& d) {
    for (char c : d.whole)
        if (c != '0')
            return false;
    for (char c : d.frac)
        if (c != '0')
            return false;
    return true;
}

// Expects digits without a sign. In 1234567 six digits remain after the 1 and three after the 4,
// giving 1,234,567.
std::string Group(const std::string& whole) {
    std::string out;
    const int n = static_cast<int>(whole.size());
    for (int i = 0; i < n; ++i) {
        out += whole[i];
        const int left = n - 1 - i;
        if (left > 0 && left % 3 == 0)
            out += ',';
    }
    return out;
}

// Rounding has to come before trimming, because it can create new trailing zeros. With "#,##0.0#",
// 1234.5 is padded to "50", trimmed to "5" and shown as 1,234.5.
std::string Assemble(Decimal d, int minWhole, bool grouped, int requiredFrac, int optionalFrac) {
    RoundTo(d, requiredFrac + optionalFrac);
    // Optional digits drop their trailing zeros.
    while (static_cast<int>(d.frac.size()) > requiredFrac && d.frac.back() == '0')
        d.frac.pop_back();
    // Strip leading zeros, then pad to the minimum.
    size_t first = d.whole.find_first_not_of('0');
    // With no minimum the whole part may end up empty: "#" shows 0 as empty text, and "#.#" shows
    // 0.5 as ".5".
    d.whole = first == std::string::npos ? std::string() : d.whole.substr(first);
    if (static_cast<int>(d.whole.size()) < minWhole)
        d.whole.insert(0, minWhole - d.whole.size(), '0');
    std::string out;
    // A value that rounds to zero shows no minus sign.
    if (d.negative && !IsZero(d))
        out += '-';
    out += grouped ? Group(d.whole) : d.whole;
    if (!d.frac.empty()) {
        out += '.';
        out += d.frac;
    }
    return out;
}

template <class T>
std::string FormatImpl(T value, std::string_view pattern) {
    // Without a pattern up to 15 fraction digits are kept and trailing zeros dropped.
    if (pattern.empty())
        return Assemble(ToDecimal(value), 1, false, 0, 15);
    const char kind = pattern[0];
    // A letter alone means two decimals, so "f" acts like "f2". Anything that fails this test is
    // read as a custom pattern.
    const bool standard = (kind == 'f' || kind == 'F' || kind == 'p' || kind == 'P' || kind == 'n' || kind == 'N') &&
                          pattern.size() <= 3 && (pattern.size() == 1 || std::isdigit(static_cast<unsigned char>(pattern[1])));
    if (standard) {
        int decimals = pattern.size() > 1 ? std::atoi(std::string(pattern.substr(1)).c_str()) : 2;
        const char k = static_cast<char>(std::tolower(kind));
        if (k == 'p') {
            Decimal d = ToDecimal(static_cast<double>(value));
            // Multiply by 100 on the digits, exactly.
            std::string frac = d.frac;
            // Padding guarantees two digits to move across the point. 0.125 becomes "012" and "5",
            // and "p1" shows 12.5%.
            frac.resize(std::max<size_t>(frac.size(), 2), '0');
            d.whole += frac.substr(0, 2);
            d.frac = frac.substr(2);
            return Assemble(d, 1, false, decimals, 0) + "%";
        }
        return Assemble(ToDecimal(value), 1, k == 'n', decimals, 0);
    }
    // Custom pattern: '#' and '0' before the point, ',' for groups, '0' and '#' after it.
    int minWhole = 0, requiredFrac = 0, optionalFrac = 0;
    bool grouped = false, afterPoint = false;
    // A '#' before the point adds nothing, and characters other than these four are skipped, so
    // literal text in a pattern does not appear in the result.
    for (char c : pattern) {
        if (c == '.') {
            afterPoint = true;
        } else if (c == ',') {
            grouped = grouped || !afterPoint;
        } else if (c == '0') {
            if (afterPoint)
                ++requiredFrac;
            else
                ++minWhole;
        } else if (c == '#') {
            if (afterPoint)
                ++optionalFrac;
        }
    }
    return Assemble(ToDecimal(value), minWhole, grouped, requiredFrac, optionalFrac);
}

} // namespace

std::string NumberFormat::Format(double value, std::string_view pattern) { return FormatImpl(value, pattern); }

std::string NumberFormat::Format(int64_t value, std::string_view pattern) { return FormatImpl(value, pattern); }

// An item is "{index}" or "{index:format}". One that cannot be resolved is copied as written, so
// "{5}" with a single argument stays "{5}".
std::string NumberFormat::Compose(std::string_view pattern, std::initializer_list<double> args) {
    std::vector<double> values(args);
    std::string out;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '{') {
            const size_t close = pattern.find('}', i);
            if (close == std::string_view::npos) {
                out.append(pattern.substr(i));
                break;
            }
            std::string_view item = pattern.substr(i + 1, close - i - 1);
            const size_t colon = item.find(':');
            std::string_view indexText = item.substr(0, colon);
            std::string_view format = colon == std::string_view::npos ? std::string_view() : item.substr(colon + 1);
            size_t index = 0;
            auto parsed = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
            // The index must be digits from end to end, which leaves "{}" and "{0 }" untouched.
            if (parsed.ec != std::errc() || parsed.ptr != indexText.data() + indexText.size() || index >= values.size()) {
                out.append(pattern.substr(i, close - i + 1));
            } else {
                const double v = values[index];
                // Whole numbers keep integer formatting (no "2.0" for "{0}").
                if (std::trunc(v) == v && std::abs(v) < 9.0e18)
                    out += Format(static_cast<int64_t>(v), format);
                else
                    out += Format(v, format);
            }
            i = close + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string NumberFormat::WholeHours(double hours) {
    // Truncating first matters because "f0" rounds: 1.9 hours shows as 1, not 2.
    return Compose("{0:f0}시간", {std::isfinite(hours) ? std::trunc(hours) : 0.0});
}

} // namespace hero

#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace hero {

// The one number formatter of the screens. Patterns, as the game's texts write them:
//   custom:    "00" (at least two digits), "0.##", "0.#" (optional decimals), "0.00" (fixed
//              decimals), "#,##0", "#,###0.00" (groups of three), "#,###0";
//   standard:  "f0".."f9" (fixed decimals), "p0".."p9" (a ratio as a percentage: 0.123 "p1" is
//              "12.3%"), "n0".."n9" (groups and fixed decimals);
//   composite: "{0:00}:{1:00}", "{0:00}시간 {1:00}분", "{0}" with arguments by index.
// Rounding is half away from zero on the number's shortest decimal form (1.005 "0.00" is "1.01").
// A value that is not finite formats as "0".
class NumberFormat {
public:
    static std::string Format(double value, std::string_view pattern);
    static std::string Format(int64_t value, std::string_view pattern);
    static std::string Format(int value, std::string_view pattern) { return Format(static_cast<int64_t>(value), pattern); }
    // A composite pattern with "{index}" or "{index:pattern}" items; other text is kept as is.
    static std::string Compose(std::string_view pattern, std::initializer_list<double> args);
    // "{0:f0}시간" of whole hours: the fraction is dropped, never rounded up.
    static std::string WholeHours(double hours);
    // Currency labels ("#,##0").
    static std::string Currency(int64_t value) { return Format(value, "#,##0"); }
};

} // namespace hero

#pragma once
// Stand-in until the shared number formatter lands.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace hero::NumberFormat {
inline std::string Integer(int64_t v) { return std::to_string(v); }
inline std::string Decimal2(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}
} // namespace hero::NumberFormat

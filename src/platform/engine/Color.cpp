/*
 * Converts between colour text, bytes and float channels. Parse tries the name table only when
 * there is no leading '#', then reads whatever is left as hex, so "red" and "FF0000" both work
 * while "#red" gives nullopt.
 */
#include "platform/engine/Color.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace hero {
namespace {

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

struct Named {
    const char* name;
    Color color;
};

// Keys are lowercase because Parse lowers its input before comparing. Some differ from the
// constants of the same name: "green" is (0, 128, 0), while Color::Green() is listed as "lime".
const Named NAMED[] = {
    {"white", Color::White()},   {"black", Color::Black()},
    {"red", Color::Red()},       {"green", Color::FromBytes(0, 128, 0)},
    {"lime", Color::Green()},    {"blue", Color::Blue()},
    {"yellow", Color::FromBytes(255, 255, 0)}, {"cyan", Color::FromBytes(0, 255, 255)},
    {"magenta", Color::FromBytes(255, 0, 255)}, {"grey", Color::Gray()},
    {"gray", Color::Gray()},     {"orange", Color::FromBytes(255, 165, 0)},
    {"purple", Color::FromBytes(128, 0, 128)}, {"brown", Color::FromBytes(165, 42, 42)},
    {"silver", Color::FromBytes(192, 192, 192)}, {"navy", Color::FromBytes(0, 0, 128)},
    {"clear", Color::Clear()},
};

} // namespace

std::optional<Color> Color::Parse(std::string_view text) {
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    else {
        std::string lower(text);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const Named& n : NAMED)
            if (lower == n.name)
                return n.color;
    }
    if (text.size() != 6 && text.size() != 8)
        return std::nullopt;
    // Alpha starts at 255, so six digits give an opaque colour and eight overwrite it.
    uint8_t bytes[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // "A5" gives 10 * 16 + 5 = 165.
        bytes[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
}

uint8_t Color::ToByte(float channel) {
    // Clamping first keeps the cast within a byte; 0.5 becomes 127.5, which lround takes to 128.
    float v = std::clamp(channel, 0.f, 1.f) * 255.f;
    return static_cast<uint8_t>(std::lround(v));
}

} // namespace hero

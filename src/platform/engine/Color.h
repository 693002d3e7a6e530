#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace hero {

// Linear RGBA, each channel 0..1.
struct Color {
    float r = 1.f;
    float g = 1.f;
    float b = 1.f;
    float a = 1.f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;

    // 0..255 channels.
    static constexpr Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    }
    // "#RRGGBB", "#RRGGBBAA" (the '#' optional) or a named colour such as "red"; nullopt otherwise.
    static std::optional<Color> Parse(std::string_view text);
    // Channel as a byte, rounded and clamped.
    static uint8_t ToByte(float channel);

    static constexpr Color White() { return {1.f, 1.f, 1.f, 1.f}; }
    static constexpr Color Black() { return {0.f, 0.f, 0.f, 1.f}; }
    static constexpr Color Clear() { return {0.f, 0.f, 0.f, 0.f}; }
    static constexpr Color Red() { return {1.f, 0.f, 0.f, 1.f}; }
    static constexpr Color Green() { return {0.f, 1.f, 0.f, 1.f}; }
    static constexpr Color Blue() { return {0.f, 0.f, 1.f, 1.f}; }
    static constexpr Color Yellow() { return {1.f, 235.f / 255.f, 4.f / 255.f, 1.f}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1.f}; }
};

} // namespace hero

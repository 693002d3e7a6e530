#include "hub/Utf8Chars.h"

namespace hero::utf8 {

namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte length of the character starting at `i`: its lead byte's run of continuation bytes,
// capped by what the lead byte announces.
size_t CharLength(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t want = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    size_t n = 1;
    while (n < want && i + n < text.size() && IsContinuation(static_cast<unsigned char>(text[i + n])))
        ++n;
    return n;
}
} // namespace

size_t CountChars(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i))
        ++count;
    return count;
}

std::string_view PrefixChars(std::string_view text, size_t count) {
    size_t i = 0;
    for (size_t n = 0; n < count && i < text.size(); ++n)
        i += CharLength(text, i);
    return text.substr(0, i);
}

} // namespace hero::utf8

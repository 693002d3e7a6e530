#include "platform/json/JsonRepair.h"

#include <cstdint>

namespace hero::JsonRepair {
namespace {

constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";

bool Continuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return c >= low && c <= high;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of "\uXXXX" at text[at] (at points at the backslash), or -1.
int EscapeAt(const std::string& text, size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    int value = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        int digit = HexValue(text[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

bool High(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool Low(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

std::string_view StripBom(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return text;
}

size_t RepairUtf8(std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // Most answers are clean: find the first fault before copying anything.
    size_t i = 0;
    std::string out;
    size_t replaced = 0;
    size_t copiedUpTo = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        }
        size_t valid = 0;  // bytes of a well-formed prefix
        if (length > 0) {
            valid = 1;
            if (i + 1 < n && Continuation(s[i + 1], low, high)) {
                valid = 2;
                while (valid < length && i + valid < n && Continuation(s[i + valid]))
                    ++valid;
            }
        }
        if (length > 0 && valid == length) {
            i += length;
            continue;
        }
        // An ill-formed subpart: the lead byte and the continuations that fit it.
        size_t bad = valid == 0 ? 1 : valid;
        out.append(text, copiedUpTo, i - copiedUpTo);
        out.append(REPLACEMENT);
        ++replaced;
        i += bad;
        copiedUpTo = i;
    }
    if (replaced == 0)
        return 0;
    out.append(text, copiedUpTo, n - copiedUpTo);
    text = std::move(out);
    return replaced;
}

size_t RepairLoneSurrogates(std::string& text) {
    size_t replaced = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (!inString) {
            if (c == '"')
                inString = true;
            continue;
        }
        if (c == '"') {
            inString = false;
            continue;
        }
        if (c != '\\')
            continue;
        int unit = EscapeAt(text, i);
        if (unit < 0) {
            ++i;  // a two-character escape such as \" or \\ stays as it is
            continue;
        }
        if (High(unit) && Low(EscapeAt(text, i + 6))) {
            i += 11;
            continue;
        }
        if (High(unit) || Low(unit)) {
            text.replace(i + 2, 4, "FFFD");
            ++replaced;
        }
        i += 5;
    }
    return replaced;
}

} // namespace hero::JsonRepair

/*
 * Decodes, measures, cuts, repairs and writes UTF-8 text. DecodeAt does the checking, and the
 * walking functions advance by the length it reports. That length is at least 1 even for malformed
 * input, so their loops end.
 */
#include "platform/text/Utf8.h"

namespace hero::utf8 {

Decoded DecodeAt(std::string_view text, size_t offset) {
    // Through unsigned char, since a signed char would spoil the comparisons and shifts for bytes
    // above 0x7F.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(offset);
    if (lead < 0x80)
        return {lead, 1, true};
    size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte's high bits give the length and its low bits start the code point; min is the
    // smallest value that needs that length. E2 82 AC starts with 2, becomes 0x82, then 0x20AC.
    if ((lead & 0xE0) == 0xC0) {
        len = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        // A continuation byte in lead position, or F8 and above.
        return {REPLACEMENT, 1, false};
    }
    if (offset + len > text.size())
        return {REPLACEMENT, 1, false};
    for (size_t k = 1; k < len; ++k) {
        unsigned char c = byte(offset + k);
        if ((c & 0xC0) != 0x80)
            return {REPLACEMENT, 1, false};
        cp = (cp << 6) | (c & 0x3F);
    }
    // Below min means overlong: C0 80 decodes to 0, which fits in one byte.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {REPLACEMENT, 1, false};
    return {cp, len, true};
}

size_t Count(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); i += DecodeAt(text, i).length)
        ++n;
    return n;
}

std::string_view CutChars(std::string_view text, size_t maxChars) {
    size_t i = 0;
    for (size_t n = 0; i < text.size() && n < maxChars; ++n)
        i += DecodeAt(text, i).length;
    return text.substr(0, i);
}

// For "a€" (1 + 3 bytes) and a limit of 3 the result is "a".
std::string_view CutBytes(std::string_view text, size_t maxBytes) {
    size_t i = 0;
    while (i < text.size()) {
        size_t len = DecodeAt(text, i).length;
        if (i + len > maxBytes)
            break;
        i += len;
    }
    return text.substr(0, i);
}

// Walks from the start so that boundaries agree with DecodeAt on malformed text too; the cost
// grows with the offset. In "a€", offset 4 gives 1, and an offset past the end is clamped.
size_t PreviousBoundary(std::string_view text, size_t offset) {
    if (offset > text.size())
        offset = text.size();
    size_t start = 0;
    for (size_t i = 0; i < offset;) {
        start = i;
        i += DecodeAt(text, i).length;
    }
    return start;
}

bool IsValid(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        Decoded d = DecodeAt(text, i);
        // Tests the flag, not the code point, because a properly encoded U+FFFD is valid text.
        if (!d.valid)
            return false;
        i += d.length;
    }
    return true;
}

void Append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = REPLACEMENT;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // 0x20AC is written as E2 82 AC: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Sanitize(std::string_view text) {
    std::string out;
    // Only a first estimate: each malformed byte grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        Decoded d = DecodeAt(text, i);
        if (d.valid)
            out.append(text.substr(i, d.length));
        else
            Append(out, REPLACEMENT);
        i += d.length;
    }
    return out;
}

bool IsBlank(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x180E: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x2060:
    case 0x3000: case 0x3164: case 0xFEFF: case 0xFFA0: case 0x115F: case 0x1160:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200D; // en quad .. zero width joiner
    }
}

bool IsBlankText(std::string_view text) {
    for (char32_t c : CodePoints(text))
        if (!IsBlank(c))
            return false;
    return true;
}

// Judges one code point at a time. The joiner U+200D counts here and in IsBlank as well, so the
// two tests overlap.
bool IsPictograph(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || // pictographs, emoticons, transport, flags, modifiers
           (c >= 0x2600 && c <= 0x27BF) ||   // miscellaneous symbols and dingbats
           (c >= 0x2B00 && c <= 0x2BFF) ||   // stars, arrows drawn as emoji
           c == 0xFE0F || c == 0x200D || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}

} // namespace hero::utf8

/*
 * Mends text that a strict JSON parser would refuse, changing only the faulty places. StripBom
 * merely narrows a view, while the two Repair functions edit the string in place and return how
 * many replacements they made. RepairLoneSurrogates tracks string literals and reads escapes
 * through EscapeAt, whose -1 for anything malformed or cut short also serves as its bounds check.
 */
#include "platform/json/JsonRepair.h"

#include "platform/text/Utf8.h"

namespace hero::JsonRepair {
namespace {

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
    // One pass that copies only once a fault is found: a table-sized answer with one bad name
    // must not cost a frame.
    std::string out;
    size_t replaced = 0;
    size_t copied = 0;
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        utf8::Decoded d = utf8::DecodeAt(text, i);
        if (!d.valid) {
            // Copies the good run since the last fault, then skips the bad bytes. For "ab", one
            // bad byte and "cd", out gets "ab" and U+FFFD, and the tail "cd" is added after the
            // loop.
            out.append(text, copied, i - copied);
            utf8::Append(out, utf8::REPLACEMENT);
            copied = i + d.length;
            ++replaced;
        }
        i += d.length;
    }
    if (replaced == 0)
        return 0;
    out.append(text, copied, text.size() - copied);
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
            // Four digits replace four, so the length and the index stay right. After a high unit
            // only its own escape is passed, so a valid pair right behind it is still recognised.
            text.replace(i + 2, 4, "FFFD");
            ++replaced;
        }
        i += 5;
    }
    return replaced;
}

} // namespace hero::JsonRepair

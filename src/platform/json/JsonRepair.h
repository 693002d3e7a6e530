#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace hero {

// Repairs of answer text that a real server may send and a strict parser refuses whole: a
// leading byte-order mark, bytes that are not UTF-8 (a text cut mid-character in the server's
// database) and escapes of lone surrogates.
namespace JsonRepair {

// The text without a leading UTF-8 byte-order mark.
std::string_view StripBom(std::string_view text);

// Replaces every byte that is not part of a well-formed UTF-8 character with U+FFFD, by the
// rule of the shared UTF-8 helper, keeping every valid character. Returns the number of
// replacements.
size_t RepairUtf8(std::string& text);

// Replaces each escape of a surrogate that is not half of a pair with the escape of U+FFFD,
// inside JSON string literals only. Returns the number of replacements.
size_t RepairLoneSurrogates(std::string& text);

} // namespace JsonRepair
} // namespace hero

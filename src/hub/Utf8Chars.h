#pragma once
#include <cstddef>
#include <string_view>

namespace hero::utf8 {

// Unicode characters in UTF-8 text: a lead byte starts one, continuation bytes belong to it; a
// stray continuation byte counts as a character of its own, so damaged text still advances.
size_t CountChars(std::string_view text);
// The first `count` characters, never cut inside one.
std::string_view PrefixChars(std::string_view text, size_t count);

} // namespace hero::utf8

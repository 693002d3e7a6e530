/*
 * Pins down how the UTF-8 helpers treat well-formed, broken and blank text. Lengths and cuts are
 * measured either in code points or in bytes, and the two differ as soon as text leaves ASCII.
 * Broken input is expected to give a defined result in each helper tested with it, with bad bytes
 * handled one at a time.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/Utf8.h"

namespace hero::test {

namespace {
struct CountCase {
    const char* what;
    std::string text;
    size_t chars;
    bool valid;
};
} // namespace

TEST(Utf8, CountsCharactersAndFlagsEveryKindOfBrokenSequence) {
    // Each byte that belongs to no valid sequence counts as one character: "a\xED\x9E" gives 1 + 2
    // = 3. Literals such as "\x80" "b" are split because a hex escape would otherwise take the b
    // as another digit.
    const CountCase cases[] = {
        {"empty", "", 0, true},
        {"ascii", "ab c", 4, true},
        {"hangul", "히어로", 3, true},
        {"emoji outside the basic plane counts once", "a\xF0\x9F\x98\x80", 2, true},
        {"stray continuation byte", "a\x80" "b", 3, false},
        {"truncated three-byte sequence at the end", "a\xED\x9E", 3, false},
        {"overlong slash", "\xC0\xAF", 2, false},
        {"surrogate half", "\xED\xA0\x80", 3, false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 4, false},
        {"lead byte followed by ascii", "\xE0" "ab", 3, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::Count(c.text), c.chars) << c.what;
        EXPECT_EQ(utf8::IsValid(c.text), c.valid) << c.what;
    }
}

TEST(Utf8, CutsOnlyAtCharacterBoundaries) {
    const std::string name = "가나다ab";
    EXPECT_EQ(utf8::CutChars(name, 2), "가나");
    // A limit beyond the end returns the whole text.
    EXPECT_EQ(utf8::CutChars(name, 10), name);
    EXPECT_EQ(utf8::CutBytes(name, 4), "가");     // the second syllable would need 6 bytes
    EXPECT_EQ(utf8::CutBytes(name, 9), "가나다");
    EXPECT_EQ(utf8::CutBytes(name, 0), "");
    // A broken text is still cut without reading past its end.
    EXPECT_EQ(utf8::CutChars("a\xE0", 5), "a\xE0");
    // The name has 3 * 3 + 2 = 11 bytes and ends in a one-byte letter, so the boundary before 11
    // is 10. A lone three-byte syllable steps back to 0, and 0 stays 0.
    EXPECT_EQ(utf8::PreviousBoundary(name, name.size()), name.size() - 1);
    EXPECT_EQ(utf8::PreviousBoundary("가", 3), 0u);
    EXPECT_EQ(utf8::PreviousBoundary("", 0), 0u);
}

TEST(Utf8, SanitizeReplacesBadBytesAndKeepsGoodOnes) {
    EXPECT_EQ(utf8::Sanitize("히\xFF" "a"), "히\xEF\xBF\xBD" "a");
    // EF BF BD encodes U+FFFD. Two bad bytes give two replacements, so the text grows from 2 bytes
    // to 6.
    EXPECT_EQ(utf8::Sanitize("\xE0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(utf8::Sanitize("정상"), "정상");
    EXPECT_TRUE(utf8::IsValid(utf8::Sanitize("\xC3\x28\xA0\xA1\xF0\x28\x8C\xBC")));

    // Round trip through sequences of 1, 3 and 4 bytes: 8 bytes decode to 3 code points, and
    // appending those restores the same 8 bytes.
    std::u32string decoded;
    for (char32_t c : utf8::CodePoints("a가\xF0\x9F\x98\x80"))
        decoded += c;
    EXPECT_EQ(decoded, U"a가\U0001F600");
    std::string round;
    for (char32_t c : decoded)
        utf8::Append(round, c);
    EXPECT_EQ(round, "a가\xF0\x9F\x98\x80");
}

TEST(Utf8, BlankTextIsSpacesOfAnyKindOnly) {
    // Empty text counts as blank too.
    EXPECT_TRUE(utf8::IsBlankText(""));
    EXPECT_TRUE(utf8::IsBlankText("  "));
    EXPECT_TRUE(utf8::IsBlankText("\xE3\x80\x80\xE3\x80\x80"));       // ideographic spaces
    EXPECT_TRUE(utf8::IsBlankText("\xE3\x85\xA4\xE3\x85\xA4"));       // Hangul filler
    EXPECT_TRUE(utf8::IsBlankText(" \xE2\x80\x8B"));                 // zero-width space
    EXPECT_FALSE(utf8::IsBlankText(" a "));
    EXPECT_FALSE(utf8::IsBlankText("가 나"));
}

} // namespace hero::test

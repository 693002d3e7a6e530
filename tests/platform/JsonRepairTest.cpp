/*
 * Checks how damaged text is made readable as JSON: first the repair of ill-formed UTF-8 by
 * itself, then a full parse that also copes with a byte-order mark and unpaired surrogate escapes.
 * Both tests walk a table and compare the repaired text as well as the reported counts, so a
 * repair that goes uncounted fails too. Damage to the JSON structure itself is still an error.
 */
#include <gtest/gtest.h>

#include "platform/json/Json.h"
#include "platform/json/JsonRepair.h"

namespace hero {
namespace {

// Every byte of ill-formed UTF-8 becomes one U+FFFD; valid text is untouched.
TEST(JsonRepair, Utf8RepairKeepsValidTextAndReplacesEachBadSubpart) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string in, out;
        size_t replaced;
    };
    // The count is per byte, not per character: a syllable cut after two of its three bytes gives
    // two marks and a count of 2.
    const Case cases[] = {
        {"ASCII and Hangul", "ab 용사", "ab 용사", 0},
        {"four-byte character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 0},
        {"syllable cut at the end", "용\xEC\x82", "용" + R + R, 2},
        {"syllable cut before a quote", "\"\xEC\x82\"", "\"" + R + R + "\"", 2},
        {"lone continuation bytes", "a\x80\xBF" "b", "a" + R + R + "b", 2},
        {"overlong two-byte form", "\xC0\xAF", R + R, 2},
        {"overlong three-byte form", "\xE0\x80\xAF", R + R + R, 3},
        {"encoded surrogate", "\xED\xA0\x80", R + R + R, 3},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R, 4},
        {"bytes that never start a character", "\xFE\xFF", R + R, 2},
        {"four-byte character cut", "\xF0\x9F\x98" "x", R + R + R + "x", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // RepairUtf8 changes its argument in place, so it works on a copy of the table's text.
        std::string text = c.in;
        EXPECT_EQ(JsonRepair::RepairUtf8(text), c.replaced);
        EXPECT_EQ(text, c.out);
    }
}

TEST(JsonRepair, ParseRepairedReadsWhatParseRefuses) {
    struct Case {
        const char* name;
        std::string in;
        std::string nick;
        bool bom;
        size_t bad, lone;
    };
    // In the row with two high surrogates the first has no partner and is replaced, while the
    // second pairs with the low one to form U+10000; hence a count of 1.
    const Case cases[] = {
        {"clean", R"({"n":"용사"})", "용사", false, 0, 0},
        {"byte-order mark", "\xEF\xBB\xBF{\"n\":\"a\"}", "a", true, 0, 0},
        {"cut syllable", "{\"n\":\"용\xEC\x82\"}", "용\uFFFD\uFFFD", false, 2, 0},
        {"lone high surrogate", R"({"n":"\uD834x"})", "\uFFFDx", false, 0, 1},
        {"two high surrogates in a row", R"({"n":"\ud800\ud800\udc00"})", "\uFFFD\U00010000", false, 0, 1},
        {"escaped backslash before u", R"({"n":"\\ud800"})", "\\ud800", false, 0, 0},
        {"surrogate-looking text in a key stays a key", R"({"\\udc00":1,"n":"\udc00"})", "\uFFFD", false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonValue::Repairs repairs;
        std::string error;
        auto value = JsonValue::ParseRepaired(c.in, &error, &repairs);
        ASSERT_TRUE(value.has_value()) << error;
        EXPECT_EQ(value->GetText("n"), c.nick);
        EXPECT_EQ(repairs.bom, c.bom);
        EXPECT_EQ(repairs.badBytes, c.bad);
        EXPECT_EQ(repairs.loneSurrogates, c.lone);
    }
    // Text that is broken beyond its characters is still refused, with a reason.
    std::string error;
    EXPECT_FALSE(JsonValue::ParseRepaired("{\"n\":\"\xEC", &error).has_value());
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace hero

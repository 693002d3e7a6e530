/*
 * Pins the exact bytes and the failure behaviour of the cipher, JSON and byte stream helpers. Most
 * tests walk a table of inputs with expected results, and fixed reference outputs stand beside the
 * round trips, since a round trip alone would also pass if both directions shared the same
 * mistake. Bad input is expected to come back as an empty result, an error text or a failed
 * reader; only writing outside a buffer throws.
 */
#include "platform/bytes/ByteStream.h"
#include "platform/crypto/Cipher.h"
#include "platform/json/Json.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace hero {
namespace {

// The key is 16 bytes long, the AES-128 key size; a shorter key is refused, as the "short" case
// below shows.
const std::string kKey = "Basket-Printer:9";

TEST(CipherTest, RoundTripsAndPadsAFullBlock) {
    struct Case {
        std::string plain;
        // Padding always adds 1 to 16 bytes, so n plain bytes give (n / 16 + 1) * 16: 0 gives 16,
        // 16 gives 32 and 31 gives 32. The Korean text counts in UTF-8 bytes, 9 + 9 + 2 = 20, and
        // gives 32.
        size_t cipherBytes;
    } cases[] = {{"", 16}, {"{}", 16}, {"0123456789abcdef", 32}, {std::string(31, 'x'), 32},
                 {"{\"nick\":\"가나다\"}", 32}};
    for (const auto& c : cases) {
        auto enc = Cipher::AesEcbEncrypt(kKey, c.plain);
        ASSERT_TRUE(enc);
        EXPECT_EQ(enc->size(), c.cipherBytes) << c.plain;
        auto b64 = Cipher::EncryptToBase64(kKey, c.plain);
        ASSERT_TRUE(b64);
        auto raw = Cipher::Base64Decode(*b64);
        ASSERT_TRUE(raw);
        EXPECT_EQ(*raw, *enc);
        auto back = Cipher::DecryptFromBase64(kKey, *b64);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.plain);
    }
}

// The 16 plain bytes become two blocks, the second made of padding alone, so 32 bytes turn into 44
// Base64 characters. The fixed text ties key, mode and padding to what another implementation
// produces.
TEST(CipherTest, KnownAnswerMatchesOpenSslCommandLine) {
    // printf '0123456789abcdef' | openssl enc -aes-128-ecb -K 4261736b65742d5072696e7465723a39 | base64
    EXPECT_EQ(*Cipher::EncryptToBase64(kKey, "0123456789abcdef"), "lUNL2hmiXQKhL4tMXsANBsPJRTAPeJaghQ9YVZBgY3c=");
}

TEST(CipherTest, RejectsWhatCannotBeAnAnswer) {
    struct Case {
        std::string body;
        std::string reason;
    } cases[] = {
        {"", "empty"},
        {"!!!!", "not Base64"},
        {"abc", "not Base64"},              // length not a multiple of four
        {"QUJD", "does not decrypt"},       // 3 bytes: not whole blocks
        {"AAAAAAAAAAAAAAAAAAAAAA==", "does not decrypt"},  // one block whose padding is invalid under this key
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Cipher::DecryptFromBase64(kKey, c.body, &error)) << c.body;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.body << ": " << error;
    }
    std::string error;
    auto good = Cipher::EncryptToBase64(kKey, "{\"a\":1}");
    // Decrypting with the wrong key usually breaks the padding, but the result can look valid by
    // chance. The check therefore accepts either no result or a different text, and does not
    // demand a failure.
    EXPECT_FALSE(Cipher::DecryptFromBase64("another-key-16by", *good, &error).value_or("") == "{\"a\":1}");
    EXPECT_FALSE(Cipher::AesEcbEncrypt("short", "x"));
}

TEST(CipherTest, Base64IsStandardAndStrict) {
    // The bits 11111011 11111111 split into 62, 63 and 60, which are '+', '/' and '8'. These two
    // bytes thus reach both characters in which the standard and URL-safe alphabets differ.
    EXPECT_EQ(Cipher::Base64Encode("\xfb\xff"), "+/8=");
    EXPECT_EQ(*Cipher::Base64Decode("+/8=\r\n"), "\xfb\xff");
    EXPECT_FALSE(Cipher::Base64Decode("-_8="));  // URL-safe alphabet is not accepted
    // Padding is valid only at the end: here data follows it, and in the next case it comes first.
    EXPECT_FALSE(Cipher::Base64Decode("Zg=a"));
    EXPECT_FALSE(Cipher::Base64Decode("=Zg="));
}

TEST(CipherTest, ReceiptSignature) {
    std::string sig = Cipher::HmacSha256Base64("key", "The quick brown fox jumps over the lazy dog");
    // RFC 4231-style reference value for this well-known input.
    EXPECT_EQ(sig, "97yD9DBThCSxMpjmqm+xQ+9NWaFJRhdZl0edvC0aPNg=");
    EXPECT_TRUE(Cipher::SameText(sig, sig));
    EXPECT_FALSE(Cipher::SameText(sig, sig.substr(1)));
}

TEST(JsonValueTest, TypedReadsWithDefaults) {
    auto v = JsonValue::Parse(
        R"({"i":12,"neg":-3,"big":9007199254740993,"f":1.5,"s":"가나","t":true,"n":null,"o":{"x":[1,2,3]},)"
        R"("sNum":"5","huge":1e300,"ubig":18446744073709551615})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetInt("i"), 12);
    EXPECT_EQ(v->GetInt("neg"), -3);
    // This is 2^53 + 1, which a double cannot hold, so a reader that went through double would
    // return a value one lower.
    EXPECT_EQ(v->GetLong("big"), 9007199254740993LL);
    EXPECT_FLOAT_EQ(v->GetFloat("f"), 1.5f);
    // The fraction is dropped: 1.5 reads as 1.
    EXPECT_EQ(v->GetInt("f"), 1);
    EXPECT_EQ(v->GetText("s"), "가나");
    EXPECT_TRUE(v->GetBool("t"));
    // Absent or non-numeric numbers read as 0, absent texts as none.
    EXPECT_EQ(v->GetInt("missing"), 0);
    EXPECT_EQ(v->GetInt("s"), 0);
    EXPECT_EQ(v->GetInt("sNum"), 0);
    EXPECT_EQ(v->GetInt("n"), 0);
    EXPECT_FALSE(v->GetString("missing"));
    EXPECT_FALSE(v->GetString("i"));
    // Numbers too large for the requested type stop at its maximum instead of wrapping. The 64-bit
    // read of 2^64 - 1 does the same.
    EXPECT_EQ(v->GetInt("huge"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(v->GetLong("ubig"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ((*v)["o"]["x"].Size(), 3u);
    EXPECT_EQ((*v)["o"]["x"][2].AsInt(), 3);
    // A missing index, or a key looked up on a number, yields a value that does not exist, so
    // lookups can be chained without a check at each step.
    EXPECT_FALSE((*v)["o"]["x"][3].Exists());
    EXPECT_FALSE((*v)["i"]["deeper"]["still"].Exists());
    EXPECT_EQ((*v)["o"].ToString(), R"({"x":[1,2,3]})");
    EXPECT_EQ(JsonValue()["x"].ToString(), "");
}

TEST(JsonValueTest, IterationKeepsDocumentOrderAndOutlivesTheParse) {
    JsonValue inner;
    {
        auto v = JsonValue::Parse(R"({"list":[{"id":3},{"id":1},{"id":2}],"b":1,"a":2})");
        ASSERT_TRUE(v);
        // inner is used after v has gone out of scope, so a child value must keep its data alive
        // without the parent it was taken from.
        inner = (*v)["list"];
        std::string keys;
        v->ForEachMember([&](std::string_view k, const JsonValue&) { keys += std::string(k) + ","; });
        EXPECT_EQ(keys, "list,b,a,");
    }
    std::vector<int> ids;
    inner.ForEach([&](const JsonValue& e) { ids.push_back(e.GetInt("id")); });
    EXPECT_EQ(ids, (std::vector<int>{3, 1, 2}));
}

TEST(JsonValueTest, MalformedTextIsAnErrorNotACrash) {
    for (const char* text : {"", "{", "{\"a\":}", "[1,2", "nul", "{\"a\":1}}", "\xff\xfe"}) {
        // A new string for each text proves that this very parse filled in the error.
        std::string error;
        EXPECT_FALSE(JsonValue::Parse(text, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

// Numbers are little-endian, so 1001 = 0x03E9 is written as E9 03. Text and byte arrays carry a
// four-byte length that counts bytes, not characters: the single Korean letter gives length 3 and
// 7 bytes in all.
TEST(ByteStreamTest, GoldenEncodings) {
    struct Case {
        std::function<int(Bytes&)> write;
        int size;
        Bytes expected;
    } cases[] = {
        {[](Bytes& b) { return bytestream::Write(b, std::string_view("가"), 0); }, bytestream::Size(0, "가"),
         {0x03, 0, 0, 0, 0xEA, 0xB0, 0x80}},
        {[](Bytes& b) { return bytestream::Write(b, int16_t(1001), 0); }, bytestream::Size(0, int16_t(0)), {0xE9, 0x03}},
        {[](Bytes& b) { return bytestream::Write(b, int32_t(12), 0); }, bytestream::Size(0, int32_t(0)), {0x0C, 0, 0, 0}},
        {[](Bytes& b) { return bytestream::Write(b, 1.5f, 0); }, bytestream::Size(0, 0.0f), {0, 0, 0xC0, 0x3F}},
        {[](Bytes& b) { return bytestream::Write(b, int64_t(-2), 0); }, bytestream::Size(0, int64_t(0)),
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {[](Bytes& b) { return bytestream::Write(b, std::string_view(""), 0); }, bytestream::Size(0, ""), {0, 0, 0, 0}},
        {[](Bytes& b) { return bytestream::Write(b, Bytes{}, 0); }, bytestream::Size(0, Bytes{}), {0, 0, 0, 0}},
        {[](Bytes& b) { return bytestream::Write(b, true, 0); }, bytestream::Size(0, false), {0x01}},
    };
    for (const auto& c : cases) {
        // The buffer gets exactly the measured size, so a Size that is too small makes Write throw
        // and one that is too large fails the comparison.
        Bytes out(static_cast<size_t>(c.size));
        EXPECT_EQ(c.write(out), c.size);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(ByteStreamTest, WriterAndReaderAgree) {
    ByteWriter w;
    w.Bool(true).Short(-7).Int(-123456).Long(INT64_MIN).Float(-0.25f).Double(3.5).String("칼").ByteArray(
        reinterpret_cast<const uint8_t*>("ab"), 2);
    // The encoding holds no type marks, so the reads must follow the order of the writes exactly.
    // AtEnd then confirms that nothing was left over.
    ByteReader r(w.Data());
    EXPECT_TRUE(r.Bool());
    EXPECT_EQ(r.Short(), -7);
    EXPECT_EQ(r.Int(), -123456);
    EXPECT_EQ(r.Long(), INT64_MIN);
    EXPECT_FLOAT_EQ(r.Float(), -0.25f);
    EXPECT_DOUBLE_EQ(r.Double(), 3.5);
    EXPECT_EQ(r.String(), "칼");
    EXPECT_EQ(r.ByteArray(), (Bytes{'a', 'b'}));
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(r.AtEnd());
}

TEST(ByteStreamTest, WriteBeyondTheMeasuredRecordThrows) {
    Bytes out(3);
    EXPECT_THROW(bytestream::Write(out, int32_t(1), 0), std::out_of_range);
    // Two bytes at offset 2 would need index 3, one past the end. The empty text below fails too,
    // because its length prefix alone takes four bytes.
    EXPECT_THROW(bytestream::Write(out, int16_t(1), 2), std::out_of_range);
    EXPECT_THROW(bytestream::Write(out, std::string_view(""), 0), std::out_of_range);
}

TEST(ByteStreamTest, HostileLengthsFailStickyWithoutReadingOutside) {
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
        {"length beyond end", {0x10, 0, 0, 0, 'a', 'b'}},
        {"huge length", {0xFF, 0xFF, 0xFF, 0x7F}},
        {"truncated prefix", {0x01, 0x00}},
    };
    for (const auto& c : cases) {
        ByteReader r(c.data);
        // The second case claims 16 bytes where 2 follow, and the third claims 2^31 - 1, which
        // would overflow a 32-bit sum with the offset. After the first failure, later reads give
        // zero and nothing remains to be read.
        EXPECT_EQ(r.String(), "") << c.name;
        EXPECT_FALSE(r.Ok()) << c.name;
        EXPECT_EQ(r.Int(), 0) << c.name;  // sticky
        EXPECT_EQ(r.Remaining(), 0u) << c.name;
    }
}

} // namespace
} // namespace hero

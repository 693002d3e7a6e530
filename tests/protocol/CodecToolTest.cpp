/*
 * Pins down the byte layout of binary records and the behaviour of the encrypt and decrypt tools.
 * The record is measured field by field, written in the same order and read back, with the running
 * size or offset passed from one call to the next. The tools run in process on string streams, so
 * status, output and error text can be checked separately. Their key comes from the AppSettings
 * singleton, which is reset around the tests so that a key set in one does not reach the next.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "platform/crypto/Cipher.h"
#include "platform/settings/AppSettings.h"
#include "protocol/Crypto.h"
#include "protocol/CryptoTool.h"
#include "protocol/NetworkManager.h"

namespace hero::test {
namespace {

using Net = NetworkManager;

// Golden bytes of each field kind through the measuring and writing pair, in one record whose
// writing pass ends exactly at the measured end.
TEST(ByteStreamTest, RecordGoldenBytes) {
    int size = 0;
    size = Net::AddbyteStreamSize(size, true);
    size = Net::AddbyteStreamSize(size, int16_t{1001});
    size = Net::AddbyteStreamSize(size, int32_t{12});
    size = Net::AddbyteStreamSize(size, int64_t{-2});
    size = Net::AddbyteStreamSize(size, 1.5f);
    size = Net::AddbyteStreamSize(size, 0.5);
    size = Net::AddbyteStreamSize(size, "가");
    size = Net::AddbyteStreamSize(size, std::string());
    size = Net::AddbyteStreamSize(size, Bytes{0xAB});
    // Strings and byte arrays carry a 4-byte length before their data: "가" is 3 bytes in UTF-8, so
    // 7 in all, the empty string is the length alone, and the one-byte array takes 5. The total is
    // 43.
    ASSERT_EQ(size, 1 + 2 + 4 + 8 + 4 + 8 + 7 + 4 + 5);

    Bytes out(static_cast<size_t>(size));
    int seek = 0;
    seek = Net::AddByteStreamData(out, true, seek);
    seek = Net::AddByteStreamData(out, int16_t{1001}, seek);
    seek = Net::AddByteStreamData(out, int32_t{12}, seek);
    seek = Net::AddByteStreamData(out, int64_t{-2}, seek);
    seek = Net::AddByteStreamData(out, 1.5f, seek);
    seek = Net::AddByteStreamData(out, 0.5, seek);
    seek = Net::AddByteStreamData(out, "가", seek);
    seek = Net::AddByteStreamData(out, std::string(), seek);
    seek = Net::AddByteStreamData(out, Bytes{0xAB}, seek);
    EXPECT_EQ(seek, size);
    // Numbers are little-endian: 1001 is 0x03E9, stored as E9 03. A string's length counts bytes,
    // not characters, hence 3 for one syllable.
    const Bytes golden = {0x01,                                            // bool
                          0xE9, 0x03,                                      // short 1001
                          0x0C, 0x00, 0x00, 0x00,                          // int 12
                          0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // long -2
                          0x00, 0x00, 0xC0, 0x3F,                          // float 1.5
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,  // double 0.5
                          0x03, 0x00, 0x00, 0x00, 0xEA, 0xB0, 0x80,        // "가"
                          0x00, 0x00, 0x00, 0x00,                          // ""
                          0x01, 0x00, 0x00, 0x00, 0xAB};                   // byte array
    EXPECT_EQ(out, golden);

    // A field that does not fit is an error, never a silent overrun.
    Bytes small(3);
    // Three bytes are too few for either field: the int needs 4, and "ab" needs 4 for the length
    // plus 2 for the text.
    EXPECT_THROW(Net::AddByteStreamData(small, int32_t{1}, 0), std::out_of_range);
    EXPECT_THROW(Net::AddByteStreamData(small, "ab", 0), std::out_of_range);

    // Reading it back with the bounds-checked reader; a truncated record fails instead of reading past the end.
    ByteReader reader(out);
    EXPECT_TRUE(reader.Bool());
    EXPECT_EQ(reader.Short(), 1001);
    EXPECT_EQ(reader.Int(), 12);
    EXPECT_EQ(reader.Long(), -2);
    EXPECT_EQ(reader.Float(), 1.5f);
    EXPECT_EQ(reader.Double(), 0.5);
    EXPECT_EQ(reader.String(), "가");
    EXPECT_EQ(reader.String(), "");
    EXPECT_EQ(reader.ByteArray(), Bytes{0xAB});
    EXPECT_TRUE(reader.Ok() && reader.AtEnd());
    ByteReader cut(out.data(), out.size() - 1);
    cut.Skip(out.size() - 6);
    cut.ByteArray();
    EXPECT_FALSE(cut.Ok());
}

class CryptoToolTest : public ::testing::Test {
protected:
    void SetUp() override { AppSettings::ResetInstance(); }
    void TearDown() override { AppSettings::ResetInstance(); }
    // Empties both streams first, so a check sees the latest run only; output needed later must be
    // copied before the next call. Returns the tool's status, 0 for success.
    int Run(bool encrypt, const std::string& input, std::vector<std::string> args = {}) {
        std::istringstream in(input);
        out.str("");
        err.str("");
        return encrypt ? RunEncryptTool(args, in, out, err) : RunDecryptTool(args, in, out, err);
    }
    std::ostringstream out, err;
};

TEST_F(CryptoToolTest, RoundTripWithTheConfiguredKey) {
    const std::string json = R"({"requestProtocol":"protocolLogin","nickname":"용사"})";
    ASSERT_EQ(Run(true, json), 0) << err.str();
    const std::string body = out.str();
    EXPECT_EQ(*Cipher::DecryptFromBase64("Basket-Printer:9", body), json);
    // The tool's output has one character after the cipher text, which is cut off for this direct
    // call.
    EXPECT_EQ(*Crypto::AesDecrypt(body.substr(0, body.size() - 1)), json);
    ASSERT_EQ(Run(false, body), 0) << err.str();
    EXPECT_EQ(out.str(), json);

    // Another key from the settings: the old body no longer decrypts.
    AppSettings::Instance().Set(AppSettings::CRYPTO_KEY, "0123456789abcdef");
    EXPECT_EQ(Run(false, body), 1);
    EXPECT_NE(err.str().find("decrypt"), std::string::npos);
}

TEST_F(CryptoToolTest, BadInputIsAClearMessageAndStatusOne) {
    struct Row {
        bool encrypt;
        std::string input;
        std::vector<std::string> args;
        const char* message;
    };
    // The encoded "short" is valid Base64 but holds 5 bytes, less than one 16-byte AES block, so
    // decryption refuses it. The last row has good input, which leaves the argument as the only
    // cause.
    const std::vector<Row> rows = {
        {true, "", {}, "empty"},
        {false, "", {}, "empty"},
        {false, "%%% not base64 %%%", {}, "Base64"},
        {false, Cipher::Base64Encode("short"), {}, "decrypt"},
        {true, "{}", {"--key"}, "unexpected argument"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(Run(r.encrypt, r.input, r.args), 1);
        EXPECT_NE(err.str().find(r.message), std::string::npos) << err.str();
        EXPECT_TRUE(out.str().empty());
    }
    // Nine bytes where 16 are needed; the input is fine, so the key is what fails.
    AppSettings::Instance().Set(AppSettings::CRYPTO_KEY, "too-short");
    EXPECT_EQ(Run(true, "{}"), 1);
    EXPECT_NE(err.str().find("16 bytes"), std::string::npos);
    // The key itself is never echoed.
    EXPECT_EQ(err.str().find("too-short"), std::string::npos);
}

TEST(CryptoTest, EmptyTextHasNoCipherText) {
    // There is no fixture here, so the test resets the settings itself before comparing the
    // default key below.
    AppSettings::ResetInstance();
    EXPECT_FALSE(Crypto::AesEncrypt(""));
    EXPECT_FALSE(Crypto::AesDecrypt(""));
    EXPECT_EQ(Crypto::CRYPTO_KEY(), "Basket-Printer:9");
}

} // namespace
} // namespace hero::test

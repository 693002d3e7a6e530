/*
 * Carries text through AES and Base64 in both directions and signs data with HMAC. Encryption goes
 * from Run to Base64Encode; DecryptFromBase64 goes the other way, decoding first and then
 * decrypting inside the decoded buffer, while AesEcbDecrypt uses Run with a separate output.
 * Cipher contexts sit in a unique_ptr, so the early returns free them too. The one shared state is
 * the pair table, built when first needed and read-only afterwards.
 */
#include "platform/crypto/Cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <memory>

namespace hero {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DecodeChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsSpace(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Decrypts a whole-block buffer where it lies (ECB allows it), saving a copy of a large answer.
bool DecryptInPlace(std::string_view key, std::string& data) {
    if (key.size() != 16 || data.empty() || data.size() % 16 != 0)
        return false;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return false;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, k, nullptr) != 1)
        return false;
    // Padding is checked by hand below: OpenSSL holds back the last block when it pads.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    auto* buf = reinterpret_cast<unsigned char*>(data.data());
    int len = 0;
    // With padding off, all blocks come out of this one call, so len must equal the input size and
    // no final call is needed. The buffer is overwritten even if a later check fails, so the
    // caller must then discard it.
    if (EVP_DecryptUpdate(ctx.get(), buf, &len, buf, static_cast<int>(data.size())) != 1 ||
        static_cast<size_t>(len) != data.size())
        return false;
    // The last byte gives the padding length and each padding byte repeats it: 11 bytes of text
    // end in five bytes of value 5, and the resize cuts 16 back to 11.
    unsigned char pad = buf[data.size() - 1];
    if (pad == 0 || pad > 16)
        return false;
    unsigned char bad = 0;
    for (size_t i = data.size() - pad; i < data.size(); ++i)
        bad |= static_cast<unsigned char>(buf[i] ^ pad);
    if (bad)
        return false;
    data.resize(data.size() - pad);
    return true;
}

std::optional<std::string> Run(std::string_view key, std::string_view input, bool encrypt) {
    if (key.size() != 16)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, k, nullptr, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
    // Encrypting adds up to one whole block: 5 bytes become 16, and 16 become 32. The real length
    // is known only after the final call, hence the resize below.
    std::string out(input.size() + 16, '\0');
    int len1 = 0;
    int len2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &len1, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1)
        return std::nullopt;
    if (EVP_CipherFinal_ex(ctx.get(), o + len1, &len2) != 1)
        return std::nullopt;
    out.resize(static_cast<size_t>(len1 + len2));
    return out;
}

} // namespace

std::string Cipher::Base64Encode(std::string_view bytes) {
    std::string out;
    // Reserves room for the tail too, though the resize covers whole groups only: 5 bytes reserve
    // 8 characters and size the text to 4. Adding the tail then needs no reallocation.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    out.resize(bytes.size() / 3 * 4);
    char* o = out.data();
    for (; i + 3 <= bytes.size(); i += 3, o += 4) {
        // Three bytes make 24 bits, cut into four 6-bit indexes from the top: "Man" is 0x4D616E,
        // giving 19, 22, 5 and 46, or "TWFu".
        uint32_t v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        o[0] = kAlphabet[(v >> 18) & 63];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = kAlphabet[(v >> 6) & 63];
        o[3] = kAlphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    // One byte fills the first character and the top 2 bits of the second, whose other bits are
    // zero: "M" becomes "TQ==".
    if (rest == 1) {
        uint32_t v = at(i) << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out += "==";
    } else if (rest == 2) {
        uint32_t v = (at(i) << 16) | (at(i + 1) << 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

namespace {

// Two characters at a time: 12 bits per lookup, INVALID for a pair outside the alphabet.
constexpr uint16_t INVALID_PAIR = 0xFFFF;

struct PairTable {
    uint16_t pairs[65536];
    PairTable() {
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) {
                int va = DecodeChar(static_cast<unsigned char>(a));
                int vb = DecodeChar(static_cast<unsigned char>(b));
                // A valid pair is at most 63 * 64 + 63 = 4095, so it can't be mistaken for the
                // marker. "TW" holds 19 * 64 + 22 = 1238.
                pairs[(a << 8) | b] = (va < 0 || vb < 0) ? INVALID_PAIR : static_cast<uint16_t>((va << 6) | vb);
            }
    }
};

const PairTable& Pairs() {
    static const PairTable table;
    return table;
}

} // namespace

std::optional<std::string> Cipher::Base64Decode(std::string_view text) {
    // Line breaks are rare; copy only when there are some. Every Base64 character is above 0x20,
    // so the check is one branch-free comparison a byte (vectorised, in blocks).
    bool anyLow = false;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    for (; i + 64 <= n && !anyLow; i += 64) {
        unsigned char low = 0;
        for (size_t k = 0; k < 64; ++k)
            low |= static_cast<unsigned char>(p[i + k] <= 0x20);
        anyLow = low != 0;
    }
    for (; i < n && !anyLow; ++i)
        anyLow = p[i] <= 0x20;
    // Declared outside the branch because text may become a view of it and is read until the end.
    std::string clean;
    if (anyLow) {
        clean.reserve(text.size());
        for (unsigned char k : text)
            if (!IsSpace(k))
                clean.push_back(static_cast<char>(k));
        text = clean;
    }
    if (text.size() % 4 != 0)
        return std::nullopt;
    if (text.empty())
        return std::string();
    size_t pad = 0;
    // Counting alone doesn't prove the padding is well placed: "AB=C" gives pad 1, and is rejected
    // later when DecodeChar returns -1 for its '='.
    if (text.back() == '=') pad++;
    if (text[text.size() - 2] == '=') pad++;

    const uint16_t* pairs = Pairs().pairs;
    auto pairAt = [&](size_t i) {
        return pairs[(static_cast<unsigned char>(text[i]) << 8) | static_cast<unsigned char>(text[i + 1])];
    };
    // The padded group is kept out of the fast loop, since '=' has no valid table entry. Eight
    // characters ending in "==" give one full group and 3 + 1 = 4 bytes.
    size_t full = text.size() / 4 - (pad ? 1 : 0);
    std::string out(full * 3 + (pad ? 3 - pad : 0), '\0');
    char* o = out.data();
    uint32_t bad = 0;
    for (size_t q = 0; q < full; ++q) {
        uint32_t hi = pairAt(q * 4);
        uint32_t lo = pairAt(q * 4 + 2);
        // Errors are collected and tested once after the loop, which keeps a branch out of it; out
        // is discarded if bad is set.
        bad |= (hi == INVALID_PAIR) | (lo == INVALID_PAIR);
        // "TWFu" looks up 0x4D6 and 0x16E, which join to 0x4D616E, the bytes of "Man".
        uint32_t n = (hi << 12) | (lo & 0xFFF);
        o[0] = static_cast<char>((n >> 16) & 0xFF);
        o[1] = static_cast<char>((n >> 8) & 0xFF);
        o[2] = static_cast<char>(n & 0xFF);
        o += 3;
    }
    if (bad)
        return std::nullopt;
    if (pad) {
        size_t i = text.size() - 4;
        int v0 = DecodeChar(static_cast<unsigned char>(text[i]));
        int v1 = DecodeChar(static_cast<unsigned char>(text[i + 1]));
        int v2 = pad == 2 ? 0 : DecodeChar(static_cast<unsigned char>(text[i + 2]));
        if (v0 < 0 || v1 < 0 || v2 < 0)
            return std::nullopt;
        uint32_t n = (v0 << 18) | (v1 << 12) | (v2 << 6);
        o[0] = static_cast<char>((n >> 16) & 0xFF);
        if (pad == 1)
            o[1] = static_cast<char>((n >> 8) & 0xFF);
    }
    return out;
}

std::optional<std::string> Cipher::AesEcbEncrypt(std::string_view key, std::string_view plain) {
    return Run(key, plain, true);
}

std::optional<std::string> Cipher::AesEcbDecrypt(std::string_view key, std::string_view cipher) {
    if (cipher.empty() || cipher.size() % 16 != 0)
        return std::nullopt;
    return Run(key, cipher, false);
}

std::optional<std::string> Cipher::EncryptToBase64(std::string_view key, std::string_view plain) {
    auto enc = AesEcbEncrypt(key, plain);
    if (!enc)
        return std::nullopt;
    return Base64Encode(*enc);
}

std::string Cipher::HmacSha256Base64(std::string_view key, std::string_view data) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), mac, &len);
    // SHA-256 gives 32 bytes, so the signature text is 44 characters.
    return Base64Encode(std::string_view(reinterpret_cast<const char*>(mac), len));
}

bool Cipher::SameText(std::string_view a, std::string_view b) {
    // Sizes are compared first because CRYPTO_memcmp reads the same count from both sides.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<std::string> Cipher::DecryptFromBase64(std::string_view key, std::string_view text,
                                                     std::string* error) {
    auto raw = Base64Decode(text);
    if (!raw) {
        if (error) *error = "the body is not Base64 text";
        return std::nullopt;
    }
    if (raw->empty()) {
        if (error) *error = "the body is empty";
        return std::nullopt;
    }
    std::optional<std::string> plain;
    if (DecryptInPlace(key, *raw))
        plain = std::move(*raw);
    if (!plain) {
        // The text is decoded before the key is examined, so a key of the wrong size together with
        // broken Base64 is reported as a Base64 failure.
        if (error) *error = key.size() != 16 ? "the cipher key is not 16 bytes" : "the body does not decrypt";
        return std::nullopt;
    }
    return plain;
}

} // namespace hero

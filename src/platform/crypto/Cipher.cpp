#include "platform/crypto/Cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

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
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    size_t rest = bytes.size() - i;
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

std::optional<std::string> Cipher::Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (unsigned char c : text)
        if (!IsSpace(c))
            clean.push_back(static_cast<char>(c));
    if (clean.size() % 4 != 0)
        return std::nullopt;
    size_t pad = 0;
    if (!clean.empty() && clean.back() == '=') pad++;
    if (clean.size() >= 2 && clean[clean.size() - 2] == '=') pad++;
    std::string out;
    out.reserve(clean.size() / 4 * 3);
    for (size_t i = 0; i < clean.size(); i += 4) {
        bool last = i + 4 == clean.size();
        int v[4];
        for (int j = 0; j < 4; ++j) {
            unsigned char c = static_cast<unsigned char>(clean[i + j]);
            if (c == '=' && last && j >= 4 - static_cast<int>(pad)) {
                v[j] = 0;
                continue;
            }
            v[j] = DecodeChar(c);
            if (v[j] < 0)
                return std::nullopt;
        }
        uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<char>((n >> 16) & 0xFF));
        if (!(last && pad >= 2))
            out.push_back(static_cast<char>((n >> 8) & 0xFF));
        if (!(last && pad >= 1))
            out.push_back(static_cast<char>(n & 0xFF));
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
    return Base64Encode(std::string_view(reinterpret_cast<const char*>(mac), len));
}

bool Cipher::SameText(std::string_view a, std::string_view b) {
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
    auto plain = AesEcbDecrypt(key, *raw);
    if (!plain) {
        if (error) *error = key.size() != 16 ? "the cipher key is not 16 bytes" : "the body does not decrypt";
        return std::nullopt;
    }
    return plain;
}

} // namespace hero

#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hero {

// AES-128-ECB with PKCS#7 padding and standard Base64 ("=" padded), on OpenSSL EVP.
// Shared by the client's protocol layer and hero-server.
class Cipher {
public:
    static std::string Base64Encode(std::string_view bytes);
    // Strict: rejects characters outside the standard alphabet, bad padding and bad lengths.
    // Surrounding ASCII whitespace and line breaks are ignored.
    static std::optional<std::string> Base64Decode(std::string_view text);

    // The key must be exactly 16 bytes; anything else fails.
    static std::optional<std::string> AesEcbEncrypt(std::string_view key, std::string_view plain);
    static std::optional<std::string> AesEcbDecrypt(std::string_view key, std::string_view cipher);

    // Base64(AES(plain)); nullopt when the key is unusable.
    static std::optional<std::string> EncryptToBase64(std::string_view key, std::string_view plain);
    // Base64(HMAC-SHA256(key, data)): the stand-in store's receipt signature.
    static std::string HmacSha256Base64(std::string_view key, std::string_view data);
    // Constant-time comparison of two texts (signatures, tokens).
    static bool SameText(std::string_view a, std::string_view b);

    // AES^-1(Base64^-1(text)); the error text says which step failed.
    static std::optional<std::string> DecryptFromBase64(std::string_view key, std::string_view text,
                                                        std::string* error = nullptr);
};

} // namespace hero

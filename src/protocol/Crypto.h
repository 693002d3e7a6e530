#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace hero {

// The protocol's body cipher: AES-128-ECB with PKCS#7 over the 16 bytes of CRYPTO_KEY, carried
// as standard Base64. The key is a setting ("crypto-key", HERO_CRYPTO_KEY) shared with the game
// server; it is never logged.
class Crypto {
public:
    // The key text from the settings, or the deployment default.
    static std::string CRYPTO_KEY();

    // Base64 of the encrypted UTF-8 bytes; nothing for an empty text or an unusable key.
    static std::optional<std::string> AesEncrypt(std::string_view text);
    // Base64-decodes and decrypts; nothing for an empty text or a text that does not decode.
    // `error` (when given) says which step failed.
    static std::optional<std::string> AesDecrypt(std::string_view text, std::string* error = nullptr);
};

} // namespace hero

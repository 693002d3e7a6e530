/*
 * Encrypts and decrypts message bodies, asking the settings for the key on each call instead of
 * keeping a copy; an empty text is refused before the key is fetched or the cipher runs.
 */
#include "protocol/Crypto.h"

#include "platform/crypto/Cipher.h"
#include "platform/settings/AppSettings.h"

namespace hero {

std::string Crypto::CRYPTO_KEY() { return AppSettings::Instance().CryptoKey(); }

std::optional<std::string> Crypto::AesEncrypt(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    return Cipher::EncryptToBase64(CRYPTO_KEY(), text);
}

std::optional<std::string> Crypto::AesDecrypt(std::string_view text, std::string* error) {
    if (text.empty()) {
        if (error)
            *error = "the body is empty";
        return std::nullopt;
    }
    return Cipher::DecryptFromBase64(CRYPTO_KEY(), text, error);
}

} // namespace hero

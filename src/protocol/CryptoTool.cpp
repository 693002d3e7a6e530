/*
 * Runs the message cipher as a filter, from one whole input stream to one output stream. Both
 * verbs check the arguments, then the key length, and read the input last, so a bad argument or
 * key ends the run without waiting on stdin. Results go to `out` and complaints to `err`, which
 * keeps piped output free of messages.
 */
#include "protocol/CryptoTool.h"

#include <iostream>
#include <iterator>
#include <sstream>

#include "platform/crypto/Cipher.h"
#include "protocol/Crypto.h"

namespace hero {
namespace {

// Returns -1 to go on, else the exit status.
int CheckArgs(const char* verb, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::string usage = std::string("usage: hero tool ") + verb + (std::string(verb) == "encrypt"
        ? " < request.json > body.txt  (key: setting crypto-key / HERO_CRYPTO_KEY)\n"
        : " < body.txt > answer.json  (key: setting crypto-key / HERO_CRYPTO_KEY)\n");
    for (const std::string& a : args) {
        if (a == "-h" || a == "--help") {
            out << usage;
            return 0;
        }
    }
    // The loop above has already looked for help, so help wins wherever it stands: "x --help"
    // prints the usage and gives 0, while "x" alone gives 1.
    if (!args.empty()) {
        err << "hero tool " << verb << ": unexpected argument '" << args.front() << "'\n" << usage;
        return 1;
    }
    return -1;
}

std::string ReadAll(std::istream& in) { return std::string(std::istreambuf_iterator<char>(in), {}); }

// Counts bytes, not characters, so a key with non-ASCII letters reaches 16 sooner than it looks.
// The message gives the length and leaves the key out.
bool KeyUsable(const std::string& key, const char* verb, std::ostream& err) {
    if (key.size() == 16)
        return true;
    err << "hero tool " << verb << ": the cipher key must be 16 bytes (it has " << key.size() << ")\n";
    return false;
}

} // namespace

int RunEncryptTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    if (int status = CheckArgs("encrypt", args, out, err); status >= 0)
        return status;
    const std::string key = Crypto::CRYPTO_KEY();
    if (!KeyUsable(key, "encrypt", err))
        return 1;
    // Taken byte for byte: a final newline in the input is encrypted with the rest.
    const std::string plain = ReadAll(in);
    if (plain.empty()) {
        err << "hero tool encrypt: nothing to encrypt (stdin is empty)\n";
        return 1;
    }
    std::optional<std::string> body = Crypto::AesEncrypt(plain);
    if (!body) {
        err << "hero tool encrypt: the text could not be encrypted\n";
        return 1;
    }
    out << *body << '\n';
    return out.good() ? 0 : 1;
}

int RunDecryptTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    if (int status = CheckArgs("decrypt", args, out, err); status >= 0)
        return status;
    const std::string key = Crypto::CRYPTO_KEY();
    if (!KeyUsable(key, "decrypt", err))
        return 1;
    const std::string body = ReadAll(in);
    std::string why;
    // Goes to Cipher with the key checked above, so an empty input is reported in Cipher's words
    // and not with the text AesDecrypt has for it.
    std::optional<std::string> plain = Cipher::DecryptFromBase64(key, body, &why);
    if (!plain) {
        err << "hero tool decrypt: " << why << '\n';
        return 1;
    }
    // No newline is added, unlike after the Base64 text, so the output is exactly the decrypted
    // bytes.
    out << *plain;
    return out.good() ? 0 : 1;
}

int RunEncryptTool(const std::vector<std::string>& args) { return RunEncryptTool(args, std::cin, std::cout, std::cerr); }

int RunDecryptTool(const std::vector<std::string>& args) { return RunDecryptTool(args, std::cin, std::cout, std::cerr); }

} // namespace hero

#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace hero {

// "hero tool encrypt": the plain text on stdin, its protocol body (Base64 of the ciphertext) on
// stdout. "hero tool decrypt": the reverse. The key comes from the settings. `args` are the
// arguments after the verb. Returns the exit status: 0, or 1 with a message on stderr.
int RunEncryptTool(const std::vector<std::string>& args);
int RunDecryptTool(const std::vector<std::string>& args);

// The same over given streams.
int RunEncryptTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
int RunDecryptTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

} // namespace hero

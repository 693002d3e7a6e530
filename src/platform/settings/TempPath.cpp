/*
 * Builds temporary names from the process id and an atomic counter: "a.json" may become
 * "a.json.4711.1.tmp".
 */
#include "platform/settings/TempPath.h"

#include <unistd.h>

#include <atomic>

namespace hero {

std::string TempPath::For(const std::string& path) {
    static std::atomic<unsigned long long> counter{0};
    return path + "." + std::to_string(static_cast<long long>(::getpid())) + "." + std::to_string(++counter) + ".tmp";
}

} // namespace hero

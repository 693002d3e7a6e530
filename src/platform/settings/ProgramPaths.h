#pragma once
#include <optional>
#include <string>
#include <vector>

namespace hero {

// Folders the programs ship with (the assets, hero-server's rules tables), found from where the
// running program lies rather than from the working directory, so a build folder anywhere works.
class ProgramPaths {
public:
    // The folder of the running executable ("" when the system does not say).
    static std::string ExecutableDir();

    // The first of these that is a folder holding `marker` (a file relative to it):
    // <exe dir>/<relative>, then <exe dir>/../share/hero/<relative> (an installed program), then
    // <relative> under each parent of the exe dir, then `fallbacks` in order. nullopt when none holds it.
    static std::optional<std::string> Find(const std::string& relative, const std::string& marker,
                                           const std::vector<std::string>& fallbacks = {});

    // True when `dir` is a folder holding `marker`.
    static bool Holds(const std::string& dir, const std::string& marker);
};

} // namespace hero

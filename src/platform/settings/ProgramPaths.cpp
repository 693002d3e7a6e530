/*
 * Locates the folders shipped with the program by starting from the executable's own place. Find
 * builds candidate paths in a fixed order and lets Holds test each for the marker file, so a
 * folder of the right name without the marker is passed over.
 */
#include "platform/settings/ProgramPaths.h"

#include <filesystem>
#include <system_error>

namespace hero {

namespace fs = std::filesystem;

std::string ProgramPaths::ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

// The error_code overloads make a path that cannot be examined count as "no" instead of throwing,
// so the search goes on.
bool ProgramPaths::Holds(const std::string& dir, const std::string& marker) {
    std::error_code ec;
    return !dir.empty() && fs::is_directory(dir, ec) && fs::is_regular_file(fs::path(dir) / marker, ec);
}

std::optional<std::string> ProgramPaths::Find(const std::string& relative, const std::string& marker,
                                              const std::vector<std::string>& fallbacks) {
    std::string exeDir = ExecutableDir();
    if (!exeDir.empty()) {
        fs::path beside = fs::path(exeDir) / relative;
        if (Holds(beside.string(), marker))
            return beside.lexically_normal().string();
        // An installed program (<prefix>/bin) finds what it ships in <prefix>/share/hero, before
        // any folder above it can be mistaken for its own.
        fs::path installed = fs::path(exeDir).parent_path() / "share" / "hero" / relative;
        if (Holds(installed.string(), marker))
            return installed.lexically_normal().string();
        for (fs::path dir = exeDir;; dir = dir.parent_path()) {
            fs::path candidate = dir / relative;
            if (Holds(candidate.string(), marker))
                return candidate.lexically_normal().string();
            // The root is its own parent, so the walk has to stop here, after the root itself was
            // tried. From /work/build/bin it tries bin, build, work, then /.
            if (dir == dir.root_path() || dir.empty() || dir.parent_path() == dir)
                break;
        }
    }
    for (const std::string& f : fallbacks)
        if (Holds(f, marker))
            return f;
    return std::nullopt;
}

} // namespace hero

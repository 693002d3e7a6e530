#pragma once
// Logs of a test run, kept for the log scan after the suite: with HERO_TEST_LOG_DIR set, every
// log a test wrote (*.log, stderr*.txt, under its scratch folder) is copied to
// $HERO_TEST_LOG_DIR/<name>/ before the folder is removed. Without it nothing is kept.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace hero::test {

inline void KeepLogs(const std::filesystem::path& scratch, const std::string& name) {
    namespace fs = std::filesystem;
    const char* dir = std::getenv("HERO_TEST_LOG_DIR");
    std::error_code ec;
    if (!dir || !*dir || !fs::is_directory(scratch, ec))
        return;
    const fs::path to = fs::path(dir) / name;
    for (auto it = fs::recursive_directory_iterator(scratch, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string file = p.filename().string();
        const bool log = p.extension() == ".log" || (file.rfind("stderr", 0) == 0 && p.extension() == ".txt");
        if (!log || !it->is_regular_file(ec))
            continue;
        const fs::path target = to / fs::relative(p, scratch, ec);
        fs::create_directories(target.parent_path(), ec);
        fs::copy_file(p, target, fs::copy_options::overwrite_existing, ec);
    }
}

} // namespace hero::test

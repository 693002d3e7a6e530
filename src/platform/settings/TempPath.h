#pragma once
#include <string>

namespace hero {

// Names for write-then-rename saves: unique per process and per call, so two programs (or two
// threads) saving the same file never write into each other's temporary.
class TempPath {
public:
    // "<path>.<pid>.<n>.tmp" beside `path`, so the rename stays on one file system.
    static std::string For(const std::string& path);
};

} // namespace hero

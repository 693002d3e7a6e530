#pragma once
#include <string>

namespace hero {

// Holds the data folder for one running client: an exclusive lock on "<dir>/hero.lock", released
// when the holder ends (even by a crash, since the system drops the lock with the process).
class DataFolderLock {
public:
    static constexpr const char* FILE_NAME = "hero.lock";

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // False with a message when another process holds the folder or the lock cannot be made.
    bool Acquire(const std::string& dir, std::string& error);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace hero

/*
 * Guards a data folder with flock on a lock file that stays open as long as the lock is held.
 * Acquire stores the descriptor only on success, so fd_ doubles as the held state, and Release
 * gives up the lock by closing it. The file itself is left in place.
 */
#include "platform/settings/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hero {

DataFolderLock::~DataFolderLock() { Release(); }

bool DataFolderLock::Acquire(const std::string& dir, std::string& error) {
    // An earlier lock is given up first, even if the new attempt then fails.
    Release();
    std::string path = dir + "/" + FILE_NAME;
    // No O_TRUNC here: a process that fails to get the lock must not wipe the holder's id.
    // O_CLOEXEC keeps programs started by exec from inheriting the descriptor and with it the
    // lock.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because close may change errno.
        int e = errno;
        ::close(fd);
        error = e == EWOULDBLOCK ? "the data folder " + dir + " is in use by another running hero; close it or start with another --data-dir"
                                 : "cannot lock " + path + ": " + std::strerror(e);
        return false;
    }
    // The holder's process id, for whoever wonders who holds it.
    std::string pid = std::to_string(static_cast<long long>(::getpid())) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.data(), pid.size()) < 0) {
        // Only informative; the lock itself is what counts.
    }
    fd_ = fd;
    return true;
}

void DataFolderLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace hero

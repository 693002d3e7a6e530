/*
 * Copies the account store to a backup file and back with SQLite's online backup, and guards the
 * data folder with a file lock. BackupStore takes no lock, so it can run beside a server;
 * RestoreStore checks the file first, then takes the same lock a server holds, so it is refused
 * while one runs. LockDataFolder returns a descriptor that its caller keeps open for as long as it
 * needs the folder and hands to UnlockDataFolder.
 */
#include "server/ops/StoreCopy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <sqlite3.h>

#include "server/store/AccountStore.h"

namespace heroserver {
namespace {

namespace fs = std::filesystem;

// The file's existence means nothing and it is never deleted; only the flock held on it counts.
constexpr const char* LOCK_FILE = "hero-server.lock";

struct Db {
    sqlite3* handle = nullptr;
    ~Db() {
        if (handle) sqlite3_close(handle);
    }
};

bool OpenDb(const std::string& path, int flags, Db& db, std::string* error) {
    if (sqlite3_open_v2(path.c_str(), &db.handle, flags, nullptr) != SQLITE_OK) {
        if (error) *error = "cannot open " + path + ": " + (db.handle ? sqlite3_errmsg(db.handle) : "out of memory");
        return false;
    }
    sqlite3_busy_timeout(db.handle, 5000);
    return true;
}

// Copies all of `from` into `to` in one step: the source is read in one read transaction, so the
// copy is one committed state of it.
bool Copy(sqlite3* from, sqlite3* to, std::string* error) {
    // SQLite reports a failed start on the destination handle, hence the error text from "to".
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) {
        if (error) *error = std::string("cannot start the copy: ") + sqlite3_errmsg(to);
        return false;
    }
    // -1 copies all remaining pages in this single call; anything but SQLITE_DONE, such as a busy
    // database, counts as failure.
    int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        if (error) *error = std::string("the copy failed: ") + sqlite3_errstr(rc);
        return false;
    }
    return true;
}

// True only when the statement yields a row, so it also serves as an existence test. Just the
// first row is read.
bool Query(sqlite3* db, const char* sql, std::string* firstColumn) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
    bool ok = sqlite3_step(stmt) == SQLITE_ROW;
    if (ok && firstColumn) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        *firstColumn = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(stmt);
    return ok;
}

} // namespace

bool BackupStore(const std::string& dataDir, const std::string& file, std::string* error) {
    const fs::path store = fs::path(dataDir) / AccountStore::FILE_NAME;
    if (!fs::exists(store)) {
        if (error) *error = "no account store in " + dataDir;
        return false;
    }
    // Written beside the target and renamed, so a failed copy never leaves a half file under the name.
    const fs::path target(file);
    const fs::path partial = target.string() + ".partial";
    std::error_code ec;
    // A leftover from an interrupted run would otherwise be opened as an existing database.
    fs::remove(partial, ec);
    {
        // The block closes both databases before the rename below.
        Db source, copy;
        if (!OpenDb(store.string(), SQLITE_OPEN_READONLY, source, error)) return false;
        if (!OpenDb(partial.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, copy, error)) return false;
        if (!Copy(source.handle, copy.handle, error)) {
            fs::remove(partial, ec);
            return false;
        }
        // A single file a restore can take whole (no write-ahead log beside it).
        sqlite3_exec(copy.handle, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    fs::rename(partial, target, ec);
    if (ec) {
        if (error) *error = "cannot write " + file + ": " + ec.message();
        fs::remove(partial, ec);
        return false;
    }
    return true;
}

bool RestoreStore(const std::string& file, const std::string& dataDir, std::string* error) {
    if (!fs::exists(file)) {
        if (error) *error = "no such file " + file;
        return false;
    }
    Db copy;
    if (!OpenDb(file, SQLITE_OPEN_READONLY, copy, error)) return false;
    std::string check;
    // An intact database answers with the single row "ok". A file that is no database fails the
    // query and leaves check empty, so the message then has no detail.
    if (!Query(copy.handle, "PRAGMA integrity_check", &check) || check != "ok") {
        if (error) *error = file + " is not an intact account store" + (check.empty() ? "" : " (" + check + ")");
        return false;
    }
    // An unrelated or empty database can pass the integrity check, so the members table is looked
    // for too.
    if (!Query(copy.handle, "SELECT name FROM sqlite_master WHERE type='table' AND name='members'", nullptr)) {
        if (error) *error = file + " holds no accounts table: not a hero-server backup";
        return false;
    }
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    // Taken after the checks on the file, so a bad backup is refused before the store is touched.
    const int lock = LockDataFolder(dataDir, error);
    if (lock < 0) return false;
    Db store;
    const fs::path path = fs::path(dataDir) / AccountStore::FILE_NAME;
    bool ok = OpenDb(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, store, error) &&
              Copy(copy.handle, store.handle, error);
    UnlockDataFolder(lock);
    return ok;
}

int LockDataFolder(const std::string& dataDir, std::string* error) {
    const std::string path = (fs::path(dataDir) / LOCK_FILE).string();
    // O_CLOEXEC keeps a program started by the server from inheriting the descriptor, and with it
    // the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = "cannot open " + path;
        return -1;
    }
    // LOCK_NB fails at once instead of waiting. The system drops the lock when its holder ends,
    // even by a crash, so none is left behind.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        if (error) *error = "a hero-server is running on " + dataDir + "; stop it first";
        return -1;
    }
    return fd;
}

void UnlockDataFolder(int fd) {
    // Closing the descriptor releases the lock; a negative value from a failed LockDataFolder is
    // ignored.
    if (fd >= 0) ::close(fd);
}

} // namespace heroserver

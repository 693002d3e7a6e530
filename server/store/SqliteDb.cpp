/*
 * Wraps one SQLite connection and its prepared statements, turning result codes into booleans. A
 * Statement is prepared on construction, bound, stepped or run, and finalized on destruction. Its
 * errors go to the connection's last message and failed flag, which stays set until cleared, so a
 * caller can run several statements and check once at the end.
 */
#include "server/store/SqliteDb.h"

#include <sqlite3.h>

#include "platform/log/Log.h"

namespace heroserver {

SqliteDb::~SqliteDb() { Close(); }

bool SqliteDb::Open(const std::string& path, std::string* error) {
    // Drops a connection still held, so that opening twice does not leak it.
    Close();
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = "cannot open account store " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        // SQLite usually hands out a handle even when opening fails, and it must still be closed,
        // after its message has been read.
        Close();
        return false;
    }
    // Waits up to 5 seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    // WAL keeps a crash from tearing a commit; NORMAL sync is durable enough for a stand-in.
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
    failed_ = false;
    return true;
}

bool SqliteDb::ReadOnly() const { return db_ && sqlite3_db_readonly(db_, "main") == 1; }

void SqliteDb::Close() {
    // The v2 form tolerates statements that are still alive: SQLite frees the connection once the
    // last of them is finalized.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SqliteDb::Exec(const char* sql) {
    // A closed connection returns false without setting the failed flag or LastError.
    if (!db_) return false;
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        std::string why = msg ? msg : "sqlite error";
        sqlite3_free(msg);
        {
            std::lock_guard<std::mutex> lock(errorMutex_);
            lastError_ = why;
        }
        failed_ = true;
        hero::Log::Error("store: " + why);
        return false;
    }
    return true;
}

std::int64_t SqliteDb::LastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

// Call this right after the failing call, since SQLite's message describes the latest one on the
// connection.
void SqliteDb::RecordError(const char* where) {
    std::string why = std::string(where) + ": " + (db_ ? sqlite3_errmsg(db_) : "closed");
    {
        std::lock_guard<std::mutex> lock(errorMutex_);
        lastError_ = why;
    }
    failed_ = true;
    hero::Log::Error("store: " + why);
}

// After a failed prepare, binds do nothing, Step and Run return false and columns read as empty,
// so callers may chain calls unchecked.
SqliteDb::Statement::Statement(SqliteDb& db, std::string_view sql) : db_(db) {
    if (!db.db_ || sqlite3_prepare_v2(db.db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        db.RecordError("prepare");
        stmt_ = nullptr;
    }
}

SqliteDb::Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

SqliteDb::Statement& SqliteDb::Statement::Bind(int index, std::int64_t value) {
    if (stmt_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) {
        error_ = true;
        db_.RecordError("bind");
    }
    return *this;
}

SqliteDb::Statement& SqliteDb::Statement::Bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive this call.
    if (stmt_ && sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
                     SQLITE_OK) {
        error_ = true;
        db_.RecordError("bind");
    }
    return *this;
}

SqliteDb::Statement& SqliteDb::Statement::BindNull(int index) {
    if (stmt_ && sqlite3_bind_null(stmt_, index) != SQLITE_OK) {
        error_ = true;
        db_.RecordError("bind");
    }
    return *this;
}

bool SqliteDb::Statement::Step() {
    // Stepping a finished statement again would restart it and repeat an INSERT, so done_ blocks
    // that.
    if (!stmt_ || done_) return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc != SQLITE_DONE) {
        error_ = true;
        db_.RecordError("step");
    }
    return false;
}

bool SqliteDb::Statement::Run() {
    // A failed bind stops the statement here, before it could write a row with a missing value.
    if (!stmt_ || error_) return false;
    while (Step()) {
    }
    return !error_;
}

std::int64_t SqliteDb::Statement::ColumnInt(int column) const {
    return stmt_ ? sqlite3_column_int64(stmt_, column) : 0;
}

std::string SqliteDb::Statement::ColumnText(int column) const {
    if (!stmt_) return {};
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    // Ask for the size after the text, because fetching the text may convert the value and change
    // its length.
    int n = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n)) : std::string();
}

bool SqliteDb::Statement::ColumnIsNull(int column) const {
    return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

} // namespace heroserver

#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace heroserver {

// A thin owner of one SQLite connection. Every statement is prepared with bound parameters;
// nothing read from a request is ever pasted into SQL text.
class SqliteDb {
public:
    // One prepared statement; Step() returns true while a row is available.
    class Statement {
    public:
        Statement(SqliteDb& db, std::string_view sql);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        bool Ok() const { return stmt_ != nullptr; }
        Statement& Bind(int index, std::int64_t value);
        Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
        Statement& Bind(int index, std::string_view value);
        Statement& BindNull(int index);
        // Runs one step; a failure is recorded on the connection (LastError) and returns false.
        bool Step();
        // Runs to completion; false on any failure.
        bool Run();
        std::int64_t ColumnInt(int column) const;
        std::string ColumnText(int column) const;
        bool ColumnIsNull(int column) const;

    private:
        SqliteDb& db_;
        sqlite3_stmt* stmt_ = nullptr;
        bool done_ = false;
        bool error_ = false;
    };

    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    bool Open(const std::string& path, std::string* error);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    // Runs fixed SQL text (schema, BEGIN/COMMIT); never call it with request data.
    bool Exec(const char* sql);
    std::int64_t LastInsertId() const;
    std::string LastError() const {
        std::lock_guard<std::mutex> lock(errorMutex_);
        return lastError_;
    }
    // True after any failed step since the flag was last cleared: a request's transaction is
    // rolled back when this is set.
    bool Failed() const { return failed_.load(); }
    // True when the file opened read-only (SQLite falls back silently when it cannot write).
    bool ReadOnly() const;
    void ClearFailed() { failed_.store(false); }

private:
    friend class Statement;
    void RecordError(const char* where);
    sqlite3* db_ = nullptr;
    // Reads share the connection from several threads (SQLite serialises the calls), so a
    // failure is recorded under a lock of its own.
    mutable std::mutex errorMutex_;
    std::string lastError_;
    std::atomic<bool> failed_{false};
};

} // namespace heroserver

#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/bytes/ByteStream.h"
#include "platform/json/Json.h"
#include "tables/RowCodec.h"

namespace hero {

// Whether a table constructor reads its cache file (the singletons do; the dump tool and tests
// build free-standing tables that touch no file).
enum class TableLoad { FromCacheFile, None };

// Base of the ten rules tables: the version held, the cache file and the three rebuild operations.
// A rebuild reads into fresh containers and replaces the held rows only when the whole section
// (or payload) was read, so a failure leaves the previous rows, version and file as they were.
class mDB {
public:
    mDB(int dataVersion, const char* fileName);
    virtual ~mDB() = default;
    mDB(const mDB&) = delete;
    mDB& operator=(const mDB&) = delete;

    // Position in the version arrays (0..9); "dataNo" is this plus 1.
    int DataVersion;
    // Version of the rows held; -1 until rows were loaded or received.
    int Version = -1;
    // Full path of the cache file.
    std::string FileSavePath;

    // Rebuilds the rows from a whole server answer and saves the cache file. Returns the error
    // text on failure (a repeated id, a file that cannot be written); the rows are then unchanged
    // unless only the write failed.
    virtual std::optional<std::string> InitDB(const JsonValue& _json) { return std::nullopt; }
    // Rebuilds the rows from a cache payload. False (rows unchanged, error set) when the payload is
    // damaged.
    virtual bool LoadDataFromStream(const Bytes& _data, std::string* error = nullptr) { return false; }
    // The same from bytes the caller keeps (a cache file read whole), without copying the payload.
    virtual bool LoadDataFromView(const uint8_t* data, size_t size, std::string* error = nullptr) {
        return LoadDataFromStream(Bytes(data, data + size), error);
    }
    // The cache payload of the rows held.
    virtual std::optional<Bytes> GetDataStream() const { return std::nullopt; }

    virtual const char* TableName() const = 0;
    virtual const char* JsonKey() const = 0;
    virtual size_t RowCount() const = 0;

    // Loads the cache file if there is one; a damaged file counts as absent (version -1), with
    // one log line.
    void LoadFile();
    // Writes the cache file atomically and waits for it; returns the error text on failure.
    std::optional<std::string> SaveFile();
    // Takes the cache payload now and leaves the write to the cache writer thread (a failure
    // is logged there); false when there is nothing to save.
    bool SaveFileLater();

    // The "dataVersion" of the element at `position` of the answer's "dataVersion" array.
    static int VersionAt(const JsonValue& answer, int position);
    // The persistent data folder the cache files and the local save live in.
    static std::string DataFolder();
    // One space when the value's string is missing or empty, else the value's JSON text (a string
    // keeps its quotes and escapes).
    static std::string SpaceOrJsonText(const JsonValue& value);

protected:
    // Payload layout: int version, int row count, rows. Each row is read in place into the row
    // `next(count)` returns (count: the rows the payload says it holds, known by then to fit);
    // `keep()` then takes it, or returns false for a repeated id.
    template <class Row, class NextFn, class KeepFn>
    static bool ReadPayload(const uint8_t* data, size_t size, int& version, NextFn next, KeepFn keep,
                            std::string* error) {
        RowCodec::Cursor r(data, size);
        version = r.Int();
        int32_t count = r.Int();
        if (!r.Ok())
            return Fail(error, "payload shorter than its version and row count");
        if (count < 0)
            return Fail(error, "negative row count");
        static const size_t minRow = static_cast<size_t>(RowCodec::MinSize<Row>());
        if (minRow > 0 && static_cast<size_t>(count) > r.Remaining() / minRow)
            return Fail(error, "row count larger than the payload");
        for (int32_t i = 0; i < count; ++i) {
            RowCodec::Read(r, next(static_cast<size_t>(count)));
            if (!r.Ok())
                return Fail(error, "row " + std::to_string(i) + " runs past the end of the payload");
            if (!keep())
                return Fail(error, "repeated id in row " + std::to_string(i));
        }
        return true;
    }
    // Two passes: measure every field, allocate once, write.
    template <class Row, class Range>
    static Bytes BuildPayload(int version, const Range& rows, size_t count) {
        int size = bytestream::Size(bytestream::Size(0, int32_t(version)), int32_t(count));
        for (const auto& row : rows)
            size = RowCodec::Measure<Row>(RowOf(row), size);
        Bytes bytes(static_cast<size_t>(size));
        int seek = bytestream::Write(bytes, int32_t(version), 0);
        seek = bytestream::Write(bytes, int32_t(count), seek);
        for (const auto& row : rows)
            seek = RowCodec::Write<Row>(bytes, RowOf(row), seek);
        return bytes;
    }
    // Reads each element of the array under `key`; `add` returns false for a repeated id, which
    // ends the read with an error naming the table and the id. A value that is not an array is
    // an error too.
    static std::optional<std::string> ForEachJsonRow(const JsonValue& answer, const char* key,
                                                     const std::function<bool(const JsonValue&, std::string&)>& add);
    static bool Fail(std::string* error, const std::string& why) {
        if (error)
            *error = why;
        return false;
    }

private:
    template <class T>
    static const auto& RowOf(const T& v) { // a map entry's row, or the row itself
        if constexpr (requires { v.second; })
            return v.second;
        else
            return v;
    }
};

} // namespace hero

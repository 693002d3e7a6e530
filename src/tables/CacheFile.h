#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/bytes/ByteStream.h"

namespace hero {

// The file wrapper shared by the table cache files and the local save: a binary serialisation of
// one byte array (header record, one single-dimension array of bytes, end record), 27 bytes
// before the payload and one after it. Bytes after the end record are ignored, because older
// writers left stale bytes there.
class CacheFile {
public:
    static constexpr int HEADER_SIZE = 27;
    static constexpr int WRAPPER_SIZE = 28;
    static constexpr uint8_t RECORD_HEADER = 0;
    static constexpr uint8_t RECORD_ARRAY_SINGLE_PRIMITIVE = 15;
    static constexpr uint8_t RECORD_MESSAGE_END = 11;
    static constexpr uint8_t PRIMITIVE_BYTE = 2;
    // Files are ours and small; anything larger is not one of them.
    static constexpr size_t MAX_FILE_SIZE = size_t(512) << 20;

    enum class Status { Loaded, Missing, Damaged };
    struct LoadResult {
        Status status = Status::Missing;
        Bytes payload;
        std::string error; // why a file was damaged or unreadable
    };

    static Bytes Wrap(const Bytes& payload);
    // The payload, or nullopt with the reason when the bytes are not exactly the wrapper.
    static std::optional<Bytes> Unwrap(const uint8_t* data, size_t size, std::string* error = nullptr);
    // Where the payload lies inside the file's bytes, without copying it.
    struct View {
        const uint8_t* data = nullptr;
        size_t size = 0;
    };
    static std::optional<View> Locate(const uint8_t* data, size_t size, std::string* error = nullptr);
    static std::optional<Bytes> Unwrap(const Bytes& file, std::string* error = nullptr) {
        return Unwrap(file.data(), file.size(), error);
    }

    // Reads and unwraps the file at path.
    static LoadResult Load(const std::string& path);
    // Wraps the payload and writes it atomically. Returns the error text on failure.
    static std::optional<std::string> Save(const std::string& path, const Bytes& payload);

    // Whole file; nullopt with the reason when it cannot be read (error empty: it does not exist).
    static std::optional<Bytes> ReadAll(const std::string& path, std::string* error = nullptr);
    // Writes a temporary file beside path, flushes it to disk and renames it over path, so a crash
    // or a full disk leaves the previous file whole. Returns the error text on failure.
    static std::optional<std::string> WriteAtomic(const std::string& path, const Bytes& bytes);
};

} // namespace hero

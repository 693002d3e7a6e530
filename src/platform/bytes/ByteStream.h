#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hero {

using Bytes = std::vector<uint8_t>;

// The binary field encoding shared by battle packets, table cache files and the local save:
// fixed-width little-endian numbers; a text or byte array is an int32 byte count, then the bytes.
namespace bytestream {

// Measuring pass: returns size plus the field's encoded width.
constexpr int Size(int size, bool) { return size + 1; }
constexpr int Size(int size, int16_t) { return size + 2; }
constexpr int Size(int size, int32_t) { return size + 4; }
constexpr int Size(int size, int64_t) { return size + 8; }
constexpr int Size(int size, float) { return size + 4; }
constexpr int Size(int size, double) { return size + 8; }
inline int Size(int size, std::string_view text) { return size + 4 + static_cast<int>(text.size()); }
inline int Size(int size, const Bytes& data) { return size + 4 + static_cast<int>(data.size()); }
// Keeps string literals from choosing the bool overload.
inline int Size(int size, const char* text) { return Size(size, std::string_view(text)); }

// Writing pass: writes at seek and returns the seek of the next field. The buffer never grows;
// a field that does not fit throws std::out_of_range (the caller measured wrongly).
int Write(Bytes& bytes, bool value, int seek);
int Write(Bytes& bytes, int16_t value, int seek);
int Write(Bytes& bytes, int32_t value, int seek);
int Write(Bytes& bytes, int64_t value, int seek);
int Write(Bytes& bytes, float value, int seek);
int Write(Bytes& bytes, double value, int seek);
int Write(Bytes& bytes, std::string_view text, int seek);
int Write(Bytes& bytes, const Bytes& data, int seek);
inline int Write(Bytes& bytes, const char* text, int seek) { return Write(bytes, std::string_view(text), seek); }

} // namespace bytestream

// Appends fields to a growing buffer (for records built in one pass).
class ByteWriter {
public:
    ByteWriter& Bool(bool v);
    ByteWriter& Short(int16_t v);
    ByteWriter& Int(int32_t v);
    ByteWriter& Long(int64_t v);
    ByteWriter& Float(float v);
    ByteWriter& Double(double v);
    ByteWriter& String(std::string_view v);
    ByteWriter& ByteArray(const uint8_t* data, size_t size);
    ByteWriter& Raw(const uint8_t* data, size_t size);

    const Bytes& Data() const { return buffer; }
    Bytes Take() { return std::move(buffer); }
    size_t Size() const { return buffer.size(); }

private:
    Bytes buffer;
};

// Bounds-checked reader with a sticky failure flag: once a read runs past the end (or a length
// is negative or larger than what is left), every later read returns a zero value and Ok() is
// false. Callers read a record in one chain and check Ok() once.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data(data), size(size) {}
    explicit ByteReader(const Bytes& bytes) : data(bytes.data()), size(bytes.size()) {}

    bool Bool();
    int16_t Short();
    int32_t Int();
    int64_t Long();
    float Float();
    double Double();
    std::string String();
    Bytes ByteArray();
    // A view of the next n raw bytes (empty and failed when they are not all there).
    std::string_view RawView(size_t n);
    void Skip(size_t n);

    bool Ok() const { return ok; }
    void Fail() { ok = false; }
    size_t Offset() const { return offset; }
    size_t Remaining() const { return ok ? size - offset : 0; }
    bool AtEnd() const { return offset == size; }

private:
    const uint8_t* Take(size_t n);

    const uint8_t* data;
    size_t size;
    size_t offset = 0;
    bool ok = true;
};

} // namespace hero

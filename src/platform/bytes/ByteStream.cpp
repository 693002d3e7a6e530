/*
 * Turns single fields into bytes and back, lowest byte first, by three routes that share one
 * layout. The bytestream::Write overloads fill a buffer sized beforehand and return the next seek,
 * so each call feeds the following one. ByteWriter grows its own buffer, while ByteReader walks
 * memory it doesn't own and moves its offset only through Take. Fields carry no type or name, so
 * they must be read in the order and widths they were written.
 */
#include "platform/bytes/ByteStream.h"

#include <cstring>
#include <stdexcept>

namespace hero {
namespace {

template <typename T>
void StoreLE(uint8_t* out, T value) {
    // Zeroed first because memcpy fills just sizeof(T) bytes. Working on raw bits lets floats
    // share the shift loop; an int16_t of 0x1234 is stored as 0x34, 0x12.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

template <typename T>
T LoadLE(const uint8_t* in) {
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<uint64_t>(in[i]) << (8 * i);
    // memcpy moves the bit pattern instead of converting the number, so 0x3F800000 read as a float
    // is 1.0.
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

uint8_t* Reserve(Bytes& bytes, int seek, size_t width) {
    // The order of the tests matters: seek is known to lie within the buffer before it is
    // subtracted, so the unsigned difference can't wrap. With 10 bytes and seek 8, a width of 2
    // fits and a width of 4 throws.
    if (seek < 0 || static_cast<size_t>(seek) > bytes.size() || bytes.size() - static_cast<size_t>(seek) < width)
        throw std::out_of_range("byte stream write past the end of the record");
    return bytes.data() + seek;
}

template <typename T>
int WriteNumber(Bytes& bytes, T value, int seek) {
    StoreLE(Reserve(bytes, seek, sizeof(T)), value);
    return seek + static_cast<int>(sizeof(T));
}

template <typename T>
void AppendLE(Bytes& buffer, T value) {
    uint8_t tmp[sizeof(T)];
    StoreLE(tmp, value);
    buffer.insert(buffer.end(), tmp, tmp + sizeof(T));
}

} // namespace

namespace bytestream {

int Write(Bytes& bytes, bool value, int seek) {
    *Reserve(bytes, seek, 1) = value ? 1 : 0;
    return seek + 1;
}
int Write(Bytes& bytes, int16_t value, int seek) { return WriteNumber(bytes, value, seek); }
int Write(Bytes& bytes, int32_t value, int seek) { return WriteNumber(bytes, value, seek); }
int Write(Bytes& bytes, int64_t value, int seek) { return WriteNumber(bytes, value, seek); }
int Write(Bytes& bytes, float value, int seek) { return WriteNumber(bytes, value, seek); }
int Write(Bytes& bytes, double value, int seek) { return WriteNumber(bytes, value, seek); }

int Write(Bytes& bytes, std::string_view text, int seek) {
    // Prefix and text are reserved together, so a text that doesn't fit throws before its length
    // is written. "abc" at seek 10 needs 7 bytes and returns 17.
    uint8_t* out = Reserve(bytes, seek, 4 + text.size());
    StoreLE(out, static_cast<int32_t>(text.size()));
    if (!text.empty())
        std::memcpy(out + 4, text.data(), text.size());
    return seek + 4 + static_cast<int>(text.size());
}

int Write(Bytes& bytes, const Bytes& data, int seek) {
    uint8_t* out = Reserve(bytes, seek, 4 + data.size());
    StoreLE(out, static_cast<int32_t>(data.size()));
    if (!data.empty())
        std::memcpy(out + 4, data.data(), data.size());
    return seek + 4 + static_cast<int>(data.size());
}

} // namespace bytestream

ByteWriter& ByteWriter::Bool(bool v) {
    buffer.push_back(v ? 1 : 0);
    return *this;
}
ByteWriter& ByteWriter::Short(int16_t v) { AppendLE(buffer, v); return *this; }
ByteWriter& ByteWriter::Int(int32_t v) { AppendLE(buffer, v); return *this; }
ByteWriter& ByteWriter::Long(int64_t v) { AppendLE(buffer, v); return *this; }
ByteWriter& ByteWriter::Float(float v) { AppendLE(buffer, v); return *this; }
ByteWriter& ByteWriter::Double(double v) { AppendLE(buffer, v); return *this; }

ByteWriter& ByteWriter::String(std::string_view v) {
    AppendLE(buffer, static_cast<int32_t>(v.size()));
    buffer.insert(buffer.end(), v.begin(), v.end());
    return *this;
}

ByteWriter& ByteWriter::ByteArray(const uint8_t* data, size_t size) {
    AppendLE(buffer, static_cast<int32_t>(size));
    return Raw(data, size);
}

// Adds no length, so the reader must know the size from elsewhere.
ByteWriter& ByteWriter::Raw(const uint8_t* data, size_t size) {
    if (size)
        buffer.insert(buffer.end(), data, data + size);
    return *this;
}

const uint8_t* ByteReader::Take(size_t n) {
    // offset moves only after this test and so never exceeds size, which keeps the subtraction
    // from wrapping. Testing offset + n > size instead could overflow for a huge n.
    if (!ok || size - offset < n) {
        ok = false;
        return nullptr;
    }
    const uint8_t* p = data + offset;
    offset += n;
    return p;
}

bool ByteReader::Bool() {
    const uint8_t* p = Take(1);
    return p && *p != 0;
}

int16_t ByteReader::Short() {
    const uint8_t* p = Take(2);
    return p ? LoadLE<int16_t>(p) : 0;
}

int32_t ByteReader::Int() {
    const uint8_t* p = Take(4);
    return p ? LoadLE<int32_t>(p) : 0;
}

int64_t ByteReader::Long() {
    const uint8_t* p = Take(8);
    return p ? LoadLE<int64_t>(p) : 0;
}

float ByteReader::Float() {
    const uint8_t* p = Take(4);
    return p ? LoadLE<float>(p) : 0.0f;
}

double ByteReader::Double() {
    const uint8_t* p = Take(8);
    return p ? LoadLE<double>(p) : 0.0;
}

std::string ByteReader::String() {
    // A failed Int gives 0, which passes the sign test, but Take then refuses because ok is
    // already false.
    int32_t n = Int();
    if (n < 0) {
        ok = false;
        return {};
    }
    const uint8_t* p = Take(static_cast<size_t>(n));
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

Bytes ByteReader::ByteArray() {
    int32_t n = Int();
    if (n < 0) {
        ok = false;
        return {};
    }
    const uint8_t* p = Take(static_cast<size_t>(n));
    return p ? Bytes(p, p + n) : Bytes();
}

// The view points into the reader's input and is valid only while that memory stays alive and
// unchanged.
std::string_view ByteReader::RawView(size_t n) {
    const uint8_t* p = Take(n);
    return p ? std::string_view(reinterpret_cast<const char*>(p), n) : std::string_view();
}

void ByteReader::Skip(size_t n) { Take(n); }

} // namespace hero

#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/bytes/ByteStream.h"

namespace hero {

// How a field is read from its JSON row when its type alone does not say (the cache side ignores
// these): a long that the server sends as a 32-bit number, a text kept as the value's JSON text
// (empty when absent), and a text that is one space when missing or empty, else its JSON text.
struct JsonInt32 {};
struct JsonRawText {};
struct JsonSpaceOrText {};

// Cache rows are described once, by a static Fields(row, visitor) on each row record that visits
// its fields in cache order with their JSON names (and optionally one of the read hints above);
// these visitors measure, write and read them, and TableDB reads the JSON rows with the same list.
// Field kinds: int32_t (int), int64_t (long), float, std::string (string).
class RowCodec {
public:
    template <class Row>
    static int Measure(const Row& row, int size) {
        Measurer m{size};
        Row::Fields(row, m);
        return m.size;
    }
    template <class Row>
    static int Write(Bytes& bytes, const Row& row, int seek) {
        Writer w{bytes, seek};
        Row::Fields(row, w);
        return w.seek;
    }
    // Reads one row; the reader's sticky flag tells whether it was all there.
    template <class Row>
    static void Read(ByteReader& reader, Row& row) {
        Reader r{reader};
        Row::Fields(row, r);
    }
    // The same over a payload cursor: the hot path of a start-up load, where a call per field
    // into the byte stream library was a third of the time.
    class Cursor;
    template <class Row>
    static void Read(Cursor& cursor, Row& row) {
        CursorReader r{cursor};
        Row::Fields(row, r);
    }
    // The fewest bytes a row can take (every text empty): bounds a row count read from a file.
    template <class Row>
    static int MinSize() {
        Row row{};
        Measurer m{0};
        Row::Fields(row, m);
        return m.size;
    }

private:
    // A read hint changes nothing in the cache layout.
    template <class Self, class T, class Hint>
    static void Hinted(Self& self, const char* name, T& v, Hint) { self(name, v); }

    struct Measurer {
        int size;
        template <class T, class Hint>
        void operator()(const char* n, const T& v, Hint h) { Hinted(*this, n, v, h); }
        void operator()(const char*, const int32_t& v) { size = bytestream::Size(size, v); }
        void operator()(const char*, const int64_t& v) { size = bytestream::Size(size, v); }
        void operator()(const char*, const float& v) { size = bytestream::Size(size, v); }
        void operator()(const char*, const std::string& v) { size = bytestream::Size(size, std::string_view(v)); }
    };
    struct Writer {
        Bytes& bytes;
        int seek;
        template <class T, class Hint>
        void operator()(const char* n, const T& v, Hint h) { Hinted(*this, n, v, h); }
        void operator()(const char*, const int32_t& v) { seek = bytestream::Write(bytes, v, seek); }
        void operator()(const char*, const int64_t& v) { seek = bytestream::Write(bytes, v, seek); }
        void operator()(const char*, const float& v) { seek = bytestream::Write(bytes, v, seek); }
        void operator()(const char*, const std::string& v) { seek = bytestream::Write(bytes, std::string_view(v), seek); }
    };
    struct Reader {
        ByteReader& r;
        template <class T, class Hint>
        void operator()(const char* n, T& v, Hint h) { Hinted(*this, n, v, h); }
        void operator()(const char*, int32_t& v) { v = r.Int(); }
        void operator()(const char*, int64_t& v) { v = r.Long(); }
        void operator()(const char*, float& v) { v = r.Float(); }
        void operator()(const char*, std::string& v) { v = r.String(); }
    };
    struct CursorReader {
        Cursor& r;
        template <class T, class Hint>
        void operator()(const char* n, T& v, Hint h) { Hinted(*this, n, v, h); }
        void operator()(const char*, int32_t& v);
        void operator()(const char*, int64_t& v);
        void operator()(const char*, float& v);
        void operator()(const char*, std::string& v);
    };
};

// A bounds-checked reader of payload bytes with a sticky failure flag, as ByteReader, inline.
class RowCodec::Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : p(data), end(data + size) {}

    int32_t Int() { return Fixed<int32_t, uint32_t>(); }
    int64_t Long() { return Fixed<int64_t, uint64_t>(); }
    float Float() { return Fixed<float, uint32_t>(); }
    // Reads a text into `out`; a negative or overlong count fails the reader and empties `out`.
    void String(std::string& out) {
        int32_t n = Int();
        if (n < 0 || static_cast<size_t>(end - p) < static_cast<size_t>(n)) {
            ok = false;
            out.clear();
            return;
        }
        out.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
        p += n;
    }
    bool Ok() const { return ok; }
    size_t Remaining() const { return ok ? static_cast<size_t>(end - p) : 0; }

private:
    template <class T, class U>
    T Fixed() {
        if (!ok || static_cast<size_t>(end - p) < sizeof(U)) {
            ok = false;
            p = end;
            return T{};
        }
        U bits = 0;
        for (size_t i = 0; i < sizeof(U); ++i) // little-endian whatever the host; compiles to a load
            bits |= static_cast<U>(p[i]) << (8 * i);
        p += sizeof(U);
        T value;
        std::memcpy(&value, &bits, sizeof(T));
        return value;
    }

    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;
};

inline void RowCodec::CursorReader::operator()(const char*, int32_t& v) { v = r.Int(); }
inline void RowCodec::CursorReader::operator()(const char*, int64_t& v) { v = r.Long(); }
inline void RowCodec::CursorReader::operator()(const char*, float& v) { v = r.Float(); }
inline void RowCodec::CursorReader::operator()(const char*, std::string& v) { r.String(v); }

} // namespace hero

/*
 * Wraps a byte payload in a fixed binary record, checks and strips that record again, and moves
 * whole files to and from disk. Load goes through ReadAll, then Unwrap, which copies the span that
 * Locate finds; Save goes through Wrap, then WriteAtomic. ReadAll first waits for CacheWriter,
 * whose thread itself calls WriteAtomic. WriteAtomic must therefore never wait for a queued write,
 * or that thread would wait for itself.
 */
#include "tables/CacheFile.h"

#include "platform/settings/TempPath.h"
#include "tables/CacheWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace hero {

namespace {

// Writes the low byte first whatever the machine's byte order: 258 becomes 02 01 00 00 and -1
// becomes four FF bytes.
void PutInt(Bytes& out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// Reads errno, so call it before any other system call can overwrite the value.
std::string ErrnoText(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

} // namespace

// The bytes before the payload add up as 1 + 16 + 1 + 8 + 1 = 27, and the end record makes 28, so
// a 3-byte payload gives 31 bytes. Locate checks the same fields in the same order, so the two
// must change together.
Bytes CacheFile::Wrap(const Bytes& payload) {
    Bytes out;
    out.reserve(payload.size() + WRAPPER_SIZE);
    out.push_back(RECORD_HEADER);
    PutInt(out, 1);  // RootId
    PutInt(out, -1); // HeaderId
    PutInt(out, 1);  // MajorVersion
    PutInt(out, 0);  // MinorVersion
    out.push_back(RECORD_ARRAY_SINGLE_PRIMITIVE);
    PutInt(out, 1); // ObjectId
    PutInt(out, static_cast<int32_t>(payload.size()));
    out.push_back(PRIMITIVE_BYTE);
    out.insert(out.end(), payload.begin(), payload.end());
    out.push_back(RECORD_MESSAGE_END);
    return out;
}

std::optional<Bytes> CacheFile::Unwrap(const uint8_t* data, size_t size, std::string* error) {
    std::optional<View> view = Locate(data, size, error);
    if (!view)
        return std::nullopt;
    // The copy lets the result outlive the input buffer, which the view does not.
    return Bytes(view->data, view->data + view->size);
}

// The returned view points into data and is valid only as long as those bytes are. The error text
// is written on failure alone; success leaves it untouched.
std::optional<CacheFile::View> CacheFile::Locate(const uint8_t* data, size_t size, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<View> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    ByteReader r(data, size);
    std::string_view first = r.RawView(1);
    // Ok() is tested first, so the byte is looked at only after a successful read.
    if (!r.Ok() || static_cast<uint8_t>(first[0]) != RECORD_HEADER)
        return fail("not a serialised record (bad header record)");
    // Initialisers within one declaration run from left to right, so the reads follow the field
    // order in the file.
    int32_t rootId = r.Int(), headerId = r.Int(), major = r.Int(), minor = r.Int();
    if (!r.Ok())
        return fail("truncated header record");
    if (rootId != 1 || headerId != -1 || major != 1 || minor != 0)
        return fail("unexpected header record values");
    std::string_view type = r.RawView(1);
    if (!r.Ok() || static_cast<uint8_t>(type[0]) != RECORD_ARRAY_SINGLE_PRIMITIVE)
        return fail("expected a single byte array record");
    int32_t objectId = r.Int(), length = r.Int();
    std::string_view primitive = r.RawView(1);
    if (!r.Ok())
        return fail("truncated array record");
    if (objectId != 1 || static_cast<uint8_t>(primitive[0]) != PRIMITIVE_BYTE)
        return fail("the array is not an array of bytes");
    if (length < 0)
        return fail("negative array length");
    // The test is >= because the end record needs one byte more: a length of 10 requires at least
    // 11 remaining bytes. The cast relies on negative lengths having been refused above.
    if (static_cast<size_t>(length) >= r.Remaining())
        return fail("array length runs past the end of the file");
    std::string_view body = r.RawView(static_cast<size_t>(length));
    std::string_view end = r.RawView(1);
    if (!r.Ok() || static_cast<uint8_t>(end[0]) != RECORD_MESSAGE_END)
        return fail("missing end record");
    return View{reinterpret_cast<const uint8_t*>(body.data()), body.size()};
}

std::optional<Bytes> CacheFile::ReadAll(const std::string& path, std::string* error) {
    // Clearing the text first matters because an empty error is how the caller recognises a
    // missing file.
    if (error)
        error->clear();
    // This process reads what it last saved, even while that write is still queued.
    CacheWriter::Instance().Wait(path);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A file that does not exist leaves the error empty, which Load turns into Missing; other
        // open failures carry a text and become Damaged.
        if (errno != ENOENT && error)
            *error = ErrnoText("cannot open", path);
        return std::nullopt;
    }
    struct stat st {};
    // Folders and devices are refused, since the size used below is meaningful only for a regular
    // file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error)
            *error = "not a regular file: " + path;
        ::close(fd);
        return std::nullopt;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<uint64_t>(st.st_size) > MAX_FILE_SIZE) {
        if (error)
            *error = "file too large: " + path;
        ::close(fd);
        return std::nullopt;
    }
    Bytes out(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // One read may deliver less than was asked for, so reading goes on from the offset reached; an
    // interrupting signal just repeats the call.
    while (got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(got); // a file that shrank meanwhile reads as what is there
    return out;
}

CacheFile::LoadResult CacheFile::Load(const std::string& path) {
    LoadResult result;
    std::string error;
    std::optional<Bytes> file = ReadAll(path, &error);
    if (!file) {
        result.status = error.empty() ? Status::Missing : Status::Damaged;
        result.error = error;
        return result;
    }
    std::optional<Bytes> payload = Unwrap(*file, &error);
    if (!payload) {
        result.status = Status::Damaged;
        result.error = error;
        return result;
    }
    result.status = Status::Loaded;
    result.payload = std::move(*payload);
    return result;
}

// The order is write, flush, close, rename: path must not name the new file before its bytes have
// reached the disk. Each failure after the temporary file is opened removes it and leaves path as
// it was.
std::optional<std::string> CacheFile::WriteAtomic(const std::string& path, const Bytes& bytes) {
    if (path.empty())
        return std::string("no file path");
    // A fresh install may not have its data folder yet.
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // The result in ec is not examined; if the folder could not be made, opening the temporary
    // file fails and reports it.
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    std::string temp = TempPath::For(path);
    // O_TRUNC discards whatever an interrupted earlier write left under the same temporary name.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return ErrnoText("cannot create", temp);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The text is built before close and unlink, because either may change errno.
            std::string err = ErrnoText("cannot write", temp);
            ::close(fd);
            ::unlink(temp.c_str());
            return err;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        std::string err = ErrnoText("cannot flush", temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return err;
    }
    // Closing can still report a write error, so the rename waits for its result. The descriptor
    // is not closed a second time on failure.
    if (::close(fd) != 0) {
        std::string err = ErrnoText("cannot close", temp);
        ::unlink(temp.c_str());
        return err;
    }
    // The rename swaps the file in one step, so a reader opening path finds either the old file or
    // the new one.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        std::string err = ErrnoText("cannot replace", path);
        ::unlink(temp.c_str());
        return err;
    }
    return std::nullopt;
}

std::optional<std::string> CacheFile::Save(const std::string& path, const Bytes& payload) {
    // Writes on the calling thread and does not pass through the CacheWriter queue.
    return WriteAtomic(path, Wrap(payload));
}

} // namespace hero

#include "tables/mDB.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/engine/Application.h"
#include "platform/log/Log.h"
#include "platform/settings/AppSettings.h"
#include "tables/CacheFile.h"
#include "tables/CacheWriter.h"

namespace hero {

mDB::mDB(int dataVersion, const char* fileName) : DataVersion(dataVersion) {
    FileSavePath = DataFolder() + "/" + fileName;
}

std::string mDB::DataFolder() {
    const std::string& path = Application::persistentDataPath();
    if (!path.empty())
        return path;
    return AppSettings::Instance().DataDir();
}

int mDB::VersionAt(const JsonValue& answer, int position) {
    return answer["dataVersion"][static_cast<size_t>(position)]["dataVersion"].AsInt();
}

std::string mDB::SpaceOrJsonText(const JsonValue& value) {
    std::optional<std::string> text = value.AsString();
    if (!text || text->empty())
        return " ";
    return value.ToString();
}

namespace {

// A cache file mapped read-only: the rows are read straight from the page cache, with no buffer
// to fault in and fill. Our writes replace files by rename, so a mapped file never shrinks.
struct MappedFile {
    const uint8_t* data = nullptr;
    size_t size = 0;
    explicit MappedFile(const std::string& path) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            static_cast<uint64_t>(st.st_size) <= CacheFile::MAX_FILE_SIZE) {
            void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (p != MAP_FAILED) {
                data = static_cast<const uint8_t*>(p);
                size = static_cast<size_t>(st.st_size);
            }
        }
        ::close(fd);
    }
    ~MappedFile() {
        if (data)
            ::munmap(const_cast<uint8_t*>(data), size);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
};

} // namespace

void mDB::LoadFile() {
    if (FileSavePath.empty())
        return;
    // A write of this file still queued would otherwise be read as its older contents.
    CacheWriter::Instance().Wait(FileSavePath);
    std::string error;
    MappedFile mapped(FileSavePath);
    std::optional<Bytes> file;
    const uint8_t* data = mapped.data;
    size_t size = mapped.size;
    if (!data) {
        // Not mappable (missing, empty, not a regular file): the plain read says which.
        file = CacheFile::ReadAll(FileSavePath, &error);
        if (!file && error.empty())
            return;
        if (file) {
            data = file->data();
            size = file->size();
        }
    }
    if (data || file) {
        std::optional<CacheFile::View> payload = CacheFile::Locate(data, size, &error);
        if (payload && LoadDataFromView(payload->data, payload->size, &error))
            return;
    }
    Version = -1;
    Log::Warn(std::string(TableName()) + ": cache file " + FileSavePath + " is damaged (" + error +
              "); treated as absent");
}

std::optional<std::string> mDB::SaveFile() {
    if (!SaveFileLater())
        return std::string(TableName()) + ": nothing to save";
    if (auto error = CacheWriter::Instance().Wait(FileSavePath))
        return std::string(TableName()) + ": " + *error;
    return std::nullopt;
}

bool mDB::SaveFileLater() {
    std::optional<Bytes> payload = GetDataStream();
    if (!payload)
        return false;
    CacheWriter::Instance().Queue(FileSavePath, CacheFile::Wrap(*payload));
    return true;
}

std::optional<std::string> mDB::ForEachJsonRow(const JsonValue& answer, const char* key,
                                               const std::function<bool(const JsonValue&, std::string&)>& add) {
    JsonValue rows = answer[key];
    // A section of another type would read as no rows and wipe the table under a new version.
    if (rows.Exists() && !rows.IsArray())
        return std::string(key) + ": not an array";
    std::optional<std::string> failure;
    size_t index = 0;
    rows.ForEach([&](const JsonValue& element) {
        if (failure)
            return;
        std::string id;
        if (!add(element, id))
            failure = std::string(key) + ": repeated id " + id + " in row " + std::to_string(index);
        ++index;
    });
    return failure;
}

} // namespace hero

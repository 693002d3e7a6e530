#include "tables/mDB.h"

#include "platform/engine/Application.h"
#include "platform/log/Log.h"
#include "platform/settings/AppSettings.h"
#include "tables/CacheFile.h"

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

void mDB::LoadFile() {
    if (FileSavePath.empty())
        return;
    CacheFile::LoadResult file = CacheFile::Load(FileSavePath);
    if (file.status == CacheFile::Status::Missing)
        return;
    std::string error = file.error;
    if (file.status == CacheFile::Status::Loaded && LoadDataFromStream(file.payload, &error))
        return;
    Version = -1;
    Log::Warn(std::string(TableName()) + ": cache file " + FileSavePath + " is damaged (" + error +
              "); treated as absent");
}

std::optional<std::string> mDB::SaveFile() {
    std::optional<Bytes> payload = GetDataStream();
    if (!payload)
        return std::string(TableName()) + ": nothing to save";
    if (auto error = CacheFile::Save(FileSavePath, *payload)) {
        Log::Error(std::string(TableName()) + ": " + *error);
        return std::string(TableName()) + ": " + *error;
    }
    return std::nullopt;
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

/*
 * Prints a table cache file or a local save as indented JSON. RunDumpTool checks the arguments and
 * calls DumpFileToJson, which reads the file, unwraps it and hands the payload to DumpPayload. The
 * file name alone selects the decoder there, so a renamed file is refused or decoded as something
 * else. Tables share one path, in which each row lists its own fields to a visitor, while a save
 * is written out field by field. Errors travel back as text, and stdout is written only on
 * success.
 */
#include "state/DumpTool.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "state/LocalData.h"
#include "tables/AttendanceRewardDB.h"
#include "tables/BoxDB.h"
#include "tables/CacheFile.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"
#include "tables/ItemDB.h"
#include "tables/MonsterDB.h"
#include "tables/QuestDB.h"
#include "tables/RankRewardDB.h"
#include "tables/ShopDB.h"
#include "tables/TickerDB.h"
#include "tables/UpgradeDB.h"

namespace hero {

namespace {

using Json = nlohmann::ordered_json;

// A float as its shortest decimal form, so 1.1f prints as 1.1 and not as its double expansion.
Json FloatJson(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc())
        return static_cast<double>(v);
    // Parsing the short text gives the double nearest to that decimal, which the JSON writer
    // prints just as briefly. An infinity or NaN passes through here too and is written as null.
    return std::strtod(std::string(buf, end).c_str(), nullptr);
}

// Visitor handed to a row's Fields, with one overload per field type. Because the JSON type is
// ordered, keys come out in the order Fields visits them.
struct RowToJson {
    Json object = Json::object();
    void operator()(const char* name, const int32_t& v) { object[name] = v; }
    void operator()(const char* name, const int64_t& v) { object[name] = v; }
    void operator()(const char* name, const float& v) { object[name] = FloatJson(v); }
    void operator()(const char* name, const std::string& v) { object[name] = v; }
    // The dump shows what the cache holds; how a field was read from JSON does not matter here.
    template <class T, class Hint>
    void operator()(const char* name, const T& v, Hint) { (*this)(name, v); }
};

template <class Row>
Json RowJson(const Row& row) {
    RowToJson out;
    Row::Fields(row, out);
    return std::move(out.object);
}

// Decodes the payload into a local table object, then lets rows append to the "rows" array. When
// decoding fails nothing partial is returned, and error carries the table's reason.
template <class Table, class RowsFn>
std::optional<Json> DumpTable(const Bytes& payload, std::string* error, RowsFn rows) {
    Table table(TableLoad::None);
    if (!table.LoadDataFromStream(payload, error))
        return std::nullopt;
    Json out = Json::object();
    out["table"] = table.TableName();
    out["version"] = table.Version;
    out["rows"] = Json::array();
    rows(table, out["rows"]);
    return out;
}

// Makes the rows callback for a table whose rows sit in one container. Map entries have a second
// member and contribute that value without the key; elements of a plain list are used whole.
template <class Table, class Member>
auto ValuesOf(Member Table::*container) {
    return [container](const Table& table, Json& rows) {
        for (const auto& entry : table.*container) {
            if constexpr (requires { entry.second; })
                rows.push_back(RowJson(entry.second));
            else
                rows.push_back(RowJson(entry));
        }
    };
}

std::optional<Json> DumpPayload(const std::string& fileName, const Bytes& payload, std::string* error) {
    if (fileName == ConfigDB::FILE_NAME)
        return DumpTable<ConfigDB>(payload, error, ValuesOf(&ConfigDB::Configs));
    if (fileName == EquipDB::FILE_NAME)
        return DumpTable<EquipDB>(payload, error, ValuesOf(&EquipDB::Equips));
    if (fileName == ShopDB::FILE_NAME)
        return DumpTable<ShopDB>(payload, error, ValuesOf(&ShopDB::Shops));
    if (fileName == AttendanceRewardDB::FILE_NAME)
        return DumpTable<AttendanceRewardDB>(payload, error, ValuesOf(&AttendanceRewardDB::Rewards));
    if (fileName == QuestDB::FILE_NAME)
        return DumpTable<QuestDB>(payload, error, ValuesOf(&QuestDB::Quests));
    if (fileName == MonsterDB::FILE_NAME)
        return DumpTable<MonsterDB>(payload, error, ValuesOf(&MonsterDB::Monsters));
    if (fileName == BoxDB::FILE_NAME)
        return DumpTable<BoxDB>(payload, error, ValuesOf(&BoxDB::BoxInfos));
    if (fileName == ItemDB::FILE_NAME)
        return DumpTable<ItemDB>(payload, error, ValuesOf(&ItemDB::Items));
    if (fileName == UpgradeDB::FILE_NAME)
        return DumpTable<UpgradeDB>(payload, error, ValuesOf(&UpgradeDB::Upgrades));
    if (fileName == RankRewardDB::FILE_NAME)
        return DumpTable<RankRewardDB>(payload, error, ValuesOf(&RankRewardDB::Rewards));
    if (fileName == TickerDB::FILE_NAME) {
        // Tickers maps each category to a list, so a second loop flattens them. The category key
        // is not written separately.
        return DumpTable<TickerDB>(payload, error, [](const TickerDB& table, Json& rows) {
            for (const auto& [category, list] : table.Tickers)
                for (const auto& member : list)
                    rows.push_back(RowJson(member));
        });
    }
    const std::string prefix = LocalData::FILE_NAME_PREFIX;
    // The size test demands at least one character between prefix and extension, and also keeps
    // the subtraction of 4 from wrapping on a short name. LocalData_42.dat yields the memberUID
    // "42", kept as text.
    if (fileName.size() > prefix.size() + 4 && fileName.compare(0, prefix.size(), prefix) == 0 &&
        fileName.compare(fileName.size() - 4, 4, ".dat") == 0) {
        std::optional<LocalData::SaveRecord> record = LocalData::DecodeRecord(payload, error);
        if (!record)
            return std::nullopt;
        Json out = Json::object();
        out["table"] = "LocalData";
        out["memberUID"] = fileName.substr(prefix.size(), fileName.size() - prefix.size() - 4);
        out["SuperPowerProgress"] = FloatJson(record->superPower);
        out["TrainingProgress"] = FloatJson(record->training);
        out["ShopEquipRefreshTime"] = record->refreshMillis;
        // The time is held as a floating value, and converting one outside the int64 range is
        // undefined. The bounds lie just inside that range, about 9.22e18, and NaN fails both
        // comparisons, so the readable text is then left out while the raw value stays.
        if (record->refreshMillis > -9.2e18 && record->refreshMillis < 9.2e18)
            out["ShopEquipRefreshTimeText"] =
                ServerTime::FromMillis(static_cast<int64_t>(record->refreshMillis)).ToString();
        out["ShopEquipList"] = Json::array();
        for (const auto& [id, level] : record->offers)
            out["ShopEquipList"].push_back(Json{{"equipID", id}, {"level", level}});
        return out;
    }
    if (error)
        *error = "unknown file name (expected a table cache file such as EquipDB.dat, or LocalData_<id>.dat)";
    return std::nullopt;
}

} // namespace

std::optional<std::string> DumpFileToJson(const std::string& path, std::string* error) {
    // Only a forward slash separates directories here; without one the whole path is taken as the
    // file name.
    size_t slash = path.find_last_of('/');
    std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string why;
    std::optional<Bytes> file = CacheFile::ReadAll(path, &why);
    if (!file) {
        // An empty reason is how a missing file is told apart from one that failed to read.
        if (error)
            *error = why.empty() ? "no such file" : why;
        return std::nullopt;
    }
    std::optional<Bytes> payload = CacheFile::Unwrap(*file, &why);
    if (!payload) {
        if (error)
            *error = "damaged file: " + why;
        return std::nullopt;
    }
    std::optional<Json> json = DumpPayload(fileName, *payload, &why);
    if (!json) {
        // Recognised by its opening words, so the message set at the end of DumpPayload must keep
        // them, or an unknown name would be reported as a damaged payload.
        if (error)
            *error = why.rfind("unknown file name", 0) == 0 ? why : "damaged payload: " + why;
        return std::nullopt;
    }
    // Texts from a damaged file need not be UTF-8; show them replaced rather than failing.
    return json->dump(2, ' ', false, Json::error_handler_t::replace);
}

int RunDumpTool(const std::vector<std::string>& args) {
    std::vector<std::string> words = args;
    // Only the first "dump" is dropped, so "dump dump" prints a file called dump, while "dump"
    // alone leaves no words and shows the usage.
    if (!words.empty() && words.front() == "dump")
        words.erase(words.begin());
    if (words.size() != 1) {
        std::cerr << "usage: hero tool dump FILE\n";
        return 1;
    }
    std::string error;
    std::optional<std::string> text = DumpFileToJson(words[0], &error);
    if (!text) {
        std::cerr << "hero tool dump: cannot read " << words[0] << ": " << error << "\n";
        return 1;
    }
    std::cout << *text << "\n";
    return 0;
}

} // namespace hero

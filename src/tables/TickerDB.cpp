/*
 * Keeps ticker lines grouped by category, filled from a JSON answer or from the cache file, and
 * writes them back in the cache format. Both inputs build a fresh map through Append and replace
 * Tickers only once every member was read, so a refused input leaves the old lines in place. A
 * JSON rebuild ends with a save, and a later construction reads that file back through
 * LoadDataFromStream.
 */
#include "tables/TickerDB.h"

#include "platform/log/Log.h"
#include "platform/process/ProcessState.h"
#include "tables/CacheFile.h"
#include "tables/RowCodec.h"
#include "tables/TableDB.h"

namespace hero {

std::unique_ptr<TickerDB> TickerDB::_instance;

// The first call also loads the cache file, through the constructor's default argument. References
// obtained before ResetInstance dangle after it.
TickerDB& TickerDB::Instance() {
    if (!_instance)
        _instance = std::make_unique<TickerDB>();
    return *_instance;
}

void TickerDB::ResetInstance() { _instance.reset(); }

TickerDB::TickerDB(TableLoad load) {
    FileSavePath = mDB::DataFolder() + "/" + FILE_NAME;
    if (load == TableLoad::FromCacheFile)
        LoadFile();
}

size_t TickerDB::RowCount() const {
    size_t n = 0;
    for (const auto& [category, list] : Tickers)
        n += list.size();
    return n;
}

namespace {

void Append(OrderedMap<int, std::vector<TickerDB::TickerMember>>& tickers, TickerDB::TickerMember&& member) {
    std::vector<TickerDB::TickerMember>* list = tickers.Find(member.tickerCategory);
    if (!list) {
        tickers.Add(member.tickerCategory, {});
        list = tickers.Find(member.tickerCategory);
    }
    list->push_back(std::move(member));
}

} // namespace

std::optional<std::string> TickerDB::InitDB(const JsonValue& _json) {
    JsonValue rows = _json[JSON_KEY];
    // Only a section that is present with another type is refused; an absent one goes on to the
    // loop.
    if (rows.Exists() && !rows.IsArray())
        return std::string(JSON_KEY) + ": not an array";
    OrderedMap<int, std::vector<TickerMember>> tickers;
    std::vector<JsonMember> members;
    rows.ForEach([&](const JsonValue& e) {
        TickerMember m;
        RowJson::Read(e, m, members);
        Append(tickers, std::move(m));
    });
    Tickers = std::move(tickers);
    Version = mDB::VersionAt(_json, VERSION_POSITION);
    // The save serialises Tickers and Version, so both are set before it. If it fails, the new
    // rows stay in memory and the error is returned.
    return SaveFile();
}

bool TickerDB::LoadDataFromStream(const Bytes& _data, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    ByteReader r(_data);
    int32_t version = r.Int();
    int32_t count = r.Int();
    // The reader's failure flag is sticky, so one check covers both reads.
    if (!r.Ok())
        return fail("payload shorter than its version and member count");
    if (count < 0)
        return fail("negative member count");
    // Dividing the bytes left avoids an overflowing product: a member with an empty text takes 12
    // bytes, so 120 bytes admit at most 10 members.
    if (static_cast<size_t>(count) > r.Remaining() / static_cast<size_t>(RowCodec::MinSize<TickerMember>()))
        return fail("member count larger than the payload");
    OrderedMap<int, std::vector<TickerMember>> tickers;
    for (int32_t i = 0; i < count; ++i) {
        TickerMember m;
        RowCodec::Read(r, m);
        if (!r.Ok())
            return fail("member " + std::to_string(i) + " runs past the end of the payload");
        Append(tickers, std::move(m));
    }
    Tickers = std::move(tickers);
    Version = version;
    return true;
}

// Measures everything first, then writes in the same order into a buffer of exactly that size.
// Members received with categories 1, 2, 1 are written as 1, 1, 2.
std::optional<Bytes> TickerDB::GetDataStream() const {
    int32_t count = static_cast<int32_t>(RowCount());
    int size = bytestream::Size(bytestream::Size(0, int32_t(Version)), count);
    for (const auto& [category, list] : Tickers)
        for (const TickerMember& m : list)
            size = RowCodec::Measure(m, size);
    Bytes bytes(static_cast<size_t>(size));
    int seek = bytestream::Write(bytes, int32_t(Version), 0);
    seek = bytestream::Write(bytes, count, seek);
    for (const auto& [category, list] : Tickers)
        for (const TickerMember& m : list)
            seek = RowCodec::Write(bytes, m, seek);
    return bytes;
}

void TickerDB::LoadFile() {
    CacheFile::LoadResult file = CacheFile::Load(FileSavePath);
    if (file.status == CacheFile::Status::Missing)
        return;
    std::string error = file.error;
    // A payload that loads but does not parse replaces the file error with the parser's reason.
    if (file.status == CacheFile::Status::Loaded && LoadDataFromStream(file.payload, &error))
        return;
    Version = -1;
    Log::Warn(std::string("TickerDB: cache file ") + FileSavePath + " is damaged (" + error + "); treated as absent");
}

std::optional<std::string> TickerDB::SaveFile() {
    std::optional<Bytes> payload = GetDataStream();
    // GetDataStream always returns a value here, so the payload is dereferenced untested.
    if (auto error = CacheFile::Save(FileSavePath, *payload)) {
        Log::Error("TickerDB: " + *error);
        return "TickerDB: " + *error;
    }
    return std::nullopt;
}

namespace {
const ResetHook resetHook{ResetPhase::Tables, &TickerDB::ResetInstance};
} // namespace

} // namespace hero

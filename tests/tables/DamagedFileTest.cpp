/*
 * Checks that a damaged table file loads as an empty table with version -1, and that the next good
 * answer replaces it. The order matters in each test: reset the tables, write the file, then call
 * Instance(), which does the loading. Damage is placed either inside the payload, for the table's
 * own reader to find, or in the wrapper around it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TablesFixture.h"
#include "platform/log/Log.h"
#include "tables/CacheFile.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"
#include "tables/TickerDB.h"

namespace hero::test {

namespace {

// Counts the log lines written while it lives.
class LogCapture {
public:
    // The log settings belong to the whole process, so two captures must not overlap: the first to
    // end would detach the other's file.
    explicit LogCapture(const std::string& path) : path(path) {
        Log::SetStderr(false);
        Log::SetFile(path);
    }
    ~LogCapture() {
        Log::SetFile("");
        Log::SetStderr(true);
    }
    // A line counts once however often it holds the text, and a log file that was never made gives
    // 0.
    int CountLines(const std::string& containing) const {
        std::ifstream in(path);
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            n += line.find(containing) != std::string::npos;
        return n;
    }

private:
    std::string path;
};

// Works on a copy, so the good bytes stay good for the next case. Writes the lowest byte first: -3
// becomes FD FF FF FF. The four bytes from `at` must lie inside b.
Bytes PutInt(Bytes b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    return b;
}

} // namespace

TEST_F(TablesTest, DamagedTableFileIsTreatedAsAbsentWithOneLogLine) {
    ASSERT_EQ(EquipDB::Instance().InitDB(Parse(R"({"equipDB":[{"equipID":1,"equipName":"가"},
        {"equipID":2,"equipName":"나"}],"dataVersion":)" + VersionArray(0) + "}")), std::nullopt);
    const Bytes payload = *EquipDB::Instance().GetDataStream();
    // Row layout: 4 ints (16 bytes), then the name's length at row offset 16.
    const size_t row0 = 8, name0 = row0 + 16;
    // That makes 123 bytes, as "가" takes three in UTF-8. The second row therefore starts at 8 +
    // 123 = 131, where the repeated id is written, and the cut case keeps 141 bytes.
    const size_t rowSize = 16 + 4 + 3 + 4 + 96; // ints, name "가", empty desc, fixed fields
    struct Case {
        const char* what;
        std::function<Bytes()> payload;
    };
    const Case cases[] = {
        {"shorter than version and count", [&] { return Bytes(payload.begin(), payload.begin() + 6); }},
        {"negative row count", [&] { return PutInt(payload, 4, -1); }},
        {"row count larger than the file", [&] { return PutInt(payload, 4, 0x7FFFFFFF); }},
        {"one row more than there is", [&] { return PutInt(payload, 4, 3); }},
        {"negative text length", [&] { return PutInt(payload, name0, -3); }},
        {"text length past the end", [&] { return PutInt(payload, name0, 0x10000000); }},
        {"cut inside the second row", [&] { return Bytes(payload.begin(), payload.begin() + 8 + rowSize + 10); }},
        {"repeated id", [&] { return PutInt(payload, row0 + rowSize, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetGameData();
        // The wrapper is intact, so only the table's own checks can notice the damage.
        WriteBytes(Path("EquipDB.dat"), CacheFile::Wrap(c.payload()));
        // Must start before Instance() is called, as the load is what writes the line.
        LogCapture log(Path("log.txt"));
        EquipDB& table = EquipDB::Instance();
        EXPECT_EQ(table.Version, -1);
        EXPECT_EQ(table.Equips.Size(), 0u);
        EXPECT_EQ(log.CountLines("EquipDB"), 1);
        // Lets the next case count only its own lines.
        std::filesystem::remove(Path("log.txt"));
    }
}

TEST_F(TablesTest, HostileWrapperAndTruncatedFilesLoadAsEmptyTables) {
    const Bytes good = CacheFile::Wrap(Bytes{3, 0, 0, 0, 0, 0, 0, 0});
    // The good file has 36 bytes with the payload length at 22. The cases are an empty file, one
    // cut short, two impossible lengths, a changed record type and a changed closing byte.
    const std::vector<Bytes> files = {
        Bytes{},
        Bytes(good.begin(), good.begin() + 20),
        PutInt(good, 22, -8),
        PutInt(good, 22, 0x7FFFFFF0),
        [&] { Bytes b = good; b[17] = 16; return b; }(),
        [&] { Bytes b = good; b.back() = 0; return b; }(),
    };
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        ResetGameData();
        WriteBytes(Path("ConfigDB.dat"), files[i]);
        WriteBytes(Path("TickerDB.dat"), files[i]);
        EXPECT_EQ(ConfigDB::Instance().Version, -1);
        EXPECT_EQ(ConfigDB::Instance().Configs.Size(), 0u);
        EXPECT_EQ(TickerDB::Instance().Version, -1);
    }
    // The same bytes undamaged load.
    ResetGameData();
    // Shows that the failures above come from the damage and not from the bytes they started with.
    WriteBytes(Path("ConfigDB.dat"), good);
    EXPECT_EQ(ConfigDB::Instance().Version, 3);
}

TEST_F(TablesTest, DamagedFileIsReplacedByTheNextAnswer) {
    WriteBytes(Path("EquipDB.dat"), Bytes{0x00, 0x01, 0x02});
    EXPECT_EQ(EquipDB::Instance().Version, -1);
    ASSERT_EQ(EquipDB::Instance().InitDB(Parse(R"({"equipDB":[{"equipID":4}],"dataVersion":)" + VersionArray(0) + "}")),
              std::nullopt);
    // Without this the checks below would see the rows still in memory; now they prove that InitDB
    // replaced the damaged file.
    ResetGameData();
    EXPECT_EQ(EquipDB::Instance().Version, 2);
    EXPECT_TRUE(EquipDB::Instance().Equips.Contains(4));
}

} // namespace hero::test

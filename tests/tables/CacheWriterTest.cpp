#include <gtest/gtest.h>

#include <filesystem>

#include "TablesFixture.h"
#include "tables/CacheFile.h"
#include "tables/CacheWriter.h"
#include "tables/EquipDB.h"

namespace hero::test {

namespace {
Bytes Numbered(int n, size_t size) {
    Bytes b(size, static_cast<uint8_t>(n));
    b[0] = static_cast<uint8_t>(n >> 8);
    return b;
}
} // namespace

// Writes queued faster than the disk takes them: whatever is coalesced, each file ends as its
// last queued bytes, a Wait sees the newest write landed, and no temporary is left behind.
TEST_F(TablesTest, CacheWriterNeverLetsAnOlderWriteReplaceANewerOne) {
    CacheWriter writer;
    const std::string a = Path("A.dat"), b = Path("B.dat");
    for (int i = 0; i < 300; ++i) {
        writer.Queue(a, Numbered(i, 64 * 1024));
        writer.Queue(b, Numbered(1000 + i, 512));
        if (i % 37 == 0) {
            EXPECT_EQ(writer.Wait(a), std::nullopt);
            EXPECT_EQ(ReadBytes(a), Numbered(i, 64 * 1024)) << "after write " << i;
        }
    }
    writer.Flush();
    EXPECT_EQ(ReadBytes(a), Numbered(299, 64 * 1024));
    EXPECT_EQ(ReadBytes(b), Numbered(1299, 512));
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// Stopping the writer (as the process exit does) finishes every queued write first.
TEST_F(TablesTest, CacheWriterFinishesQueuedWritesBeforeItStops) {
    {
        CacheWriter writer;
        for (int i = 0; i < 20; ++i)
            writer.Queue(Path("F" + std::to_string(i) + ".dat"), Numbered(i, 200 * 1024));
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(ReadBytes(Path("F" + std::to_string(i) + ".dat")), Numbered(i, 200 * 1024)) << i;
}

// A write that fails keeps the previous file whole and says why to the one who waits for it; a
// later good write of the same file clears the error.
TEST_F(TablesTest, CacheWriterReportsAFailedWriteAndKeepsTheOldFile) {
    CacheWriter writer;
    std::filesystem::create_directories(Path("blocked"));
    const std::string blocker = Path("blocked/sub");
    WriteBytes(blocker, Bytes{1});
    writer.Queue(blocker + "/X.dat", Bytes{9});
    std::optional<std::string> error = writer.Wait(blocker + "/X.dat");
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());

    // A table whose file cannot be written says so through SaveFile, and keeps its rows.
    EquipDB& equips = EquipDB::Instance();
    ASSERT_EQ(equips.InitDB(Parse(R"({"equipDB":[{"equipID":3}],"dataVersion":)" + VersionArray(4) + "}")),
              std::nullopt);
    const Bytes good = ReadBytes(Path("EquipDB.dat"));
    std::filesystem::remove(Path("EquipDB.dat"));
    std::filesystem::create_directories(Path("EquipDB.dat/inside"));
    std::optional<std::string> saved = equips.SaveFile();
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find("EquipDB"), std::string::npos) << *saved;
    EXPECT_EQ(equips.Equips.Size(), 1u);
    std::filesystem::remove_all(Path("EquipDB.dat"));
    EXPECT_EQ(equips.SaveFile(), std::nullopt);
    EXPECT_EQ(ReadBytes(Path("EquipDB.dat")), good);
}

// A table built again right after an answer reads what that answer saved, not an older file.
TEST_F(TablesTest, ATableLoadedAfterARebuildReadsTheQueuedWrite) {
    for (int round = 1; round <= 5; ++round) {
        std::string rows = "[";
        for (int i = 0; i < 2000 * round; ++i)
            rows += (i ? "," : "") + std::string(R"({"equipID":)") + std::to_string(i + 1) + "}";
        rows += "]";
        ASSERT_EQ(EquipDB::Instance().InitDB(Parse(R"({"equipDB":)" + rows + R"(,"dataVersion":)" +
                                                   VersionArray(round) + "}")),
                  std::nullopt);
        EquipDB::ResetInstance();
        EXPECT_EQ(EquipDB::Instance().Version, round + 2); // the second element of the array
        EXPECT_EQ(EquipDB::Instance().Equips.Size(), 2000u * round);
    }
}

} // namespace hero::test

/*
 * Checks the wrapper that CacheFile puts around a table's bytes: its exact form, what Unwrap
 * refuses, and how WriteAtomic and Load report trouble. Some tests work on byte vectors alone,
 * others go through a file in the fixture's folder or through EquipDB, which reads its file when
 * its instance is first used.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TablesFixture.h"
#include "tables/CacheFile.h"
#include "tables/EquipDB.h"

namespace hero::test {

TEST_F(TablesTest, EmptyTableAtVersionFiveIsTheThirtySixByteFile) {
    JsonValue answer = Parse("{\"equipDB\":[],\"dataVersion\":[{\"dataNo\":1,\"dataVersion\":0},"
                             "{\"dataNo\":2,\"dataVersion\":5}]}");
    ASSERT_EQ(EquipDB::Instance().InitDB(answer), std::nullopt);
    EXPECT_EQ(EquipDB::Instance().Version, 5);
    EXPECT_EQ(EquipDB::Instance().Equips.Size(), 0u);
    // 27 bytes in front, 8 of payload and one closing byte make 36. The payload is the version, 5,
    // and a row count of 0, four bytes each.
    const Bytes expected = {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00,
                            0x00, 0x00, 0x02, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B};
    EXPECT_EQ(ReadBytes(Path("EquipDB.dat")), expected);
    // The same bytes without the table, which tells a fault in the wrapper from one in what
    // EquipDB saves.
    EXPECT_EQ(CacheFile::Wrap(Bytes{5, 0, 0, 0, 0, 0, 0, 0}), expected);
}

TEST_F(TablesTest, ReaderIgnoresBytesAfterTheEndRecord) {
    // A longer older file overwritten in place by a shorter one leaves its tail behind.
    Bytes file = CacheFile::Wrap(Bytes{7, 0, 0, 0, 0, 0, 0, 0});
    // The tail holds another 0x0B, the byte that ends a file, so a reader searching for the end
    // from the back would stop at the wrong one.
    file.insert(file.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x0B, 0x00});
    WriteBytes(Path("EquipDB.dat"), file);
    EXPECT_EQ(EquipDB::Instance().Version, 7);
}

TEST_F(TablesTest, AtomicWriteLeavesNoTemporaryAndKeepsTheOldFileOnFailure) {
    std::string path = Path("ConfigDB.dat");
    ASSERT_EQ(CacheFile::WriteAtomic(path, Bytes{1, 2, 3}), std::nullopt);
    EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3}));
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path() << " was left behind";
    // The test makes neither folder, so success means that WriteAtomic creates missing parents.
    ASSERT_EQ(CacheFile::WriteAtomic(Path("new/folder/EquipDB.dat"), Bytes{4}), std::nullopt);
    EXPECT_EQ(ReadBytes(Path("new/folder/EquipDB.dat")), Bytes{4});

    // A file where the temporary's folder would be makes the write fail before touching anything.
    std::string blocked = path + "/Inner.dat";
    std::optional<std::string> error = CacheFile::WriteAtomic(blocked, Bytes{9, 9});
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(path), std::string::npos);
    EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3}));
}

TEST_F(TablesTest, UnwrapAcceptsOnlyTheExactRecordSequence) {
    const Bytes good = CacheFile::Wrap(Bytes{1, 2, 3, 4});
    ASSERT_EQ(CacheFile::Unwrap(good), (Bytes{1, 2, 3, 4}));
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes; // written at offset; empty = cut the file at offset
    };
    // The good file has 32 bytes: the payload length at 22, the payload at 27 to 30 and the end
    // record at 31. Cutting at 29 leaves two of the four payload bytes. Lengths are little-endian,
    // so FC FF FF FF is -4 and FF 00 00 00 is 255.
    const Case cases[] = {
        {"empty file", 0, {}},
        {"cut inside the header", 9, {}},
        {"cut before the end record", 31, {}},
        {"cut inside the payload", 29, {}},
        {"header record type", 0, {0x01}},
        {"root id", 1, {0x02}},
        {"header id", 5, {0x00}},
        {"major version", 9, {0x02}},
        {"array record type", 17, {0x10}},
        {"object id", 18, {0x05}},
        {"primitive type", 26, {0x03}},
        {"length past the end", 22, {0xFF, 0x00, 0x00, 0x00}},
        {"negative length", 22, {0xFC, 0xFF, 0xFF, 0xFF}},
        {"huge length", 22, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"end record type", 31, {0x0C}},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        // Overwriting keeps the file's size, so each case differs from the good file in one
        // respect only.
        if (c.bytes.empty())
            file.resize(c.offset);
        else
            std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + static_cast<long>(c.offset));
        std::string error;
        EXPECT_EQ(CacheFile::Unwrap(file, &error), std::nullopt) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST_F(TablesTest, LoadTellsMissingFromDamaged) {
    EXPECT_EQ(CacheFile::Load(Path("none.dat")).status, CacheFile::Status::Missing);
    WriteBytes(Path("bad.dat"), Bytes{0x00, 0x01});
    CacheFile::LoadResult bad = CacheFile::Load(Path("bad.dat"));
    EXPECT_EQ(bad.status, CacheFile::Status::Damaged);
    EXPECT_FALSE(bad.error.empty());
    std::filesystem::create_directory(Path("folder.dat"));
    // Something exists under that name but cannot be read as a file, so it is not reported as
    // missing.
    EXPECT_EQ(CacheFile::Load(Path("folder.dat")).status, CacheFile::Status::Damaged);
}

} // namespace hero::test

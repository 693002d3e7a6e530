/*
 * Writes cache files through the tables and LocalData, then reads them back as JSON with
 * DumpFileToJson and the command-line entry RunDumpTool. The file name decides which layout is
 * used to decode the contents. Failure is an empty result plus a message in `error`; the tool
 * turns that into exit code 1 and text on stderr.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/tables/TablesFixture.h"
#include "state/LocalData.h"
#include "state/DumpTool.h"
#include "tables/EquipDB.h"
#include "tables/TickerDB.h"

namespace hero::test {

// InitDB saves the table as a side effect, so EquipDB.dat can be dumped without a separate save.
TEST_F(TablesTest, DumpPrintsTablesAndSavesByFileName) {
    ASSERT_EQ(EquipDB::Instance().InitDB(Parse(R"({"equipDB":[{"equipID":100,"equipGrade":1,"equipName":"모자",
        "equipDefencePoint":1.1}],"dataVersion":)" + VersionArray(0) + "}")), std::nullopt);
    std::string error;
    std::optional<std::string> text = DumpFileToJson(Path("EquipDB.dat"), &error);
    ASSERT_TRUE(text.has_value()) << error;
    auto json = nlohmann::ordered_json::parse(*text);
    EXPECT_EQ(json["table"], "EquipDB");
    EXPECT_EQ(json["version"], 2);
    ASSERT_EQ(json["rows"].size(), 1u);
    EXPECT_EQ(json["rows"][0]["equipName"], "모자");
    // Compares the printed text: a float widened to double would print as 1.10000002 and more
    // digits instead of 1.1.
    EXPECT_EQ(json["rows"][0]["equipDefencePoint"].dump(), "1.1");
    // The answer set four fields; the dump prints the whole row, with defaults for the rest.
    EXPECT_EQ(json["rows"][0].size(), 24u);

    NetworkManager::Instance().UserData.memberUID = 42;
    // LoadFile has to run before the save, as it sets the file path from the member id. It also
    // rolls the shop offer, which can only hold piece 100, the one row in the table.
    LocalData::Instance().LoadFile(NetworkManager::Instance().UserData.memberUID);
    LocalData::Instance().SuperPowerProgress = 12.5f;
    // A sold piece stays in the offer and is marked with level -1.
    LocalData::Instance().SetShopEquipSold(100);
    ASSERT_EQ(LocalData::Instance().SaveFile(), std::nullopt);
    text = DumpFileToJson(Path("LocalData_42.dat"), &error);
    ASSERT_TRUE(text.has_value()) << error;
    json = nlohmann::ordered_json::parse(*text);
    EXPECT_EQ(json["table"], "LocalData");
    EXPECT_EQ(json["SuperPowerProgress"], 12.5);
    ASSERT_EQ(json["ShopEquipList"].size(), 1u);
    EXPECT_EQ(json["ShopEquipList"][0]["equipID"], 100);
    EXPECT_EQ(json["ShopEquipList"][0]["level"], -1);

    // A table without rows still makes a file that can be read.
    ASSERT_EQ(TickerDB::Instance().SaveFile(), std::nullopt);
    text = DumpFileToJson(Path("TickerDB.dat"), &error);
    ASSERT_TRUE(text.has_value()) << error;
    EXPECT_EQ(nlohmann::ordered_json::parse(*text)["rows"].size(), 0u);
}

TEST_F(TablesTest, DumpFailsClearlyOnFilesItCannotRead) {
    WriteBytes(Path("QuestDB.dat"), Bytes{0, 1, 2});
    WriteBytes(Path("notes.dat"), Bytes{});
    ASSERT_EQ(EquipDB::Instance().InitDB(Parse(R"({"equipDB":[],"dataVersion":[]})")), std::nullopt);
    CacheWriter::Instance().Flush(); // the copy below reads the file itself
    // The contents are a valid equipment table, so only the name can make this dump fail.
    std::filesystem::copy_file(Path("EquipDB.dat"), Path("Other.dat"));
    struct Case {
        std::string file, message;
    };
    const Case cases[] = {
        {Path("missing.dat"), "no such file"},
        {Path("QuestDB.dat"), "damaged file"},
        {Path("Other.dat"), "unknown file name"},
        {dir, "not a regular file"},
    };
    // Each failure is checked twice, through the function's message and through the tool, whose
    // output must name the file.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(DumpFileToJson(c.file, &error), std::nullopt) << c.file;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.file << ": " << error;
        // The capture must be ended by its Get call before another begins; googletest aborts on
        // two open captures of one stream.
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunDumpTool({"dump", c.file}), 1);
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(c.file), std::string::npos) << printed;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunDumpTool({}), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("usage"), std::string::npos);
    testing::internal::CaptureStdout();
    // On success the JSON goes to stdout, and the path alone is enough as argument.
    EXPECT_EQ(RunDumpTool({Path("EquipDB.dat")}), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("\"EquipDB\""), std::string::npos);
}

} // namespace hero::test

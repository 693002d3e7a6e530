/*
 * Checks how the sections of a server answer reach the game tables, the member's collections and
 * the request handlers. ApplyGameDataTables and ApplyGameDataCollections each work in a fixed
 * order, stop at the first section with a repeated id and return an error that names it; sections
 * applied before it stay applied. Versions go by position: VersionArray(base) gives the n-th table
 * base + n, so with base 0 config has 1, equip 2, box 7 and item 8. The last test sends a whole
 * answer through NetworkManager.
 */
#include <gtest/gtest.h>

#include "TablesFixture.h"
#include "protocol/AnswerSections.h"
#include "state/BossList.h"
#include "state/EquipList.h"
#include "state/ItemList.h"
#include "state/MailList.h"
#include "tables/BoxDB.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"
#include "tables/ItemDB.h"
#include "tables/QuestDB.h"
#include "tables/ShopDB.h"

namespace hero::test {

TEST_F(TablesTest, FreshInstallSendsMinusOneForEveryTableInDataNoOrder) {
    std::vector<DataVersion> versions = GameDataVersions();
    ASSERT_EQ(versions.size(), 10u);
    // A table without a file reports -1. dataNo counts from 1 while the list counts from 0.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(versions[i].dataNo, i + 1);
        EXPECT_EQ(versions[i].dataVersion, -1);
    }
}

TEST_F(TablesTest, VersionIsTakenByPositionNotByDataNo) {
    // The elements' "dataNo" are deliberately wrong: only the position counts.
    JsonValue answer = Parse(R"({"equipDB":[],"questDB":[],"dataVersion":[
        {"dataNo":9,"dataVersion":11},{"dataNo":1,"dataVersion":22},{"dataNo":5,"dataVersion":33},
        {"dataNo":5,"dataVersion":44},{"dataNo":2,"dataVersion":55}]})");
    // Equip is the second table and quest the fifth, so they get 22 and 55. Matching on dataNo
    // would give equip 55, from the last element, and quest 33 or 44.
    ASSERT_EQ(ApplyGameDataTables(answer), std::nullopt);
    EXPECT_EQ(EquipDB::Instance().Version, 22);
    EXPECT_EQ(QuestDB::Instance().Version, 55);
    // Tables without their key are untouched whatever the array says, and have no file.
    EXPECT_EQ(ConfigDB::Instance().Version, -1);
    EXPECT_FALSE(std::filesystem::exists(Path("ConfigDB.dat")));
    std::vector<DataVersion> versions = GameDataVersions();
    // The list to be sent follows the same positions: index 1 is equip, index 4 is quest.
    EXPECT_EQ(versions[1].dataVersion, 22);
    EXPECT_EQ(versions[4].dataVersion, 55);
}

TEST_F(TablesTest, RepeatedIdKeepsThatTableAndItsFileAndSkipsLaterSections) {
    // Different bases show which answer a version came from: box has 7 after the first and would
    // have 17 after the second.
    std::string v1 = VersionArray(0), v2 = VersionArray(10);
    ASSERT_EQ(ApplyGameDataTables(Parse(R"({"boxDB":[{"boxType":1,"openTime":5}],
        "itemDB":[{"itemID":1,"itemName":"old"}],"dataVersion":)" + v1 + "}")), std::nullopt);
    // Taken before the failing answer, to prove later that the file was not rewritten.
    Bytes boxFile = ReadBytes(Path("BoxDB.dat"));

    // equipDB comes before boxDB and applies; boxDB repeats an id; itemDB after it is skipped.
    std::optional<std::string> error = ApplyGameDataTables(Parse(R"({
        "equipDB":[{"equipID":5}],
        "boxDB":[{"boxType":2,"openTime":1},{"boxType":3},{"boxType":2}],
        "itemDB":[{"itemID":2,"itemName":"new"}],
        "dataVersion":)" + v2 + "}"));
    ASSERT_TRUE(error.has_value());
    // The message has to name both the section and the id that was repeated.
    EXPECT_NE(error->find("boxDB"), std::string::npos) << *error;
    EXPECT_NE(error->find("2"), std::string::npos) << *error;

    // 10 + 2: a later failure does not undo a table that was already applied.
    EXPECT_EQ(EquipDB::Instance().Version, 12);
    EXPECT_TRUE(EquipDB::Instance().Equips.Contains(5));
    BoxDB& boxes = BoxDB::Instance();
    // Still 0 + 7 with the old row. Box type 3, which was not repeated, is not kept either, so the
    // new rows go in all together or not at all.
    EXPECT_EQ(boxes.Version, 7);
    ASSERT_EQ(boxes.BoxInfos.Size(), 1u);
    EXPECT_EQ(boxes.GetBox(1).openTime, 5);
    EXPECT_EQ(ReadBytes(Path("BoxDB.dat")), boxFile);
    // Still 0 + 8: item comes after box, so its new rows and version were never looked at.
    EXPECT_EQ(ItemDB::Instance().Version, 8);
    EXPECT_EQ(ItemDB::Instance().GetItem(1).itemName, "old");
    EXPECT_FALSE(ItemDB::Instance().Items.Contains(2));
}

TEST_F(TablesTest, RepeatedTrainingKindFailsTheConfigTableWhole) {
    ASSERT_EQ(ApplyGameDataTables(Parse(R"({"configDB":[{"configID":33,
        "configString":{"info":[{"type":1,"count":30}]}}],"dataVersion":)" + VersionArray(0) + "}")), std::nullopt);
    // The repeat is inside configString, one level below the rows, whose own ids 33 and 2 differ.
    // It still has to reject the whole table.
    std::optional<std::string> error = ApplyGameDataTables(Parse(R"({"configDB":[{"configID":33,
        "configString":{"info":[{"type":1,"count":5},{"type":1,"count":6}]}},{"configID":2}],"dataVersion":)" +
                                                                  VersionArray(50) + "}"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(ConfigDB::Instance().Version, 1);
    EXPECT_FALSE(ConfigDB::Instance().Configs.Contains(2));
    // Still the 30 of the first answer, not the 5 or 6 of the rejected one.
    EXPECT_EQ(ConfigDB::Instance().GetTrainingAttackCount(1), 30);
    // No answer gave a count for type 2, so 20 is what the table returns without data.
    EXPECT_EQ(ConfigDB::Instance().GetTrainingAttackCount(2), 20);
}

TEST_F(TablesTest, CollectionsApplyInOrderAndARepeatedIdKeepsThatCollection) {
    ASSERT_EQ(ApplyGameDataCollections(Parse(R"({"listMemberItem":[{"itemID":1,"amount":3}]})")), std::nullopt);
    // Order: equip, mail, slot, item, buff, boss, upgrade, ticker.
    std::optional<std::string> error = ApplyGameDataCollections(Parse(R"({
        "listMemberBoss":[{"bossLevel":1}],
        "listMemberItem":[{"itemID":4,"amount":1},{"itemID":4,"amount":2}],
        "listMemberMail":[{"mailUID":77,"message":"안녕"}],
        "listMemberEquip":[{"equipID":9,"level":2}]})"));
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("listMemberItem"), std::string::npos);
    // Equip and mail come before item in the order above and are applied, although the JSON lists
    // them after it.
    EXPECT_EQ(EquipList::Instance().GetEquip(9)->level, 2);
    ASSERT_EQ(MailList::Instance().Mails.size(), 1u);
    EXPECT_EQ(MailList::Instance().Mails[0].message, "안녕");
    ASSERT_EQ(ItemList::Instance().Items.size(), 1u);
    // The old item stays and neither of the two rows with id 4 gets in, not even the first.
    EXPECT_EQ(ItemList::Instance().GetItem(1)->amount, 3);
    EXPECT_EQ(ItemList::Instance().GetItem(4), nullptr);
    // Boss stands first in the JSON but after item in the fixed order, so it was skipped.
    EXPECT_TRUE(BossList::Instance().Bosses.empty());

    // An empty array empties a collection; a missing key leaves it.
    ASSERT_EQ(ApplyGameDataCollections(Parse(R"({"listMemberEquip":[]})")), std::nullopt);
    // The answer held only the equip key: its empty array is a real "none", while the absent mail
    // key changes nothing.
    EXPECT_TRUE(EquipList::Instance().Equips.empty());
    EXPECT_EQ(MailList::Instance().Mails.size(), 1u);
}

// A section that is not an array would otherwise read as "no rows": the table would be wiped
// under the new version (so never sent again) and the collection emptied, all reported as success.
// A section that is null or of another type reads as absent: nothing held changes, no file is
// rewritten, and the answer goes on.
TEST_F(TablesTest, SectionOfAnotherTypeReadsAsAbsentAndKeepsWhatWasHeld) {
    ASSERT_EQ(ApplyGameDataTables(Parse(R"({"boxDB":[{"boxType":1,"openTime":5}],"dataVersion":)" +
                                        VersionArray(0) + "}")), std::nullopt);
    ASSERT_EQ(ApplyGameDataCollections(Parse(R"({"listMemberItem":[{"itemID":1,"amount":3}],
        "listMemberMail":[{"mailUID":7}]})")), std::nullopt);
    const Bytes boxFile = ReadBytes(Path("BoxDB.dat"));

    // One value of each JSON type other than an array. Base 40 would give box version 47, so a 7
    // afterwards shows that the section was not applied.
    for (const char* value : {R"("x")", "0", "{}", "null", "true"}) {
        SCOPED_TRACE(value);
        std::optional<std::string> error =
            ApplyGameDataTables(Parse(std::string(R"({"boxDB":)") + value + R"(,"dataVersion":)" + VersionArray(40) + "}"));
        EXPECT_EQ(error, std::nullopt);
        EXPECT_EQ(BoxDB::Instance().Version, 7);
        EXPECT_EQ(BoxDB::Instance().GetBox(1).openTime, 5);
        EXPECT_EQ(ReadBytes(Path("BoxDB.dat")), boxFile);

        // A keyed and an unkeyed collection.
        for (const char* key : {"listMemberItem", "listMemberMail"}) {
            error = ApplyGameDataCollections(Parse(std::string("{\"") + key + "\":" + value + "}"));
            EXPECT_EQ(error, std::nullopt) << key;
        }
        // Asserted rather than expected, because the next line follows the pointer.
        ASSERT_NE(ItemList::Instance().GetItem(1), nullptr);
        EXPECT_EQ(ItemList::Instance().GetItem(1)->amount, 3);
        ASSERT_EQ(MailList::Instance().Mails.size(), 1u);
        EXPECT_EQ(MailList::Instance().Mails[0].mailUID, 7);
    }
}

TEST_F(TablesTest, AnswerDispatchReportsTheTableFailureAsAFail) {
    InstallGameData();
    NetworkManager& net = NetworkManager::Instance();
    net.UseTestEndpoint(true);
    int successes = 0, errors = 0;
    std::vector<std::string> fails;
    net.OnProtocolSuccessCB = [&](const JsonValue&) { ++successes; };
    net.OnProtocolErrorCB = [&](int, const std::string&) { ++errors; };
    net.OnProtocolFailCB = [&](const std::string& m) { fails.push_back(m); };
    // The answer's text is handed straight to the handler, so no server is involved. The repeated
    // itemKey in shopDB is its only fault.
    net.OnProtocolSuccess(R"({"resultCode":1,"memberData":{"memberUID":5,"gold":10},
        "shopDB":[{"itemKey":"a","orderNo":1},{"itemKey":"a","orderNo":2}],
        "itemDB":[{"itemID":3}],
        "listMemberEquip":[{"equipID":1,"level":1}],
        "dataVersion":)" + VersionArray(0) + "}", {});
    // resultCode 1 alone would be a success. The failed table turns the whole answer into one
    // fail, and neither of the other handlers runs as well.
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(errors, 0);
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_NE(fails[0].find("shopDB"), std::string::npos) << fails[0];
    EXPECT_EQ(net.UserData.gold, 10);                     // applied before the tables
    // The table had no earlier version to keep, so after the failure it still reports that it has
    // none.
    EXPECT_EQ(ShopDB::Instance().Version, -1);
    EXPECT_EQ(ItemDB::Instance().Version, -1);            // later table skipped
    EXPECT_TRUE(EquipList::Instance().Equips.empty());    // collections skipped
    // The version list of the next request comes from the tables.
    ASSERT_TRUE(GetAnswerSections().dataVersions);
    // One entry for each of the ten tables, the failed and skipped ones included.
    EXPECT_EQ(GetAnswerSections().dataVersions().size(), 10u);
}

} // namespace hero::test

/*
 * Sends server answers through the tables and their cache files and checks that nothing is lost or
 * reordered. For each case a JSON answer goes into InitDB, which also writes the cache file; the
 * file is dumped back to JSON and compared field by field, then ResetGameData drops the tables and
 * the next Instance() call has to rebuild the same rows from the file. Versions come from the
 * answer's dataVersion array, where each table reads the entry at its own position. Tickers are
 * grouped by category instead of being kept as one flat list, so they have a test of their own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "TablesFixture.h"
#include "tables/AttendanceRewardDB.h"
#include "tables/BoxDB.h"
#include "tables/CacheFile.h"
#include "tables/ConfigDB.h"
#include "state/DumpTool.h"
#include "tables/EquipDB.h"
#include "tables/ItemDB.h"
#include "tables/MonsterDB.h"
#include "tables/QuestDB.h"
#include "tables/RankRewardDB.h"
#include "tables/ShopDB.h"
#include "tables/TickerDB.h"
#include "tables/UpgradeDB.h"

namespace hero::test {

namespace {

// One table's input and expected cache content. Adding a field to a table means extending the
// stored text here too, because the comparison covers whole rows.
struct RoundTripCase {
    // Names the array in the server's answer and labels failures in the test's trace.
    const char* key;
    const char* fileName;
    // A function rather than a reference, so that calling it after a reset goes through Instance()
    // again and triggers the load from the cache file.
    std::function<mDB&()> table;
    // Rows as the server sends them, and every field of each stored row in cache order.
    const char* rows;
    // Differs from rows wherever the table changes or fills in something: absent numbers become 0,
    // and some text fields are kept as JSON text. A configString sent as abc is therefore stored
    // with its quotes, and an object becomes compact JSON in a string.
    const char* stored;
};

// The values are picked to expose narrowing. 9007199254740993 is 2^53 + 1, which a double would
// round to 9007199254740992, and 5000000000 cut to 32 bits would become 705032704. Most cases add
// a sparse row to show the defaults, which differ by table: an empty or absent quest text is
// stored as one space, while an absent monsterSpeak stays empty. The two rank rows share idx 2 and
// both must survive, so that table can't be keyed by idx.
const RoundTripCase ROUND_TRIP_CASES[] = {
    {"configDB", "ConfigDB.dat", [] () -> mDB& { return ConfigDB::Instance(); },
     R"([{"configID":33,"configDesc":"훈련 횟수","configInt":-7,"configFloat":2.5,
          "configString":{"info":[{"type":1,"count":30}]}},
         {"configID":2,"configDesc":"상점","configInt":100,"configFloat":3600000,"configString":"abc"},
         {"configID":-5}])",
     R"([{"configID":33,"configDesc":"훈련 횟수","configInt":-7,"configFloat":2.5,
          "configString":"{\"info\":[{\"type\":1,\"count\":30}]}"},
         {"configID":2,"configDesc":"상점","configInt":100,"configFloat":3600000,"configString":"\"abc\""},
         {"configID":-5,"configDesc":"","configInt":0,"configFloat":0,"configString":""}])"},
    {"equipDB", "EquipDB.dat", [] () -> mDB& { return EquipDB::Instance(); },
     R"([{"equipID":1203,"equipType":4,"equipGrade":5,"equipZOrder":-1,"equipName":"빨간 머리","equipDesc":"설명",
          "equipAttackPoint":9007199254740993,"equipDefencePoint":1.5,"equipEvasionPoint":-0.25,
          "equipCriticalRatePoint":3.75,"equipCriticalAttackPoint":-2147483648,"equipSuperPowerPoint":2147483647,
          "addAttackPointPerLevel":-9007199254740993,"addDefencePointPerLevel":0.5,"addEvasionPointPerLevel":0.125,
          "addCriticalRatePointPerLevel":-1.5,"addCriticalAttackPointPerLevel":-1,"addSuperPowerPointPerLevel":123456,
          "priceGold":1000,"priceCash":0,"addPriceGoldPerLevel":50,"addPriceCashPerLevel":-3,"priceEachType":2,
          "isShopAllow":1},
         {"equipID":7}])",
     R"([{"equipID":1203,"equipType":4,"equipGrade":5,"equipZOrder":-1,"equipName":"빨간 머리","equipDesc":"설명",
          "equipAttackPoint":9007199254740993,"equipDefencePoint":1.5,"equipEvasionPoint":-0.25,
          "equipCriticalRatePoint":3.75,"equipCriticalAttackPoint":-2147483648,"equipSuperPowerPoint":2147483647,
          "addAttackPointPerLevel":-9007199254740993,"addDefencePointPerLevel":0.5,"addEvasionPointPerLevel":0.125,
          "addCriticalRatePointPerLevel":-1.5,"addCriticalAttackPointPerLevel":-1,"addSuperPowerPointPerLevel":123456,
          "priceGold":1000,"priceCash":0,"addPriceGoldPerLevel":50,"addPriceCashPerLevel":-3,"priceEachType":2,
          "isShopAllow":1},
         {"equipID":7,"equipType":0,"equipGrade":0,"equipZOrder":0,"equipName":"","equipDesc":"",
          "equipAttackPoint":0,"equipDefencePoint":0,"equipEvasionPoint":0,"equipCriticalRatePoint":0,
          "equipCriticalAttackPoint":0,"equipSuperPowerPoint":0,"addAttackPointPerLevel":0,
          "addDefencePointPerLevel":0,"addEvasionPointPerLevel":0,"addCriticalRatePointPerLevel":0,
          "addCriticalAttackPointPerLevel":0,"addSuperPowerPointPerLevel":0,"priceGold":0,"priceCash":0,
          "addPriceGoldPerLevel":0,"addPriceCashPerLevel":0,"priceEachType":0,"isShopAllow":0}])"},
    {"shopDB", "ShopDB.dat", [] () -> mDB& { return ShopDB::Instance(); },
     R"([{"itemKey":"package_1","itemName":"초보자 패키지","priceKRW":33000,"priceUSD":29.99,
          "aosBillCode":"hero.package.1","iosBillCode":"ios.package.1","orderNo":100},
         {"itemKey":"gem_100","itemName":"보석 100개","priceKRW":1100,"priceUSD":0.99,
          "aosBillCode":"hero.gem.100","iosBillCode":"ios.gem.100","orderNo":-3}])",
     R"([{"itemKey":"package_1","itemName":"초보자 패키지","priceKRW":33000,"priceUSD":29.99,
          "aosBillCode":"hero.package.1","iosBillCode":"ios.package.1","orderNo":100},
         {"itemKey":"gem_100","itemName":"보석 100개","priceKRW":1100,"priceUSD":0.99,
          "aosBillCode":"hero.gem.100","iosBillCode":"ios.gem.100","orderNo":-3}])"},
    {"attendanceRewardDB", "AttendanceRewardDB.dat", [] () -> mDB& { return AttendanceRewardDB::Instance(); },
     R"([{"attendance":2,"giftType":1,"amount":-5,"reserveInt":3,"reserveLong":-9000000000,"reserveString":"선물"},
         {"attendance":1,"giftType":0,"amount":100,"reserveString":""}])",
     R"([{"attendance":2,"giftType":1,"amount":-5,"reserveInt":3,"reserveLong":-9000000000,"reserveString":"\"선물\""},
         {"attendance":1,"giftType":0,"amount":100,"reserveInt":0,"reserveLong":0,"reserveString":" "}])"},
    {"questDB", "QuestDB.dat", [] () -> mDB& { return QuestDB::Instance(); },
     R"([{"questID":11,"questType":3,"questSubType":-1,"questGoal":20,"questName":"ABC","questDesc1":"",
          "questDesc3":"줄\n바꿈","rewardType":1,"rewardAmount":500,"rewardReserveInt":-2,"rewardReserveFloat":-0.5}])",
     R"([{"questID":11,"questType":3,"questSubType":-1,"questGoal":20,"questName":"\"ABC\"","questDesc1":" ",
          "questDesc2":" ","questDesc3":"\"줄\\n바꿈\"","rewardType":1,"rewardAmount":500,"rewardReserveInt":-2,
          "rewardReserveFloat":-0.5}])"},
    {"monsterDB", "MonsterDB.dat", [] () -> mDB& { return MonsterDB::Instance(); },
     R"([{"monsterUID":8000000000,"monsterType":"boss","monsterName":"거대 로봇","monsterSpeak":[{"t":"안녕"},1],
          "monsterDesc":"강하다","monsterAttackDelay":1.25},
         {"monsterUID":-1,"monsterName":"졸개"}])",
     R"([{"monsterUID":8000000000,"monsterType":"boss","monsterName":"거대 로봇","monsterSpeak":"[{\"t\":\"안녕\"},1]",
          "monsterDesc":"강하다","monsterAttackDelay":1.25},
         {"monsterUID":-1,"monsterType":"","monsterName":"졸개","monsterSpeak":"","monsterDesc":"",
          "monsterAttackDelay":0}])"},
    {"boxDB", "BoxDB.dat", [] () -> mDB& { return BoxDB::Instance(); },
     R"([{"boxType":3,"minGold":-1,"maxGold":5000000000,"minCash":1,"maxCash":10,"openTime":28800000,
          "minItemGrade":1,"maxItemGrade":2,"minEquipGrade":3,"maxEquipGrade":4},
         {"boxType":1,"openTime":3600000}])",
     R"([{"boxType":3,"minGold":-1,"maxGold":5000000000,"minCash":1,"maxCash":10,"openTime":28800000,
          "minItemGrade":1,"maxItemGrade":2,"minEquipGrade":3,"maxEquipGrade":4},
         {"boxType":1,"minGold":0,"maxGold":0,"minCash":0,"maxCash":0,"openTime":3600000,
          "minItemGrade":0,"maxItemGrade":0,"minEquipGrade":0,"maxEquipGrade":0}])"},
    {"itemDB", "ItemDB.dat", [] () -> mDB& { return ItemDB::Instance(); },
     R"([{"itemID":501,"itemType":1,"itemGrade":2,"itemName":"강화권","itemDesc":"레벨 +3","itemInt":4,
          "itemLong":-4294967296,"itemString":"x"},
         {"itemID":9,"itemType":0}])",
     R"([{"itemID":501,"itemType":1,"itemGrade":2,"itemName":"강화권","itemDesc":"레벨 +3","itemInt":4,
          "itemLong":-4294967296,"itemString":"x"},
         {"itemID":9,"itemType":0,"itemGrade":0,"itemName":"","itemDesc":"","itemInt":0,"itemLong":0,
          "itemString":""}])"},
    {"upgradeDB", "UpgradeDB.dat", [] () -> mDB& { return UpgradeDB::Instance(); },
     R"([{"upgradeID":1,"upgradeName":"골드 로봇","upgradeDesc":"골드 {0}%","dataType":"Float","defInt":-1,
          "defFloat":5,"defLong":1099511627776,"defCost":10,"addPerInt":2,"addPerFloat":0.5,"addPerLong":-3,
          "addPerCost":7}])",
     R"([{"upgradeID":1,"upgradeName":"골드 로봇","upgradeDesc":"골드 {0}%","dataType":"Float","defInt":-1,
          "defFloat":5,"defLong":1099511627776,"defCost":10,"addPerInt":2,"addPerFloat":0.5,"addPerLong":-3,
          "addPerCost":7}])"},
    {"rankRewardDB", "RankRewardDB.dat", [] () -> mDB& { return RankRewardDB::Instance(); },
     R"([{"idx":2,"rankMax":10,"rankMin":4,"rewardAmount":300,"rewardType":1},
         {"idx":2,"rankMax":1,"rankMin":1,"rewardAmount":-1,"rewardType":3}])",
     R"([{"idx":2,"rankMax":10,"rankMin":4,"rewardAmount":300,"rewardType":1},
         {"idx":2,"rankMax":1,"rankMin":1,"rewardAmount":-1,"rewardType":3}])"},
};

} // namespace

// Runs the cases one after another through the whole path. An ASSERT failure ends the entire test,
// so the tables after a broken one go unchecked until it is mended.
TEST_F(TablesTest, EveryTableRoundTripsFromAnswerThroughItsCacheFile) {
    for (const RoundTripCase& c : ROUND_TRIP_CASES) {
        // Adds the table's key to any failure message below, since the same lines run for each
        // table.
        SCOPED_TRACE(c.key);
        // VersionArray(100) gives position i the value 100 + i + 1. Neighbouring tables thus get
        // different versions, and a table that read the wrong position would be caught.
        std::string answer = std::string("{\"") + c.key + "\":" + c.rows + ",\"dataVersion\":" + VersionArray(100) + "}";
        mDB& table = c.table();
        // The table must start out unloaded. A file left over from an earlier run would already
        // have given it a version, and the load below would prove less.
        ASSERT_EQ(table.Version, -1);
        ASSERT_EQ(table.InitDB(Parse(answer)), std::nullopt);
        EXPECT_EQ(table.Version, 100 + table.DataVersion + 1);

        // The file holds every field by its name, in row order.
        std::string error;
        // Reads the file itself, not the table in memory, so a field that was skipped or written
        // in the wrong place shows up under its name.
        std::optional<std::string> dumped = DumpFileToJson(Path(c.fileName), &error);
        ASSERT_TRUE(dumped.has_value()) << error;
        auto file = nlohmann::ordered_json::parse(*dumped);
        // The dump has to identify the table from the file, and the version in it must be the one
        // the table took from the answer.
        EXPECT_EQ(file["table"], table.TableName());
        EXPECT_EQ(file["version"], table.Version);
        // Values compare by number, keys in field order.
        EXPECT_EQ(file["rows"], nlohmann::ordered_json::parse(c.stored)) << file["rows"].dump();

        // A restarted client reads the same rows back in the same order.
        Bytes payload = *CacheFile::Unwrap(ReadBytes(Path(c.fileName)));
        // Version and payload are copied before the reset, so the comparison below does not depend
        // on the table that was just dropped.
        int version = table.Version;
        ResetGameData();
        mDB& reloaded = c.table();
        EXPECT_EQ(reloaded.Version, version);
        // Encoding the reloaded rows again must give the same bytes, which covers each stored
        // field and the row order in one check. GetDataStream returns an optional, and an empty
        // one would also fail here.
        EXPECT_EQ(reloaded.GetDataStream(), payload);
    }
}

// Loads the tables side by side and resets once, then checks through the ordinary lookups that
// wide numbers survive and that whatever is derived from the rows is rebuilt when they come from a
// file.
TEST_F(TablesTest, ReloadedRowsKeepWideValuesAndTheirLookups) {
    for (const RoundTripCase& c : ROUND_TRIP_CASES) {
        std::string answer = std::string("{\"") + c.key + "\":" + c.rows + ",\"dataVersion\":" + VersionArray(0) + "}";
        ASSERT_EQ(c.table().InitDB(Parse(answer)), std::nullopt);
    }
    // From here on the values can come only from the cache files, as no further answer is loaded.
    ResetGameData();
    const EquipDB::EquipInfo& hair = EquipDB::Instance().GetEquip(1203);
    // This is 2^53 + 1, so a detour through a double in either the JSON or the file step would
    // return a number one lower.
    EXPECT_EQ(hair.equipAttackPoint, 9007199254740993LL);
    EXPECT_EQ(hair.equipCriticalAttackPoint, -2147483648LL);
    EXPECT_EQ(hair.equipSuperPowerPoint, 2147483647LL);
    EXPECT_EQ(hair.addCriticalAttackPointPerLevel, -1);
    EXPECT_EQ(hair.equipName, "빨간 머리");
    // The order is the server's, not sorted by id: 1203 was sent before 7.
    EXPECT_EQ(EquipDB::Instance().Equips.At(0).first, 1203);
    EXPECT_EQ(EquipDB::Instance().Equips.At(1).first, 7);
    EXPECT_EQ(ConfigDB::Instance().GetTrainingAttackCount(1), 30); // rebuilt from the cached row 33
    EXPECT_EQ(MonsterDB::Instance().GetMonster(8000000000LL).monsterName, "거대 로봇");
    EXPECT_EQ(BoxDB::Instance().GetBox(3).maxGold, 5000000000LL);
    // This is -2^32, whose low 32 bits are all zero, so a value cut to 32 bits would come back as
    // 0. The same goes for 2^40 in the upgrade row.
    EXPECT_EQ(ItemDB::Instance().GetItem(501).itemLong, -4294967296LL);
    EXPECT_EQ(UpgradeDB::Instance().GetUpgrade(1).defLong, 1099511627776LL);
    // The sorted shop lists are not rows of their own, so the reload has to split them again:
    // gem_100 with order -3 lands in ShopCash, and package_1 with order exactly 100 in
    // ShopPackage.
    ASSERT_EQ(ShopDB::Instance().ShopCash.size(), 1u);
    EXPECT_EQ(ShopDB::Instance().ShopCash[0].itemKey, "gem_100");
    ASSERT_EQ(ShopDB::Instance().ShopPackage.size(), 1u);
    // Both bands have idx 2, and neither has replaced the other.
    EXPECT_EQ(RankRewardDB::Instance().Rewards.size(), 2u);
    // The monster's lines parse back to the array the server sent.
    JsonValue speak = Parse(MonsterDB::Instance().GetMonster(8000000000LL).monsterSpeak);
    EXPECT_EQ(speak[size_t(0)].GetText("t"), "안녕");
}

// Rows of categories 2 and 1 arrive interleaved and are gathered into one list per category.
// Categories keep the order of their first appearance and members the order in which they came,
// before and after a reload.
TEST_F(TablesTest, TickerTableCountsMembersOverAllCategories) {
    JsonValue answer = Parse(std::string(R"({"tickerDB":[
        {"tickerUID":1,"tickerCategory":2,"tickerMessage":"이벤트 1"},
        {"tickerUID":2,"tickerCategory":1,"tickerMessage":"공지"},
        {"tickerUID":3,"tickerCategory":2,"tickerMessage":""},
        {"tickerUID":4,"tickerCategory":1},
        {"tickerUID":5,"tickerCategory":2,"tickerMessage":"이벤트 3"}],"dataVersion":)") + VersionArray(40) + "}");
    TickerDB& tickers = TickerDB::Instance();
    ASSERT_EQ(tickers.InitDB(answer), std::nullopt);
    // The base is 40 and the position 4, so the version is 40 + 4 + 1 = 45.
    EXPECT_EQ(tickers.Version, 45); // the quest table's position
    // Five rows fall into two categories. Category 2 comes first because its row was sent first,
    // and it holds the rows with ids 1, 3 and 5.
    ASSERT_EQ(tickers.Tickers.Size(), 2u);
    EXPECT_EQ(tickers.Tickers.At(0).first, 2);
    EXPECT_EQ(tickers.Tickers.At(0).second.size(), 3u);
    Bytes payload = *tickers.GetDataStream();
    ByteReader r(payload);
    // The payload starts with the version, followed by the number of members, 5, and not the
    // number of categories, 2. A reader that took it for a category count would stop too early.
    EXPECT_EQ(r.Int(), 45);
    EXPECT_EQ(r.Int(), 5);

    ResetGameData();
    TickerDB& reloaded = TickerDB::Instance();
    EXPECT_EQ(reloaded.Version, 45);
    // Equal bytes show that the reload restored the grouping and its order, not just the rows.
    EXPECT_EQ(reloaded.GetDataStream(), payload);
    // The third member of category 2 is the row with id 5, the last one sent.
    EXPECT_EQ(reloaded.Tickers.Get(2)[2].tickerMessage, "이벤트 3");
    // The second member of category 1 is the row with id 4, which was sent without a message. It
    // is kept with empty text rather than dropped.
    EXPECT_EQ(reloaded.Tickers.Get(1)[1].tickerMessage, "");
}

} // namespace hero::test

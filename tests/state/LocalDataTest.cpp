/*
 * Exercises the per-account save file, the shop offer kept in it, and the grade odds behind the
 * offer. Loading the equipment table fills the pools by grade; LoadFile then picks the account's
 * file and either restores the record or, if it is missing or damaged, rolls a new offer and saves
 * it. SaveFile needs that path, so it works only after a LoadFile. ResetInstance plays the part of
 * a restart: whatever is read after it must have come from the file.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/tables/TablesFixture.h"
#include "state/LocalData.h"
#include "tables/CacheFile.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"

namespace hero::test {

namespace {

// `perGrade` shop pieces for each grade g (ids g*100 + i), plus pieces the shop must never offer.
std::string ShopEquipAnswer(const std::map<int, int>& perGrade) {
    // Both rows have grade 1, so they would join that pool if nothing held them back. Going by the
    // results, a row with isShopAllow 1 is kept out, while rows without the field are offered.
    // Counts must stay below 100, or the ids run into the next grade's range.
    std::string rows = R"({"equipID":0,"equipGrade":1},{"equipID":999,"equipGrade":1,"isShopAllow":1})";
    for (const auto& [grade, count] : perGrade)
        for (int i = 0; i < count; ++i)
            rows += ",{\"equipID\":" + std::to_string(grade * 100 + i) + ",\"equipGrade\":" + std::to_string(grade) + "}";
    return "{\"equipDB\":[" + rows + "],\"dataVersion\":[]}";
}

// Keeps the list's own order, so comparing two results also checks the draw order.
std::vector<int> OfferIds() {
    std::vector<int> ids;
    for (const auto& [id, member] : LocalData::Instance().ShopEquipList)
        ids.push_back(id);
    return ids;
}

} // namespace

// LoadFile writes the file itself when none exists. The record is two floats, a double and an int
// count, 4 + 4 + 8 + 4 = 20 bytes, and the wrapping adds 28.
TEST_F(TablesTest, SaveWithNoOfferIsTheFortyEightByteFile) {
    NetworkManager::Instance().UserData.memberUID = 777;
    LocalData& local = LocalData::Instance();
    local.LoadFile(NetworkManager::Instance().UserData.memberUID); // no equipment table: nothing to offer
    EXPECT_EQ(local.FileSavePath, Path("LocalData_777.dat"));
    EXPECT_TRUE(local.ShopEquipList.Empty());
    Bytes file = ReadBytes(Path("LocalData_777.dat"));
    ASSERT_EQ(file.size(), 48u);
    Bytes record = *CacheFile::Unwrap(file);
    ASSERT_EQ(record.size(), 20u);
    ByteReader r(record);
    EXPECT_EQ(r.Float(), 0.f);
    EXPECT_EQ(r.Float(), 0.f);
    // The refresh time is stored as milliseconds in a double. With no configured interval it is
    // simply the present time.
    EXPECT_EQ(r.Double(), static_cast<double>(now.ToMillis()));
    EXPECT_EQ(r.Int(), 0);
}

// Without a path SaveFile returns an error. The scan looks for names that begin with LocalData_,
// since rfind from position 0 matches only at the start.
TEST_F(TablesTest, SavingBeforeTheFirstLoadWritesNothing) {
    LocalData& local = LocalData::Instance();
    local.SuperPowerProgress = 40;
    EXPECT_TRUE(local.SaveFile().has_value());
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind("LocalData_", 0), std::string::npos) << entry.path();
}

// One LocalData object serves two accounts in turn, so LoadFile must clear the first one's values
// and switch the path before anything is saved for the second.
TEST_F(TablesTest, SecondAccountInOneProcessGetsItsOwnRecord) {
    ASSERT_EQ(EquipDB::Instance().InitDB(Parse(ShopEquipAnswer({{1, 10}}))), std::nullopt);
    UserDatas& user = NetworkManager::Instance().UserData;
    LocalData& local = LocalData::Instance();
    user.memberUID = 1;
    local.LoadFile(NetworkManager::Instance().UserData.memberUID);
    local.SuperPowerProgress = 55;
    local.TrainingProgress = 12.5f;
    // The third piece of the offer is marked, so the later check can find it again by position.
    ASSERT_TRUE(local.SetShopEquipSold(local.ShopEquipList.At(2).first));
    ASSERT_EQ(local.SaveFile(), std::nullopt);
    std::vector<int> firstOffers = OfferIds();

    user.memberUID = 2;
    local.LoadFile(NetworkManager::Instance().UserData.memberUID);
    // Account 2 has no file yet: nothing may carry over, neither the progress nor the sold mark.
    EXPECT_EQ(local.SuperPowerProgress, 0.f);
    EXPECT_EQ(local.TrainingProgress, 0.f);
    EXPECT_EQ(local.ShopEquipList.Size(), 8u);
    for (const auto& [id, member] : local.ShopEquipList)
        EXPECT_EQ(member.level, 1);
    // If the path still pointed to account 1, this save would overwrite its record, and the checks
    // below would read 5 instead of 55.
    local.SuperPowerProgress = 5;
    ASSERT_EQ(local.SaveFile(), std::nullopt);

    // The first account's file still holds its own record, sold mark in place.
    LocalData::ResetInstance();
    user.memberUID = 1;
    LocalData::Instance().LoadFile(NetworkManager::Instance().UserData.memberUID);
    EXPECT_EQ(LocalData::Instance().SuperPowerProgress, 55.f);
    EXPECT_EQ(LocalData::Instance().TrainingProgress, 12.5f);
    EXPECT_EQ(OfferIds(), firstOffers);
    EXPECT_EQ(LocalData::Instance().ShopEquipList.At(2).second.level, -1);
    EXPECT_EQ(LocalData::Instance().ShopEquipList.At(2).second.memberUID, -1);
}

// A record that cannot be decoded is treated as no record at all: no field of it is kept and a new
// offer is rolled. The ten pieces in the table are enough for a full offer of eight.
TEST_F(TablesTest, DamagedSaveCountsAsMissing) {
    ASSERT_EQ(EquipDB::Instance().InitDB(Parse(ShopEquipAnswer({{1, 10}}))), std::nullopt);
    NetworkManager::Instance().UserData.memberUID = 3;
    // The count sits in bytes 16 to 19, lowest byte first: FF FF FF 7F is 2147483647 and FE FF FF
    // FF is -2. The last record has a fitting size but lists id 5 twice; its progress of 9 must be
    // dropped as well, so nothing may be applied before the whole record has been checked.
    const std::vector<Bytes> records = {
        Bytes{1, 2, 3},                                                   // shorter than the header
        [] { Bytes b(20, 0); b[16] = 0xFF; b[17] = 0xFF; b[18] = 0xFF; b[19] = 0x7F; return b; }(), // huge count
        [] { Bytes b(20, 0); b[16] = 0xFE; b[17] = 0xFF; b[18] = 0xFF; b[19] = 0xFF; return b; }(), // negative count
        [] { ByteWriter w; w.Float(9).Float(9).Double(0).Int(2).Int(5).Int(1).Int(5).Int(1); return w.Take(); }(),
    };
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        LocalData::ResetInstance();
        // Wrap gives the bytes a valid container, so it is the record inside that gets refused.
        WriteBytes(Path("LocalData_3.dat"), CacheFile::Wrap(records[i]));
        LocalData::Instance().LoadFile(NetworkManager::Instance().UserData.memberUID);
        EXPECT_EQ(LocalData::Instance().SuperPowerProgress, 0.f);
        EXPECT_EQ(LocalData::Instance().ShopEquipList.Size(), 8u);
        // The new offer replaced the damaged file.
        std::optional<Bytes> record = CacheFile::Unwrap(ReadBytes(Path("LocalData_3.dat")));
        ASSERT_TRUE(record.has_value());
        // A 20-byte header, then two ints for each of the eight pieces: 84 bytes.
        EXPECT_EQ(record->size(), 20u + 8u * 8u);
    }
}

// A step is 100 divided by configInt of row 30, here 100 / 40 = 2.5. Without the row there is
// nothing to divide by, and the gauge is filled at once. Fifty further steps would reach 127.5 and
// stop at 100.
TEST_F(TablesTest, SuperPowerGaugeStepsAndClamps) {
    LocalData& local = LocalData::Instance();
    local.AddSuperPowerProgress(); // no configured maximum: full at once
    EXPECT_EQ(local.SuperPowerProgress, 100.f);
    ASSERT_EQ(ConfigDB::Instance().InitDB(Parse(R"({"configDB":[{"configID":30,"configInt":40}],"dataVersion":[]})")),
              std::nullopt);
    local.SuperPowerProgress = 0;
    local.AddSuperPowerProgress();
    EXPECT_EQ(local.SuperPowerProgress, 2.5f);
    for (int i = 0; i < 50; ++i)
        local.AddSuperPowerProgress();
    EXPECT_EQ(local.SuperPowerProgress, 100.f);
}

TEST_F(TablesTest, PlayCountStartsAtZeroAndPersists) {
    LocalData& local = LocalData::Instance();
    EXPECT_EQ(local.GetPlayCountForRate(), 0);
    local.AddPlayCountForRate();
    local.AddPlayCountForRate();
    // Drops the settings held in memory, so the next read has to come from storage. The count is
    // kept there under "PlayCount" and not in the account's file; no LoadFile is needed.
    SettingsStore::Unload();
    EXPECT_EQ(local.GetPlayCountForRate(), 2);
    EXPECT_EQ(SettingsStore::GetInt("PlayCount"), 2);
}

// RollGrade maps a draw from 0 to 99 to a grade. Trying all hundred draws makes the counts exact
// percentages. With attack 30, draws 0 to 59 give grade 1, 60 to 89 grade 2, 90 to 94 grade 3 and
// the last five grade 4.
TEST_F(TablesTest, GradeOddsFollowTheHeroAttack) {
    struct Band {
        int64_t attack;
        int percent[5]; // grades 1..5
    };
    // The rows come in pairs at the edges of each band: 30, 60, 120 and 200 belong to the higher
    // one. A negative attack counts as the lowest band.
    const Band bands[] = {
        {0, {65, 30, 5, 0, 0}},     {29, {65, 30, 5, 0, 0}},   {30, {60, 30, 5, 5, 0}},
        {59, {60, 30, 5, 5, 0}},    {60, {60, 28, 7, 4, 1}},   {119, {60, 28, 7, 4, 1}},
        {120, {65, 20, 5, 8, 2}},   {199, {65, 20, 5, 8, 2}},  {200, {70, 10, 5, 10, 5}},
        {-5, {65, 30, 5, 0, 0}},    {INT64_MAX, {70, 10, 5, 10, 5}},
    };
    for (const Band& band : bands) {
        int counts[6] = {};
        // Starting at 1 also rules out a grade of 0 or less.
        int previous = 1;
        for (int f = 0; f < 100; ++f) {
            int grade = LocalData::RollGrade(band.attack, f);
            ASSERT_GE(grade, previous) << "grades rise with the draw";
            previous = grade;
            ++counts[grade];
        }
        for (int g = 1; g <= 5; ++g)
            EXPECT_EQ(counts[g], band.percent[g - 1]) << "attack " << band.attack << " grade " << g;
    }
}

// Follows one offer from the roll through the file to a restart. Row 2 sets the refresh interval
// in configFloat, 120000 ms, which gives the 120 s left.
TEST_F(TablesTest, OfferRollDrawsEightDistinctShopPiecesAndPersistsThem) {
    ASSERT_EQ(ConfigDB::Instance().InitDB(Parse(R"({"configDB":[{"configID":2,"configInt":50,"configFloat":120000}],
        "dataVersion":[]})")), std::nullopt);
    ASSERT_EQ(EquipDB::Instance().InitDB(Parse(ShopEquipAnswer({{1, 12}, {2, 12}, {3, 12}, {4, 12}, {5, 12}}))),
              std::nullopt);
    NetworkManager::Instance().UserData.memberUID = 9;
    LocalData& local = LocalData::Instance();
    // Grade 1 has fourteen rows in the answer; ids 0 and 999 are left out of the pool.
    ASSERT_EQ(local.ShopEquipEntryGrade[1].size(), 12u); // the table rebuild refreshed the pools
    local.LoadFile(NetworkManager::Instance().UserData.memberUID);
    std::vector<int> ids = OfferIds();
    ASSERT_EQ(ids.size(), 8u);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 8u);
    for (const auto& [id, member] : local.ShopEquipList) {
        EXPECT_NE(id, 0);
        EXPECT_NE(id, 999);
        EXPECT_EQ(member.equipID, id);
        EXPECT_EQ(member.memberUID, -1);
        EXPECT_EQ(member.level, 1);
    }
    EXPECT_EQ(local.ShopEquipRefreshTime, now.AddMillis(120000));
    EXPECT_FLOAT_EQ(local.GetShopEquipRefreshLeftTime(), 120.f);

    // The same seed rolls the same offer.
    Random::InitState(20240601);
    local.SetShopEquipList();
    EXPECT_EQ(OfferIds(), ids);

    // Restarted, the offer comes back in draw order and is not rolled again.
    now = now.AddMillis(150000);
    LocalData::ResetInstance();
    LocalData::Instance().LoadFile(NetworkManager::Instance().UserData.memberUID);
    EXPECT_EQ(OfferIds(), ids);
    EXPECT_FLOAT_EQ(LocalData::Instance().GetShopEquipRefreshLeftTime(), -30.f);
}

// When the drawn grade has no piece left, another grade supplies one, so the offer reaches eight
// as long as the pools hold eight in all. No piece is offered twice; with three pieces the offer
// is three.
TEST_F(TablesTest, ShortPoolsFallBackToTheNearestGradeOrOfferFewer) {
    struct Case {
        const char* what;
        std::map<int, int> pools;
        size_t offers;
        std::set<int> grades; // the grades the offer may hold
    };
    // The hero's attack is 0: only grades 1 to 3 are ever drawn.
    const Case cases[] = {
        {"empty table", {}, 0, {}},
        {"three pieces in all", {{1, 2}, {3, 1}}, 3, {1, 3}},
        {"only grade 4 pieces", {{4, 10}}, 8, {4}},
        {"one short grade", {{1, 3}, {2, 20}}, 8, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the pools left by the previous case. The LocalData reference is fetched again
        // after it, as the reset may replace the object.
        ResetGameData();
        ASSERT_EQ(EquipDB::Instance().InitDB(Parse(ShopEquipAnswer(c.pools))), std::nullopt);
        LocalData& local = LocalData::Instance();
        // Rolls directly, with no account loaded, so this checks the offer in memory only.
        local.SetShopEquipList();
        std::vector<int> ids = OfferIds();
        EXPECT_EQ(ids.size(), c.offers);
        EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
        for (int id : ids)
            EXPECT_TRUE(c.grades.count(id / 100)) << id;
    }
}

} // namespace hero::test

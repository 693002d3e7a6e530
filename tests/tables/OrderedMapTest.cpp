#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TablesFixture.h"
#include "tables/CacheFile.h"
#include "tables/EquipDB.h"
#include "tables/MonsterDB.h"
#include "tables/OrderedMap.h"

namespace hero::test {

namespace {

// Keys that share their low bits, negative ones and ones beyond 32 bits: an index that hashed
// poorly or truncated keys would mix them up.
template <class K>
std::vector<K> AwkwardKeys(size_t n) {
    std::vector<K> keys;
    for (size_t i = 0; i < n; ++i) {
        if constexpr (std::is_same_v<K, std::string>)
            keys.push_back("product_" + std::to_string(i));
        else if constexpr (sizeof(K) == 8)
            keys.push_back(static_cast<K>(i % 2 ? -1 : 1) * (static_cast<K>(i) << 33));
        else
            keys.push_back(static_cast<K>(i % 2 ? -1 : 1) * static_cast<K>(i << 16));
    }
    return keys;
}

template <class K>
void ExpectMapBehaves() {
    const std::vector<K> keys = AwkwardKeys<K>(3000);
    OrderedMap<K, int> map;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Half through one-step adds, half through the two-step add a table load uses.
        if (i % 2) {
            ASSERT_TRUE(map.Add(keys[i], static_cast<int>(i)));
        } else {
            map.AppendLast() = static_cast<int>(i);
            ASSERT_TRUE(map.IndexLast(keys[i]));
        }
        // A repeated key, by either path, changes nothing: not the value, not the size.
        ASSERT_FALSE(map.Add(keys[i / 2], -1));
        map.AppendLast() = -1;
        ASSERT_FALSE(map.IndexLast(keys[i / 3]));
        ASSERT_EQ(map.Size(), i + 1);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(map.At(i).first, keys[i]);
        ASSERT_NE(map.Find(keys[i]), nullptr) << i;
        ASSERT_EQ(*map.Find(keys[i]), static_cast<int>(i));
    }
    const K absent = AwkwardKeys<K>(3001).back();
    EXPECT_FALSE(map.Contains(absent));
    EXPECT_EQ(map.Get(absent), 0);

    // Set replaces in place and appends only a new key.
    map.Set(keys[5], 55);
    map.Set(absent, 77);
    EXPECT_EQ(map.At(5).second, 55);
    EXPECT_EQ(map.At(keys.size()).first, absent);

    // A copy finds its own entries; clearing the original leaves it whole.
    OrderedMap<K, int> copy = map;
    map.Clear();
    EXPECT_FALSE(map.Contains(keys[0]));
    EXPECT_EQ(map.Find(keys[0]), nullptr);
    EXPECT_EQ(copy.Size(), keys.size() + 1);
    EXPECT_EQ(*copy.Find(keys[2999]), 2999);
    ASSERT_TRUE(map.Add(keys[0], 1));
    EXPECT_EQ(map.Get(keys[0]), 1);
}

} // namespace

TEST(OrderedMapTest, FindsEveryKeyInOrderThroughGrowthAndRefusesRepeats) {
    ExpectMapBehaves<int>();
    ExpectMapBehaves<int64_t>();
    ExpectMapBehaves<std::string>();
}

// The real load path with rows enough to grow the index many times: every row comes back in
// order under its key, and a repeat far into the file still refuses the file whole.
TEST_F(TablesTest, LargeCachedTablesReloadEveryRowAndRefuseALateRepeat) {
    std::string rows;
    for (int i = 0; i < 3000; ++i)
        rows += (i ? "," : "") + std::string(R"({"monsterUID":)") + std::to_string((int64_t(i) << 33) + 1) +
                R"(,"monsterName":"거대 로봇 )" + std::to_string(i) + R"(","monsterSpeak":["크하하"]})";
    ASSERT_EQ(MonsterDB::Instance().InitDB(Parse(R"({"monsterDB":[)" + rows + R"(],"dataVersion":)" +
                                                VersionArray(0) + "}")),
              std::nullopt);
    const Bytes file = ReadBytes(Path("MonsterDB.dat"));
    ResetGameData();

    const MonsterDB& loaded = MonsterDB::Instance();
    EXPECT_EQ(loaded.Version, 6);
    ASSERT_EQ(loaded.Monsters.Size(), 3000u);
    for (int i = 0; i < 3000; i += 7) {
        const int64_t uid = (int64_t(i) << 33) + 1;
        EXPECT_EQ(loaded.Monsters.At(static_cast<size_t>(i)).first, uid);
        EXPECT_EQ(loaded.GetMonster(uid).monsterName, "거대 로봇 " + std::to_string(i));
        EXPECT_EQ(loaded.GetMonster(uid).monsterSpeak, R"(["크하하"])");
    }
    EXPECT_FALSE(loaded.Monsters.Contains(1 + (int64_t(3000) << 33)));

    // The last row's id made equal to the first's: the whole file is refused.
    std::optional<Bytes> payload = CacheFile::Unwrap(file);
    ASSERT_TRUE(payload);
    // uid, empty type, name, speak, empty description, delay
    const size_t lastRowSize = 8 + 4 + (4 + std::string("거대 로봇 2999").size()) + (4 + std::string(R"(["크하하"])").size()) + 4 + 4;
    const size_t lastRow = payload->size() - lastRowSize;
    const int64_t first = 1;
    for (int b = 0; b < 8; ++b)
        (*payload)[lastRow + static_cast<size_t>(b)] = static_cast<uint8_t>(static_cast<uint64_t>(first) >> (8 * b));
    WriteBytes(Path("MonsterDB.dat"), CacheFile::Wrap(*payload));
    ResetGameData();
    EXPECT_EQ(MonsterDB::Instance().Version, -1);
    EXPECT_EQ(MonsterDB::Instance().Monsters.Size(), 0u);
}

} // namespace hero::test

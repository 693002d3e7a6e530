/*
 * Gives each inventory case its own data directory, a headless engine and just the tables and
 * player state the case writes. The row builders return JSON objects as text, and the loaders wrap
 * comma-joined rows, parse them and hand them to process-wide singletons. A test therefore sets
 * its state by calling loaders in its body, after SetUp has installed the game data.
 * ProcessState::Reset runs at both ends of a case because those singletons outlive the fixture
 * object.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/process/ProcessState.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Resources.h"
#include "platform/json/Json.h"
#include "protocol/NetworkManager.h"
#include "state/EquipList.h"
#include "state/ItemList.h"
#include "state/UpgradeList.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"
#include "protocol/GameData.h"
#include "tables/ItemDB.h"
#include "tables/UpgradeDB.h"

namespace hero::test {

// Small rules tables and a profile written in the test, on the headless engine with the real
// sprites, so a case shows the rows it depends on.
class InventoryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ProcessState::Reset();
        // The process id and the test name keep cases in parallel processes apart. An old
        // directory can still carry the same name when a process id is reused, so it is removed
        // before being created.
        dir = std::filesystem::temp_directory_path() /
              ("hero_inventory_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Application::SetPersistentDataPath(dir.string());
        Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
        // The engine gets the address of a member, so its backend must not be used after this
        // fixture object is destroyed.
        Engine::Get().SetBackend(&backend);
        InstallGameData();
    }
    void TearDown() override {
        // At this point the directory still exists and the backend is still alive, since members
        // are destroyed only after TearDown returns.
        ProcessState::Reset();
        std::filesystem::remove_all(dir);
    }

    // Bad text is recorded as a non-fatal failure and a default JsonValue is returned, so the case
    // runs on and later failures may only follow from this one.
    static JsonValue Parse(const std::string& text) {
        std::string error;
        std::optional<JsonValue> v = JsonValue::Parse(text, &error);
        EXPECT_TRUE(v.has_value()) << error << " in " << text;
        return v.value_or(JsonValue());
    }
    // {"key": [rows]} as an answer section.
    static JsonValue Section(const std::string& key, const std::string& rows) {
        // Key and rows are pasted in unescaped, so rows must already be valid JSON objects joined
        // by commas. Empty rows give an empty array.
        return Parse("{\"" + key + "\":[" + rows + "]}");
    }

    // Config: adjust `adjust` levels per cost step; grade g's step is `steps[g-1]`; 15 gold per
    // returned stone.
    void Config(int adjust, std::array<int, 5> steps, int goldPerStone = 10) {
        // steps[0] goes to configID 9 and steps[4] to 13, next to adjust in 14 and goldPerStone in
        // 15.
        std::string rows = Row(14, adjust) + "," + Row(15, goldPerStone);
        for (int g = 0; g < 5; ++g)
            rows += "," + Row(9 + g, steps[g]);
        // An empty optional means the load succeeded. A failed ASSERT leaves only this helper, not
        // the test that called it; the same holds for the other loaders.
        ASSERT_FALSE(ConfigDB::Instance().InitDB(Section("configDB", rows)).has_value());
    }
    static std::string Row(int id, int value) {
        return "{\"configID\":" + std::to_string(id) + ",\"configInt\":" + std::to_string(value) + "}";
    }
    // One equipment row; statistics as JSON members, e.g. "\"equipAttackPoint\":100".
    static std::string Equip(int id, int type, int grade, const std::string& stats = "") {
        // Name and description are built from the id, so id 7 is named 장비7. The comma before stats
        // is added only when there are some, which keeps the object valid without them.
        return "{\"equipID\":" + std::to_string(id) + ",\"equipType\":" + std::to_string(type) +
               ",\"equipGrade\":" + std::to_string(grade) + ",\"equipName\":\"장비" + std::to_string(id) +
               "\",\"equipDesc\":\"설명" + std::to_string(id) + "\"" + (stats.empty() ? "" : "," + stats) + "}";
    }
    void Equips(const std::string& rows) {
        ASSERT_FALSE(EquipDB::Instance().InitDB(Section("equipDB", rows)).has_value());
    }
    static std::string Item(int id, int type, int itemInt, int itemLong) {
        return "{\"itemID\":" + std::to_string(id) + ",\"itemType\":" + std::to_string(type) + ",\"itemName\":\"아이템" +
               std::to_string(id) + "\",\"itemInt\":" + std::to_string(itemInt) +
               ",\"itemLong\":" + std::to_string(itemLong) + "}";
    }
    void Items(const std::string& rows) {
        ASSERT_FALSE(ItemDB::Instance().InitDB(Section("itemDB", rows)).has_value());
    }
    // The player's pieces: "id:level" pairs.
    void Owned(std::initializer_list<std::pair<int, int>> pieces) {
        // The list takes a bare array, not a keyed section: {{7,1},{39,2}} becomes two objects
        // with one comma between them, and no pairs give [].
        std::string rows;
        for (auto [id, level] : pieces)
            rows += (rows.empty() ? "" : ",") + std::string("{\"memberUID\":1,\"equipID\":") + std::to_string(id) +
                    ",\"level\":" + std::to_string(level) + "}";
        ASSERT_FALSE(EquipList::Instance().InitList(Parse("[" + rows + "]")).has_value());
    }
    void Held(std::initializer_list<std::pair<int, int>> stacks) {
        std::string rows;
        for (auto [id, amount] : stacks)
            rows += (rows.empty() ? "" : ",") + std::string("{\"memberUID\":1,\"itemID\":") + std::to_string(id) +
                    ",\"amount\":" + std::to_string(amount) + "}";
        ASSERT_FALSE(ItemList::Instance().InitList(Parse("[" + rows + "]")).has_value());
    }
    // The profile from "memberData" members.
    void Profile(const std::string& members) {
        // Needs at least one member and no leading comma, because an empty string would leave a
        // trailing comma, which is not valid JSON.
        NetworkManager::Instance().UserData.SetData(Parse("{\"memberUID\":1," + members + "}"));
    }
    UserDatas& user() { return NetworkManager::Instance().UserData; }

    HeadlessBackend backend;
    std::filesystem::path dir;
};

} // namespace hero::test

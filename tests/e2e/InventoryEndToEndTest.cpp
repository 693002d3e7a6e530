// The inventory as a player uses it: the built `hero` program in its scripted headless mode against
// a real hero-server, then the account as the server stored it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/game/GameServer.h"
#include "server/store/AccountStore.h"
#include "tests/support/HeadlessRun.h"
#include "tests/support/StoredAccount.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int NET = 20000;
const std::string DEVICE = "e2e-inventory-device";

class InventoryEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        hero = std::string(HERO_BINARY_DIR) + "/hero";
        if (!fs::exists(hero))
            GTEST_SKIP() << "the hero program is not built";
        root = hero::test::FreshTestFolder("hero_e2e_inventory");
        options.dataDir = (root / "server").string();
        options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
        options.randomSeed = 3;
        // An account past the tutorial, as the hub needs.
        options.devAccounts = {{DEVICE, "용사"}};
        server = std::make_unique<heroserver::GameServer>();
        std::string error;
        ASSERT_TRUE(server->Start(options, &error)) << error;
    }
    void TearDown() override {
        if (server)
            server->Stop();
        fs::remove_all(root);
    }

    // Runs one scripted session from a build folder outside the source tree; one JSON event a line.
    std::vector<Json> Play(const std::string& steps) {
        const std::string script = (root / "script.json").string();
        std::ofstream(script) << "[" << steps << "]";
        hero::test::HeadlessRun run;
        run.program = hero;
        run.args = {"--headless", "--script", script, "--data-dir", (root / "client").string(), "--game-url",
                    "http://127.0.0.1:" + std::to_string(server->Port()), "--signin-outcome", "fail", "--device-id", DEVICE,
                    "--seed", "5", "--mute", "--log-level", "warn"};
        run.workDir = root.string();
        hero::test::Session session = hero::test::RunHeadless(run);
        EXPECT_EQ(session.status, 0) << "hero exited with " << session.status;
        return session.events;
    }
    static int Count(const std::vector<Json>& events, const std::string& type, const std::string& key,
                     const std::string& value) {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Json& e) {
            return e.value("event", "") == type && e.value(key, "") == value;
        }));
    }
    static bool Labelled(const Json& snapshot, const std::string& text) {
        for (const Json& l : snapshot.value("labels", Json::array()))
            if (l.get<std::string>() == text)
                return true;
        return false;
    }
    static std::vector<Json> Snapshots(const std::vector<Json>& events) {
        std::vector<Json> out;
        for (const Json& e : events)
            if (e.value("event", "") == "snapshot")
                out.push_back(e);
        return out;
    }
    // The account as the server stored it (after the server has stopped).
    std::optional<heroserver::Account> Stored() {
        server->Stop();
        server.reset();
        auto account = hero::test::StoredAccount(options.dataDir, DEVICE);
        EXPECT_TRUE(account.has_value());
        return account;
    }
    static std::string Tap(const std::string& node, int frames = 10) {
        return R"({"tap_node": ")" + node + R"("}, {"wait_frames": )" + std::to_string(frames) + "},";
    }

    std::string hero;
    fs::path root;
    heroserver::GameServerOptions options;
    std::unique_ptr<heroserver::GameServer> server;
};

TEST_F(InventoryEndToEnd, EquipUpgradeDismantleAndRefusals) {
    const std::string net = std::to_string(NET);
    std::string steps = R"({"wait_frames": )" + net + R"(}, {"wait_seconds": 4}, {"tap_node": "TitleBase"},
        {"wait_frames": )" + net + R"(}, {"tap_node": "PopupOkButton"}, {"wait_frames": )" + net + "}," +
                        // The headgear page lists 39 (worn) and 138; 138 is put on.
                        Tap("BtnStateCharacter") + Tap("InventoryTab6") + Tap("InventoryCell1") +
                        Tap("BtnEquip", NET) + R"({"snapshot": true},)" +
                        // As many levels as the points pay for: the slider starts there.
                        Tap("BtnUpgrade") + Tap("ItemCell0") + Tap("BtnUpgradeEquip", NET) + R"({"snapshot": true},)" +
                        Tap("BtnResultClose") +
                        // A worn piece cannot be dismantled: the server's refusal is shown.
                        Tap("BtnSell") + Tap("BtnOK") + Tap("PopupOkButton", NET) + R"({"snapshot": true},)" +
                        Tap("PopupOkButton") + Tap("BtnSellClose") +
                        // Taken off, then dismantled with the confirmation.
                        Tap("BtnEquip", NET) + Tap("InventoryCell1") + Tap("BtnSell") + Tap("BtnOK") +
                        Tap("PopupOkButton", NET) + R"({"snapshot": true},)" + Tap("BtnSellResultClose") +
                        // Three any-kind tickets on the hair piece.
                        Tap("InventoryTab-2") + Tap("InventoryCell0") + Tap("BtnUse") + Tap("EquipCell0") +
                        Tap("BtnUpgradeEquip", NET) + R"({"snapshot": true})";
    std::vector<Json> events = Play(steps);
    std::vector<Json> snaps = Snapshots(events);
    ASSERT_EQ(snaps.size(), 5u);
    EXPECT_EQ(snaps[0].value("scene", ""), "MainScene");
    EXPECT_TRUE(Labelled(snaps[0], "해제")) << "the equipped piece offers to be taken off";
    EXPECT_TRUE(Labelled(snaps[1], "강화 성공!"));
    EXPECT_TRUE(Labelled(snaps[1], "Lv.13"));
    EXPECT_TRUE(Labelled(snaps[2], "장착 중인 장비는 분해할 수 없습니다."));
    EXPECT_TRUE(Labelled(snaps[3], "장비를 분해하고 17 강화석을 획득하였습니다."));
    EXPECT_TRUE(Labelled(snaps[4], "강화 성공!"));
    for (const char* p : {"protocolMemberDataEquipU", "protocolMemberDataUnEquipU",
                          "protocolMemberDataUpgradeEquipUActionPoint", "protocolMemberDataUpgradeEquipUTicket"})
        EXPECT_EQ(Count(events, "request", "protocol", p), 1) << p;
    EXPECT_EQ(Count(events, "request", "protocol", "protocolMemberDataEquipD"), 2);

    std::optional<heroserver::Account> a = Stored();
    ASSERT_TRUE(a.has_value());
    EXPECT_LE(a->member.headID, 0) << "taken off before it was dismantled";
    EXPECT_EQ(a->FindEquip(138), nullptr);
    ASSERT_NE(a->FindEquip(7), nullptr);
    EXPECT_EQ(a->FindEquip(7)->level, 4);
    EXPECT_EQ(a->FindItem(101), nullptr) << "all three tickets were spent";
    // 30 stones buy twelve grade-2 levels (nine at 2, three at 4); the level-13 piece returns half
    // of what its levels cost, 17 stones, for 10 gold each.
    EXPECT_EQ(a->member.actionPoint, 30 - 30 + 17);
    EXPECT_EQ(a->member.gold, 3000 - 170);
}

} // namespace

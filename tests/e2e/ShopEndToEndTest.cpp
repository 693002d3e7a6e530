// The shop as a player uses it: the built `hero` program in its scripted headless mode against a
// real hero-server, then the account as the server stored it. The offers are put in the local
// save beforehand, so the session knows what it buys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Application.h"
#include "server/game/GameServer.h"
#include "server/store/AccountStore.h"
#include "state/LocalData.h"
#include "tests/support/HeadlessRun.h"
#include "tests/support/StoredAccount.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int NET = 20000;
const std::string DEVICE = "e2e-shop-device";

class ShopEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        hero = std::string(HERO_BINARY_DIR) + "/hero";
        if (!fs::exists(hero))
            GTEST_SKIP() << "the hero program is not built";
        root = hero::test::FreshTestFolder("hero_e2e_shop");
        fs::create_directories(root / "client");
        options.dataDir = (root / "server").string();
        options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
        options.randomSeed = 3;
        options.devAccounts = {{DEVICE, "용사"}};
        server = std::make_unique<heroserver::GameServer>();
        std::string error;
        ASSERT_TRUE(server->Start(options, &error)) << error;
        equips = Json::parse(std::ifstream(std::string(HERO_SOURCE_DIR) + "/server/data/equipDB.json"))["equipDB"];
    }
    void TearDown() override {
        if (server)
            server->Stop();
        fs::remove_all(root);
    }

    std::optional<heroserver::Account> Stored() { return hero::test::StoredAccount(options.dataDir, DEVICE); }

    // Writes the account's local save with these open offers, renewed in an hour.
    void WriteOffers(int64_t memberUID, const std::vector<int>& ids) {
        hero::LocalData::SaveRecord record;
        record.refreshMillis = static_cast<double>(server->NowMs() + 3600 * 1000);
        for (int id : ids)
            record.offers.emplace_back(id, 1);
        hero::Application::SetPersistentDataPath((root / "client").string());
        hero::LocalData::ResetInstance();
        hero::LocalData& local = hero::LocalData::Instance();
        ASSERT_TRUE(local.LoadDataFromStream(hero::LocalData::EncodeRecord(record)));
        local.FileSavePath = hero::LocalData::FilePathFor(memberUID);
        ASSERT_FALSE(local.SaveFile().has_value());
        hero::LocalData::ResetInstance();
    }

    using Run = hero::test::Session;

    // One session of the built program from a build folder outside the source tree. With
    // `killWhen`, the process is killed (SIGKILL) on the first event that matches.
    Run Play(const std::string& steps, std::function<bool(const Json&)> killWhen = {}) {
        const std::string script = (root / ("script" + std::to_string(++runs) + ".json")).string();
        std::ofstream(script) << "[" << LoginSteps() << steps << "]";
        hero::test::HeadlessRun spec;
        spec.program = hero;
        spec.args = {"--headless", "--script", script, "--data-dir", (root / "client").string(), "--game-url",
                     "http://127.0.0.1:" + std::to_string(server->Port()), "--signin-outcome", "fail", "--device-id", DEVICE,
                     "--seed", "5", "--mute", "--log-level", "warn"};
        spec.workDir = root.string();
        spec.env = {{"HERO_AD_SECONDS", "0.5"}};
        spec.killWhen = std::move(killWhen);
        Run run = hero::test::RunHeadless(spec);
        if (!run.killed) {
            EXPECT_EQ(run.status, 0) << "hero exited with " << run.status;
        }
        return run;
    }
    static std::string LoginSteps() {
        const std::string net = std::to_string(NET);
        return R"({"wait_frames": )" + net + R"(}, {"wait_seconds": 4}, {"tap_node": "TitleBase"},
            {"wait_frames": )" + net + R"(}, {"tap_node": "PopupOkButton"}, {"wait_frames": )" + net + "},";
    }
    static std::string Tap(const std::string& node, int frames = 10) {
        return R"({"tap_node": ")" + node + R"("}, {"wait_frames": )" + std::to_string(frames) + "},";
    }
    static bool Labelled(const Json& snapshot, const std::string& text) {
        for (const Json& l : snapshot.value("labels", Json::array()))
            if (l.get<std::string>() == text)
                return true;
        return false;
    }
    const Json* Row(int id) const {
        for (const Json& r : equips)
            if (r["equipID"] == id)
                return &r;
        return nullptr;
    }
    // An equipment row the shop sells, not owned by `account`, matching `want`.
    int Piece(const heroserver::Account& account, const std::function<bool(const Json&)>& want) {
        for (const Json& r : equips) {
            const int id = r["equipID"];
            bool owned = false;
            for (const auto& e : account.equips)
                owned = owned || e.equipID == id;
            if (id != 0 && r["isShopAllow"] == 0 && !owned && want(r))
                return id;
        }
        return -1;
    }

    std::string hero;
    fs::path root;
    heroserver::GameServerOptions options;
    std::unique_ptr<heroserver::GameServer> server;
    Json equips;
    int runs = 0;
};

TEST_F(ShopEndToEnd, BuySpinUpgradeAndAStoreProduct) {
    auto before = Stored();
    ASSERT_TRUE(before.has_value());
    // A new gold piece; an owned piece priced in gold, bought again at the next level; a gem
    // piece dearer than the account's gems.
    const int fresh = Piece(*before, [](const Json& r) { return r["priceGold"] > 0 && r["priceCash"] == 0; });
    int owned = -1, ownedLevel = 0;
    for (const auto& e : before->equips) {
        const Json* r = Row(e.equipID);
        if (r && (*r)["priceGold"] > 0 && (*r)["priceCash"] == 0 && (*r)["isShopAllow"] == 0) {
            owned = e.equipID;
            ownedLevel = e.level;
            break;
        }
    }
    const int dear = Piece(*before, [&](const Json& r) { return r["priceGold"] == 0 && r["priceCash"] > before->member.cash; });
    ASSERT_GT(fresh, 0);
    ASSERT_GT(owned, 0) << "the developer account owns a piece sold for gold";
    ASSERT_GT(dear, 0);
    WriteOffers(before->member.memberUID, {fresh, owned, dear});

    const std::string net = std::to_string(NET);
    const std::string snap = R"({"snapshot": true},)";
    std::string steps = Tap("BtnStateShop") + snap +
                        Tap("ShopEquip0") + Tap("BtnBuyGold", NET) + snap + Tap("PopupOkButton") +
                        Tap("ShopEquip1") + Tap("BtnBuyGold", NET) + snap + Tap("PopupOkButton") +
                        Tap("ShopEquip2") + Tap("BtnBuyGem", NET) + snap + Tap("PopupOkButton") +
                        // The gem spin of bonus slot 0 (the bottom row's "BtnSpin"), left to end. The
                        // account runs a bonus there, so the spin first asks, and "돌리기" goes on.
                        Tap("BtnShopTabBuff") + R"({"tap": [520, 1100]}, {"wait_frames": 30},)" + snap +
                        Tap("PopupOkButton", NET) + R"({"wait_seconds": 6},)" + snap + Tap("PopupOkButton") +
                        Tap("BtnShopTabUpgrade") + Tap("BtnGet", NET) + snap + Tap("PopupOkButton") +
                        Tap("BtnShopTabCash") + Tap("BtnBuy", NET) + R"({"wait_frames": )" + net + "}," +
                        R"({"snapshot": true})";
    Run run = Play(steps);
    std::vector<Json> snaps = run.Snapshots();
    ASSERT_EQ(snaps.size(), 8u);
    EXPECT_EQ(snaps[0].value("scene", ""), "MainScene");
    EXPECT_TRUE(Labelled(snaps[1], "장비를 구입했습니다!"));
    EXPECT_TRUE(Labelled(snaps[1], "판매 완료")) << "the offer shows it is sold";
    EXPECT_TRUE(Labelled(snaps[2], "장비 레벨이 올랐습니다!"));
    EXPECT_TRUE(Labelled(snaps[2], "Lv." + std::to_string(ownedLevel + 1)));
    EXPECT_TRUE(Labelled(snaps[3], "보석이 부족합니다."));
    // Before the gems go the player hears the running bonus ends; after the spin, what it gave.
    const std::string asked = Run::OpenPopup(snaps[4]);
    EXPECT_NE(asked.find("보너스가 새 보너스로 바뀝니다."), std::string::npos) << snaps[4].dump();
    const std::string won = Run::OpenPopup(snaps[5]);
    EXPECT_EQ(won.rfind("보너스 획득!\n", 0), 0u) << snaps[5].dump();
    EXPECT_NE(won.find("+"), std::string::npos) << "names the bonus and its strength: " << won;
    EXPECT_NE(won.find("남은 시간 "), std::string::npos) << "and its time: " << won;
    EXPECT_TRUE(Labelled(snaps[6], "업그레이드 완료!"));
    EXPECT_TRUE(Labelled(snaps[7], "아이템 구입 완료!"));
    EXPECT_EQ(run.Requests("protocolMemberDataEquipBuyU"), 3);
    EXPECT_EQ(run.Requests("protocolMemberBuffSlotSpinU"), 1);
    EXPECT_EQ(run.Requests("protocolMemberUpgradeU"), 1);
    EXPECT_EQ(run.Requests("protocolMemberBillingU"), 1);

    server->Stop();
    auto after = Stored();
    ASSERT_TRUE(after.has_value());
    const int64_t freshPrice = (*Row(fresh))["priceGold"];
    const int64_t ownedPrice = static_cast<int64_t>((*Row(owned))["priceGold"]) +
                               static_cast<int64_t>((*Row(owned))["addPriceGoldPerLevel"]) * ownedLevel;
    EXPECT_EQ(after->member.gold, before->member.gold - freshPrice - ownedPrice);
    EXPECT_NE(after->FindEquip(fresh), nullptr);
    ASSERT_NE(after->FindEquip(owned), nullptr);
    EXPECT_EQ(after->FindEquip(owned)->level, ownedLevel + 1);
    EXPECT_EQ(after->FindEquip(dear), nullptr);
    EXPECT_GE(after->buffs.at(0).buffType, 1);
    EXPECT_EQ(after->UpgradeLevel(1), 1);
    // Ten gems for the spin, ten for the upgrade, sixty from the store.
    EXPECT_EQ(after->member.cash, before->member.cash - 10 - 10 + 60);
}

TEST_F(ShopEndToEnd, AStoreProductIsCreditedOnceWhenTheGameIsKilledBeforeTheAnswer) {
    auto before = Stored();
    ASSERT_TRUE(before.has_value());
    auto killOnReceipt = [](const Json& e) {
        return e.value("event", "") == "request" && e.value("protocol", "") == "protocolMemberBillingU";
    };
    const std::string buy = Tap("BtnStateShop") + Tap("BtnShopTabCash") + Tap("BtnBuy", NET) +
                            R"({"wait_frames": )" + std::to_string(NET) + R"(}, {"snapshot": true})";

    // The server never answers the receipt; the game dies waiting.
    server->SetFault({"protocolMemberBillingU", heroserver::FaultKind::NoAnswer, 60000, 1});
    Run lost = Play(buy, killOnReceipt);
    ASSERT_TRUE(lost.killed);
    server->ClearFaults();
    EXPECT_EQ(Stored()->member.cash, before->member.cash) << "nothing was credited yet";

    // The next start first sends the kept receipt again (credited now, answered, dropped); then a
    // second purchase, which the server credits but the game dies before the answer comes.
    server->SetFault({"protocolMemberBillingU", heroserver::FaultKind::Delay, 1500, 2});
    int receipts = 0;
    Run late = Play(buy, [&](const Json& e) { return killOnReceipt(e) && ++receipts == 2; });
    ASSERT_TRUE(late.killed);
    EXPECT_EQ(late.Requests("protocolMemberBillingC"), 1);
    ::usleep(2500 * 1000);
    server->ClearFaults();

    // The start after that sends the second receipt again; it was credited already and is refused
    // as a repeat, so nothing is paid twice.
    Run next = Play(R"({"wait_frames": )" + std::to_string(NET) + R"(}, {"snapshot": true})");
    EXPECT_EQ(next.Requests("protocolMemberBillingU"), 1);
    server->Stop();
    auto after = Stored();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->member.cash, before->member.cash + 60 + 60);

    // And a start after that sends nothing more.
    std::string error;
    server = std::make_unique<heroserver::GameServer>();
    ASSERT_TRUE(server->Start(options, &error)) << error;
    Run again = Play(R"({"wait_frames": 60}, {"snapshot": true})");
    EXPECT_EQ(again.Requests("protocolMemberBillingU"), 0);
    server->Stop();
    EXPECT_EQ(Stored()->member.cash, before->member.cash + 120);
}

} // namespace

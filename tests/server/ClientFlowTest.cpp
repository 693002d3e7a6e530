// The client's own protocol layer, tables and collections against a real hero-server.
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "ServerFixture.h"
#include "platform/engine/Time.h"
#include "protocol/NetworkHandler.h"
#include "state/BossList.h"
#include "state/BoxList.h"
#include "state/BuffList.h"
#include "state/EquipList.h"
#include "state/ItemList.h"
#include "state/MailList.h"
#include "state/TickerList.h"
#include "state/UpgradeList.h"
#include "tables/EquipDB.h"

namespace heroserver::test {
namespace {

using Net = NetworkManager;

// Reads the sample table straight from disk, so expected prices come from the data and not from
// the server under test. The file name and its top-level key are the same word. A file that can't
// be opened or parsed throws, which fails the calling test.
nlohmann::json TableRows(const std::string& key) {
    std::ifstream in(TABLES + "/" + key + ".json");
    return nlohmann::json::parse(in)[key];
}

// Linear search that returns a copy of the row. An unknown ID gives a JSON null, and reading a
// number out of that throws, so a missing row fails the test instead of passing as price 0.
nlohmann::json EquipRow(int id) {
    for (const auto& r : TableRows("equipDB"))
        if (r["equipID"] == id) return r;
    return {};
}

// Null means not owned. The pointer leads into the client's own list, so tests look the piece up
// again after each request instead of keeping it over a change of the list.
const hero::EquipList::EquipMember* Owned(int equipID) {
    for (const auto& e : hero::EquipList::Instance().Equips)
        if (e.equipID == equipID) return &e;
    return nullptr;
}

// A missing item and an empty stack both read as 0, so callers can subtract amounts without
// checking first.
int ItemAmount(int itemID) {
    for (const auto& i : hero::ItemList::Instance().Items)
        if (i.itemID == itemID) return i.amount;
    return 0;
}

// Finds a slot by its number, not its position in the list. The fallback is static because the
// function returns a reference, which would dangle if it pointed to a local. An unknown number
// therefore yields a default-built slot.
const hero::BoxList::BoxMember& Slot(int no) {
    for (const auto& s : hero::BoxList::Instance().BoxSlot)
        if (s.slotNo == no) return s;
    static hero::BoxList::BoxMember none;
    return none;
}

// Requests go out through the client's NetworkManager, and the tests then read the client's own
// state: UserData, mQuestData and the list singletons. A passing check thus covers both the
// server's answer and how the client took it in. Tests are written as chains, where later numbers
// build on levels and balances left by earlier steps.
class ClientFlowTest : public ServerFixture {
protected:
    // Goes through net() on each call, so reads still reach the current manager after a test has
    // called ResetInstance.
    hero::UserDatas& me() { return net().UserData; }
    // A refusal: the error handler with code 0 and exactly this message.
    void Refused(const std::function<void(Net&, Outcome&)>& send, const std::string& message) {
        // The count must be exactly 1, so an error handler that doesn't run, or runs twice, fails
        // as well. The message is streamed into the first check to tell which refusal broke.
        Outcome o = Call(send);
        EXPECT_EQ(o.errors, 1) << message;
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(o.message, message);
    }
};

TEST_F(ClientFlowTest, AFreshAccountSeedsEveryPanel) {
    Ok([](Net& n, Outcome& o) { n.RequestLoadDB(HANDLERS); });
    EXPECT_EQ(hero::EquipDB::Instance().RowCount(), 140u);
    EXPECT_EQ(hero::EquipDB::Instance().Version, 1);

    // Plain Login, not LoginAndName, because grade 0 exists only until a nickname is accepted.
    JsonValue login = Ok([](Net& n, Outcome& o) { n.Login(Net::ACCOUNT_TYPE_DEVICE, DEVICE, HANDLERS); });
    EXPECT_FALSE(login.GetText("resultMessage").empty());
    EXPECT_GT(me().memberUID, 0);
    EXPECT_EQ(me().memberGrade, 0) << "a new account opens the nickname window";
    EXPECT_GE(me().nextTrainingType, 0);
    EXPECT_GE(me().nextTrainingRewardType, 0);
    EXPECT_FLOAT_EQ(me().trainingHealthCurrent, 100.f);
    EXPECT_FLOAT_EQ(me().trainingHealthMax, 100.f);
    EXPECT_EQ(me().headID, 39);
    EXPECT_EQ(me().skinID, -1);

    ASSERT_NE(Owned(138), nullptr) << "the tutorial's reward piece is owned";
    // Whatever is worn must also be in the owned list. The ID is printed on failure, since the
    // loop hides which part it came from.
    for (int worn : {me().hairID, me().faceID, me().headID, me().decoID}) EXPECT_NE(Owned(worn), nullptr) << worn;
    EXPECT_GT(ItemAmount(101), 0) << "upgrade tickets";

    // A set drops order and repeats, so this checks which states occur, not which slot has which.
    // Five different values need at least five slots. The box test below shows three of them: 2
    // after a start, 4 once the timer has run out, -1 after opening.
    std::set<int> states;
    for (const auto& s : hero::BoxList::Instance().BoxSlot) states.insert(s.slotState);
    EXPECT_EQ(states, (std::set<int>{-1, 1, 2, 4, 5}));
    const auto& buffs = hero::BuffList::Instance().Buffs;
    // Asserted, not expected, because the next lines index entries 0 to 2. State 0 is an open slot
    // and 1 a locked one, as the unlock test shows.
    ASSERT_EQ(buffs.size(), 3u);
    EXPECT_EQ(buffs[0].buffSlotState, 0);
    EXPECT_TRUE(buffs[0].isOnBuff());
    EXPECT_EQ(buffs[1].buffSlotState, 1);
    EXPECT_EQ(buffs[2].buffSlotState, 1);
    ASSERT_EQ(hero::BossList::Instance().Bosses.size(), 1u);
    EXPECT_EQ(hero::BossList::Instance().GetCurrentBoss()->state, 0);
    EXPECT_EQ(hero::UpgradeList::Instance().Upgrades.size(), 4u);
    EXPECT_EQ(hero::TickerList::Instance().Tickers.size(), 5u);
    EXPECT_EQ(hero::MailList::Instance().Mails.size(), 5u);
    ASSERT_FALSE(net().mQuestData.isEmpty());
    EXPECT_EQ(net().mQuestData.State(), 0);
    EXPECT_TRUE(net().mQuestData.Scripts()["startScript"].IsArray());

    // Tables already held are not sent again.
    JsonValue again = Ok([](Net& n, Outcome& o) { n.RequestLoadDB(HANDLERS); });
    // The request still succeeds; the reply just leaves the table's key out.
    EXPECT_FALSE(again.Has("equipDB"));
}

// The refusals run first, on one account that stays at grade 0, and only then is a name accepted.
// LoginAndName can't be used here, as it would already have named the account.
TEST_F(ClientFlowTest, NicknameRules) {
    Ok([](Net& n, Outcome& o) { n.Login(Net::ACCOUNT_TYPE_DEVICE, DEVICE, HANDLERS); });
    // One Korean syllable is three bytes in UTF-8, so a minimum of 2 counted in bytes would let
    // this through. The limit counts characters.
    Refused([](Net& n, Outcome& o) { n.RequestSetGender("가", 0, -1, -1, HANDLERS); }, "2글자 이상 입력해주세요.");
    // Sixteen characters against a limit of twelve.
    Refused([](Net& n, Outcome& o) { n.RequestSetGender("열세글자가넘는아주긴닉네임입니다", 0, -1, -1, HANDLERS); },
            "닉네임은 12글자 이하로 입력해주세요.");
    // Nine characters with the tags, inside the 2 to 12 range, so it is the content that is
    // refused and not the length.
    Refused([](Net& n, Outcome& o) { n.RequestSetGender("<b>굵게</b>", 0, -1, -1, HANDLERS); }, "사용할 수 없는 닉네임입니다.");
    // Spaces of any kind name no one, however many.
    for (std::string blank : {"  ", "      ", "\xE3\x80\x80\xE3\x80\x80", " \xE3\x85\xA4 "})
        Refused([blank](Net& n, Outcome& o) { n.RequestSetGender(blank, 0, -1, -1, HANDLERS); }, "2글자 이상 입력해주세요.");
    // The same blank rule holds for this second naming request: three spaces would meet a plain
    // count of two, yet the answer is still "too short".
    Refused([](Net& n, Outcome& o) { n.RequestSetNickname("   ", HANDLERS); }, "2글자 이상 입력해주세요.");
    EXPECT_EQ(me().memberGrade, 0);
    Ok([](Net& n, Outcome& o) { n.RequestSetGender("용사", 0, -1, -1, HANDLERS); });
    EXPECT_EQ(me().nickname, "용사");
    EXPECT_EQ(me().memberGrade, 1) << "on to the tutorial";

    // Another account cannot take the name.
    hero::Device::SetDeviceIdOverride("second-device");
    // The override and the Login argument carry the same ID, so the server sees one consistent
    // second device and opens a separate account.
    Ok([](Net& n, Outcome& o) { n.Login(Net::ACCOUNT_TYPE_DEVICE, "second-device", HANDLERS); });
    Refused([](Net& n, Outcome& o) { n.RequestSetGender("용사", 0, -1, -1, HANDLERS); }, "이미 사용 중인 닉네임입니다.");
}

TEST_F(ClientFlowTest, EquippingAndShopping) {
    LoginAndName();
    Ok([](Net& n, Outcome& o) { n.RequestEquipItem(138, 6, HANDLERS); });
    EXPECT_EQ(me().headID, 138);
    Refused([](Net& n, Outcome& o) { n.RequestEquipItem(1, 1, HANDLERS); }, "보유하지 않은 장비입니다.");
    Refused([](Net& n, Outcome& o) { n.RequestEquipItem(138, 7, HANDLERS); }, "장착할 수 없는 부위입니다.");
    Ok([](Net& n, Outcome& o) { n.RequestEquipItem(-5, 2, HANDLERS); });
    EXPECT_EQ(me().shirtsID, -5);
    Refused([](Net& n, Outcome& o) { n.RequestUnEquipItem(2, HANDLERS); }, "장착한 장비가 없습니다.");
    Ok([](Net& n, Outcome& o) { n.RequestUnEquipItem(6, HANDLERS); });
    EXPECT_EQ(me().headID, 0);

    // Piece 1 sells for gold: full price, then a level more at the owned level's price, then
    // the advert discount.
    nlohmann::json row = EquipRow(1);
    const int price = row["priceGold"], perLevel = row["addPriceGoldPerLevel"];
    ASSERT_GT(price, 0);
    std::int64_t gold = me().gold;
    JsonValue bought = Ok([](Net& n, Outcome& o) { n.RequestBuyEquip(1, 0, false, HANDLERS); });
    EXPECT_FALSE(bought.GetText("resultMessage").empty());
    EXPECT_EQ(me().gold, gold - price);
    ASSERT_NE(Owned(1), nullptr);
    EXPECT_EQ(Owned(1)->level, 1);
    Ok([](Net& n, Outcome& o) { n.RequestBuyEquip(1, 0, false, HANDLERS); });
    EXPECT_EQ(me().gold, gold - price - (price + perLevel));
    EXPECT_EQ(Owned(1)->level, 2);
    gold = me().gold;
    Ok([](Net& n, Outcome& o) { n.RequestBuyEquip(1, 0, true, HANDLERS); });
    EXPECT_EQ(me().gold, gold - static_cast<std::int64_t>(0.8f * static_cast<float>(price + 2 * perLevel)));
    Refused([](Net& n, Outcome& o) { n.RequestBuyEquip(1, 1, false, HANDLERS); }, "해당 재화로 구매할 수 없는 장비입니다.");
    Refused([](Net& n, Outcome& o) { n.RequestBuyEquip(138, 0, false, HANDLERS); }, "구매할 수 없는 장비입니다.");

    // Gems for a grade-4 piece until they run out; nothing is charged for the refusal.
    int gemPiece = 0;
    for (const auto& r : TableRows("equipDB"))
        if (r["equipGrade"] == 4 && r["priceGold"] == 0) gemPiece = r["equipID"];
    const std::int64_t cash = me().cash;
    const int gemPrice = EquipRow(gemPiece)["priceCash"];
    Ok([&](Net& n, Outcome& o) { n.RequestBuyEquip(gemPiece, 1, false, HANDLERS); });
    EXPECT_EQ(me().cash, cash - gemPrice);
    for (int i = 0; i < 10 && me().cash >= gemPrice; ++i) Call([&](Net& n, Outcome& o) { n.RequestBuyEquip(gemPiece, 1, false, HANDLERS); });
    const std::int64_t left = me().cash;
    Refused([&](Net& n, Outcome& o) { n.RequestBuyEquip(gemPiece, 1, false, HANDLERS); }, "보석이 부족합니다.");
    EXPECT_EQ(me().cash, left);
}

// Piece 138 is carried through one chain of levels: 1, then 3 by two tickets, then 6 by three
// steps with stones, then dismantled at 6. Changing one step changes the numbers after it.
TEST_F(ClientFlowTest, UpgradingAndDismantling) {
    LoginAndName();
    const int tickets = ItemAmount(101);
    Ok([](Net& n, Outcome& o) { n.RequestUpgradeEquipTicket(138, 101, 2, HANDLERS); });
    EXPECT_EQ(Owned(138)->level, 3);
    EXPECT_EQ(ItemAmount(101), tickets - 2);
    Refused([](Net& n, Outcome& o) { n.RequestUpgradeEquipTicket(138, 114, 1, HANDLERS); },
            "이 장비에는 사용할 수 없는 강화권입니다.");
    // Two tickets are already spent, so this needs a seeded stack of 2 to 6; with seven or more,
    // five would still be left.
    Refused([](Net& n, Outcome& o) { n.RequestUpgradeEquipTicket(138, 101, 5, HANDLERS); }, "강화권이 부족합니다.");

    // Piece 138 is grade 2: every step below level 10 costs the grade-2 step of the config.
    const int ap = me().actionPoint;
    Ok([](Net& n, Outcome& o) { n.RequestUpgradeEquipPoint(138, 3, HANDLERS); });
    EXPECT_EQ(Owned(138)->level, 6);
    EXPECT_EQ(me().actionPoint, ap - 3 * 2);
    // From level 6, 95 steps would reach 101, while the 20 below reach only 26. Stones are already
    // short for 20, so the message here shows that the level limit is checked before the cost.
    Refused([](Net& n, Outcome& o) { n.RequestUpgradeEquipPoint(138, 95, HANDLERS); }, "최대 레벨을 넘을 수 없습니다.");
    Refused([](Net& n, Outcome& o) { n.RequestUpgradeEquipPoint(138, 20, HANDLERS); }, "강화석이 부족합니다.");

    // 39 is the head piece a fresh account wears, and this test doesn't change it.
    Refused([](Net& n, Outcome& o) { n.RequestSellEquip(39, HANDLERS); }, "장착 중인 장비는 분해할 수 없습니다.");
    // Level 6, grade 2: (2*6)/2 = 6 stones back, 6 * 10 gold paid.
    const std::int64_t gold = me().gold;
    const int stones = me().actionPoint;
    JsonValue sold = Ok([](Net& n, Outcome& o) { n.RequestSellEquip(138, HANDLERS); });
    EXPECT_EQ(sold.GetText("resultMessage"), "장비를 분해하고 6 강화석을 획득하였습니다.");
    EXPECT_EQ(me().actionPoint, stones + 6);
    EXPECT_EQ(me().gold, gold - 60);
    EXPECT_EQ(Owned(138), nullptr);
    // The piece is gone after the first sale, so repeating the request can't pay its stones twice.
    Refused([](Net& n, Outcome& o) { n.RequestSellEquip(138, HANDLERS); }, "보유하지 않은 장비입니다.");
}

TEST_F(ClientFlowTest, BoxSlotsFollowTheirTimers) {
    LoginAndName();
    // Slot 2 is already opening and only one box may open at a time, so slot 1 has to wait until
    // that timer has run out further down.
    Refused([](Net& n, Outcome& o) { n.RequestSlotOpenStart(1, HANDLERS); }, "이미 열고 있는 상자가 있습니다.");
    Refused([](Net& n, Outcome& o) { n.RequestSlotOpen(2, HANDLERS); }, "아직 열 수 없는 상자입니다.");
    Refused([](Net& n, Outcome& o) { n.RequestSlotOpen(9, HANDLERS); }, "존재하지 않는 슬롯입니다.");

    JsonValue ready = Ok([](Net& n, Outcome& o) { n.RequestSlotOpen(3, HANDLERS); });
    EXPECT_EQ(ready.GetInt("boxType"), 3);
    // All four reward keys must be present whatever the box held, so the presentation can read
    // them without asking which were sent.
    EXPECT_TRUE(ready.Has("rewardGold") && ready.Has("rewardCash") && ready.Has("rewardItemID") && ready.Has("rewardEquipID"));
    EXPECT_EQ(Slot(3).slotState, -1);

    JsonValue ad = Ok([](Net& n, Outcome& o) { n.RequestSlotOpenAD(4, HANDLERS); });
    EXPECT_EQ(ad.GetInt("boxType"), 1);
    EXPECT_EQ(Slot(4).slotState, -1);

    // Three hours later the opening box is ready; then the waiting box can start.
    server->AdvanceClock(3LL * 3600 * 1000 + 1000);
    // The clock was moved on the server, so the client has to fetch its data again before the new
    // slot state can be read.
    Ok([](Net& n, Outcome& o) { n.RequestUserData(HANDLERS); });
    EXPECT_EQ(Slot(2).slotState, 4);
    Ok([](Net& n, Outcome& o) { n.RequestSlotOpen(2, HANDLERS); });
    Ok([](Net& n, Outcome& o) { n.RequestSlotOpenStart(1, HANDLERS); });
    EXPECT_EQ(Slot(1).slotState, 2);

    // Opening now for gems: 2 gems per started 10 minutes of the 3 hours left = 36.
    const std::int64_t cash = me().cash;
    Ok([](Net& n, Outcome& o) { n.RequestSlotOpenCash(1, HANDLERS); });
    // 180 minutes are 18 blocks of 10, so 36 gems at most. The upper bound takes 34, one block
    // less in case a little time has passed since the start, and adds up to 5 gems won from the
    // box.
    EXPECT_GE(me().cash, cash - 36);
    EXPECT_LE(me().cash, cash - 34 + 5) << "the box itself may hold a few gems";
    Refused([](Net& n, Outcome& o) { n.RequestSlotOpenCash(1, HANDLERS); }, "상자가 없는 슬롯입니다.");
}

TEST_F(ClientFlowTest, BonusSlotsFireAndFreeGifts) {
    LoginAndName();
    std::int64_t cash = me().cash;
    Ok([](Net& n, Outcome& o) { n.RequestBuffSlotSpin(1, 1, HANDLERS); });
    EXPECT_EQ(me().cash, cash - 10);
    int type = hero::BuffList::Instance().Buffs[0].buffType;
    EXPECT_TRUE(type >= 1 && type <= 8) << type;
    Refused([](Net& n, Outcome& o) { n.RequestBuffSlotSpin(2, 3, HANDLERS); }, "잠겨있는 슬롯입니다.");
    cash = me().cash;
    JsonValue unlocked = Ok([](Net& n, Outcome& o) { n.RequestBuffSlotUnlock(2, HANDLERS); });
    EXPECT_FALSE(unlocked.GetText("resultMessage").empty());
    EXPECT_EQ(me().cash, cash - 50);
    EXPECT_EQ(hero::BuffList::Instance().Buffs[1].buffSlotState, 0);
    Refused([](Net& n, Outcome& o) { n.RequestBuffSlotUnlock(2, HANDLERS); }, "이미 열려있는 슬롯입니다.");
    Refused([](Net& n, Outcome& o) { n.RequestBuffSlotUnlock(3, HANDLERS); }, "보석이 부족합니다.");

    Ok([](Net& n, Outcome& o) { n.RequestFireSlotSpin(3, HANDLERS); });
    EXPECT_TRUE(me().fireType() >= 1 && me().fireType() <= 4);

    cash = me().cash;
    Ok([](Net& n, Outcome& o) { n.RequestADFreeProduct(1, HANDLERS); });
    EXPECT_EQ(me().cash, cash + 5);
    Refused([](Net& n, Outcome& o) { n.RequestADFreeProduct(1, HANDLERS); }, "아직 받을 수 없습니다. 잠시 후 다시 시도해주세요.");
    const int ap = me().actionPoint;
    Ok([](Net& n, Outcome& o) { n.RequestADFreeProduct(4, HANDLERS); });
    EXPECT_EQ(me().actionPoint, ap + 10);
    server->AdvanceClock(4LL * 3600 * 1000 + 1000);
    Ok([](Net& n, Outcome& o) { n.RequestADFreeProduct(1, HANDLERS); });

    // The bonus and the fire have run out by now.
    Ok([](Net& n, Outcome& o) { n.RequestUserData(HANDLERS); });
    EXPECT_FALSE(hero::BuffList::Instance().Buffs[0].isOnBuff());
    EXPECT_EQ(me().fireType(), 0);
}

// The option is set before RestartServer so that the new server starts with it. The ten levels
// cost 10, 15, up to 55 gems, 325 in all, which the 5000 granted here cover, so the last refusal
// is about the level and not the balance.
TEST_F(ClientFlowTest, AccountUpgradesStopAtTheLimit) {
    options.devRequests = true;
    RestartServer();
    LoginAndName();
    Ok([](Net& n, Outcome& o) { n.ShopBuyTemp(5000, HANDLERS); });
    std::int64_t cash = me().cash;
    for (int level = 0; level < 10; ++level) {
        Ok([](Net& n, Outcome& o) { n.RequestUpgrade(2, HANDLERS); });
        EXPECT_EQ(me().cash, cash - (10 + 5 * level));
        cash = me().cash;
    }
    Refused([](Net& n, Outcome& o) { n.RequestUpgrade(2, HANDLERS); }, "이미 최대 레벨입니다.");
    Refused([](Net& n, Outcome& o) { n.RequestUpgrade(77, HANDLERS); }, "존재하지 않는 업그레이드입니다.");
    for (const auto& u : hero::UpgradeList::Instance().Upgrades) {
        if (u.upgradeID == 2) {
            EXPECT_EQ(u.level, 10);
        }
    }
}

TEST_F(ClientFlowTest, DeveloperGemsAreOffByDefault) {
    LoginAndName();
    const std::int64_t cash = me().cash;
    Refused([](Net& n, Outcome& o) { n.ShopBuyTemp(100, HANDLERS); }, "사용할 수 없는 기능입니다.");
    // The refusal must also leave the balance alone, not just report an error.
    EXPECT_EQ(me().cash, cash);
}

TEST_F(ClientFlowTest, QuestsAdvanceWithTheRequestsTheyCount) {
    Ok([](Net& n, Outcome& o) { n.RequestLoadDB(HANDLERS); });
    LoginAndName();
    // Asserted because the rest of the test trains to make progress; another first quest would
    // make all later checks meaningless.
    ASSERT_EQ(net().mQuestData.QuestType(), 3) << "the first quest is training";
    Refused([](Net& n, Outcome& o) { n.RequestQuestEnd(HANDLERS); }, "아직 완료하지 않은 퀘스트입니다.");
    Ok([](Net& n, Outcome& o) { n.RequestQuestStart(HANDLERS); });
    // Quest states run 0 waiting to start, 1 running, 2 goal reached. Collecting the reward loads
    // the next quest, back at 0.
    EXPECT_EQ(net().mQuestData.State(), 1);
    Refused([](Net& n, Outcome& o) { n.RequestQuestStart(HANDLERS); }, "이미 시작한 퀘스트입니다.");
    for (int bout = 0; bout < 3; ++bout) {
        // Bouts sent without time between them are refused as too fast, so the clock moves before
        // each one.
        server->AdvanceClock(2000);
        Ok([](Net& n, Outcome& o) { n.RequestTrainingFinish(HANDLERS); });
        EXPECT_EQ(net().mQuestData.Progress(), bout + 1);
    }
    EXPECT_EQ(net().mQuestData.State(), 2);
    const std::int64_t gold = me().gold;
    Ok([](Net& n, Outcome& o) { n.RequestQuestEnd(HANDLERS); });
    EXPECT_EQ(me().gold, gold + 1000);
    EXPECT_EQ(me().memberGrade, 2) << "the first quest ends the tutorial";
    EXPECT_EQ(net().mQuestData.State(), 0);
    EXPECT_EQ(net().mQuestData.QuestType(), 4);

    // The bonus quest counts spins.
    Ok([](Net& n, Outcome& o) { n.RequestQuestStart(HANDLERS); });
    Ok([](Net& n, Outcome& o) { n.RequestBuffSlotSpin(1, 3, HANDLERS); });
    // A single spin takes this quest from running to done.
    EXPECT_EQ(net().mQuestData.State(), 2);
}

// Ten bouts take health from 100 to 0, 10 points each. They are spaced 1.5 s apart, 15 s in all,
// which stays under the minute that would give a point back and spoil the exact 0.
TEST_F(ClientFlowTest, TrainingCostsHealthAndIsPacedByTheServer) {
    LoginAndName();
    const std::int64_t attack = me().attackPoint;
    for (int bout = 0; bout < 10; ++bout) {
        server->AdvanceClock(1500);
        Ok([](Net& n, Outcome& o) { n.RequestTrainingFinish(HANDLERS); });
    }
    EXPECT_FLOAT_EQ(me().trainingHealthCurrent, 0.f);
    EXPECT_GE(me().attackPoint, attack);
    // The clock hasn't moved since the last bout, so this one is too fast as well; the answer
    // shows that health is checked first.
    Refused([](Net& n, Outcome& o) { n.RequestTrainingFinish(HANDLERS); }, "체력이 부족합니다. 체력을 회복해주세요.");
    Ok([](Net& n, Outcome& o) { n.RequestTrainingHealthReset(HANDLERS); });
    EXPECT_FLOAT_EQ(me().trainingHealthCurrent, 100.f);
    server->AdvanceClock(1500);
    Ok([](Net& n, Outcome& o) { n.RequestTrainingFinish(HANDLERS); });
    Refused([](Net& n, Outcome& o) { n.RequestTrainingFinish(HANDLERS); }, "훈련이 너무 빠릅니다. 잠시 후 다시 시도해주세요.");
    // Health comes back by itself, one point a minute.
    server->AdvanceClock(5 * 60 * 1000);
    Ok([](Net& n, Outcome& o) { n.RequestUserData(HANDLERS); });
    // The reset gave 100, one accepted bout took 10 and five minutes gave back 5. The refused bout
    // cost nothing, or this would be 85.
    EXPECT_FLOAT_EQ(me().trainingHealthCurrent, 95.f);
}

TEST_F(ClientFlowTest, BossLadder) {
    LoginAndName();
    Refused([](Net& n, Outcome& o) { n.RequestBossClear(HANDLERS); }, "보스 전투 기록이 없습니다.");
    Ok([](Net& n, Outcome& o) { n.RequestBossStart(HANDLERS); });
    const auto boss = *hero::BossList::Instance().GetCurrentBoss();
    const std::int64_t gold = me().gold, cash = me().cash;
    // No fight ends before its ready second and the win's ending (5.5 s): a clear sooner was
    // never fought, and the start stays open for the real one.
    server->AdvanceClock(5400);
    Refused([](Net& n, Outcome& o) { n.RequestBossClear(HANDLERS); }, "전투가 아직 끝나지 않았습니다.");
    Refused([](Net& n, Outcome& o) { n.RequestBossClearDoubleReward(HANDLERS); }, "전투가 아직 끝나지 않았습니다.");
    EXPECT_EQ(me().gold, gold);
    server->AdvanceClock(200);
    JsonValue reward = Ok([](Net& n, Outcome& o) { n.RequestBossClear(HANDLERS); });
    EXPECT_EQ(reward.GetLong("rewardGold"), boss.hp);
    EXPECT_EQ(reward.GetLong("rewardCash"), 10);
    EXPECT_EQ(me().gold, gold + boss.hp);
    EXPECT_EQ(me().cash, cash + 10);
    ASSERT_EQ(hero::BossList::Instance().Bosses.size(), 2u);
    EXPECT_NE(hero::BossList::Instance().Bosses[0].state, 0);
    EXPECT_EQ(me().bossLevel, 2);

    Ok([](Net& n, Outcome& o) { n.RequestBossStart(HANDLERS); });
    const auto second = *hero::BossList::Instance().GetCurrentBoss();
    EXPECT_GT(second.hp, boss.hp);
    server->AdvanceClock(5600);
    JsonValue doubled = Ok([](Net& n, Outcome& o) { n.RequestBossClearDoubleReward(HANDLERS); });
    EXPECT_EQ(doubled.GetLong("rewardGold"), 2 * second.hp);
    Refused([](Net& n, Outcome& o) { n.RequestBossClear(HANDLERS); }, "보스 전투 기록이 없습니다.");
}

TEST_F(ClientFlowTest, MailIsCollectedOnce) {
    LoginAndName();
    Ok([](Net& n, Outcome& o) { n.RequestMailList(HANDLERS); });
    std::int64_t boxMail = 0, goldMail = 0;
    for (const auto& m : hero::MailList::Instance().Mails) {
        if (m.giftType == 3) boxMail = m.mailUID;
        if (m.giftType == 0) goldMail = m.mailUID;
    }
    // 0 stands for "not found", so this stops the test before it asks for a mail that doesn't
    // exist.
    ASSERT_TRUE(boxMail && goldMail);
    const std::int64_t gold = me().gold;
    JsonValue plain = Ok([&](Net& n, Outcome& o) { n.RequestGetMail(goldMail, HANDLERS); });
    EXPECT_FALSE(plain.Has("boxType"));
    EXPECT_EQ(me().gold, gold + 1000);
    Refused([&](Net& n, Outcome& o) { n.RequestGetMail(goldMail, HANDLERS); }, "존재하지 않는 우편입니다.");
    JsonValue box = Ok([&](Net& n, Outcome& o) { n.RequestGetMail(boxMail, HANDLERS); });
    EXPECT_EQ(box.GetInt("boxType"), 2) << "a box mail goes to the box presentation";
    // Five mails are seeded and two were collected one by one.
    EXPECT_EQ(hero::MailList::Instance().Mails.size(), 3u);
    Ok([](Net& n, Outcome& o) { n.RequestGetMailAll(HANDLERS); });
    EXPECT_TRUE(hero::MailList::Instance().Mails.empty());
    Refused([](Net& n, Outcome& o) { n.RequestGetMailAll(HANDLERS); }, "받을 우편이 없습니다.");
}

TEST_F(ClientFlowTest, CouponsAndAttendance) {
    LoginAndName();
    std::int64_t cash = me().cash;
    JsonValue a = Ok([](Net& n, Outcome& o) { n.RequestActiveCoupon("q8wmz2r", HANDLERS); });
    EXPECT_EQ(a.GetText("resultMessage"), "평가해주셔서 감사합니다! 보석 30개를 받았습니다.");
    EXPECT_EQ(me().cash, cash + 30);
    Refused([](Net& n, Outcome& o) { n.RequestActiveCoupon("q8wmz2r", HANDLERS); }, "이미 사용한 쿠폰입니다.");
    // Codes are case-sensitive: the upper-case form is unknown, not already used.
    Refused([](Net& n, Outcome& o) { n.RequestActiveCoupon("Q8WMZ2R", HANDLERS); }, "존재하지 않는 쿠폰입니다.");

    Ok([](Net& n, Outcome& o) { n.RequestAttendanceData(HANDLERS); });
    EXPECT_EQ(me().attendance, 1);
    const std::int64_t gold = me().gold;
    Ok([](Net& n, Outcome& o) { n.RequestGetAttendanceReward(HANDLERS); });
    EXPECT_EQ(me().gold, gold + 500);
    Refused([](Net& n, Outcome& o) { n.RequestGetAttendanceReward(HANDLERS); }, "이미 출석 보상을 받았습니다.");
    // The next day's login counts the second day.
    server->AdvanceClock(24LL * 3600 * 1000);
    // Exactly 24 hours later is the next calendar day whatever the time was, and the new login is
    // what counts it.
    Ok([](Net& n, Outcome& o) { n.Login(Net::ACCOUNT_TYPE_DEVICE, DEVICE, HANDLERS); });
    EXPECT_EQ(me().attendance, 2);
    cash = me().cash;
    Ok([](Net& n, Outcome& o) { n.RequestGetAttendanceReward(HANDLERS); });
    EXPECT_EQ(me().cash, cash + 10);
}

TEST_F(ClientFlowTest, AnotherDeviceLocksTheOldOneOut) {
    LoginAndName();
    const std::int64_t cash = me().cash;
    const std::int64_t uid = me().memberUID;
    // Same account number, another device id in the common keys.
    hero::Device::SetDeviceIdOverride("intruder");
    NetworkManager::ResetInstance();
    net().SetServerBase("http://127.0.0.1:" + std::to_string(server->Port()));
    // Set by hand because a new manager holds no account. Skipping Login lets the request name the
    // account while the common keys carry the other device.
    net().UserData.memberUID = uid;
    Refused([](Net& n, Outcome& o) { n.RequestShopRefresh(HANDLERS); }, "계정 정보가 올바르지 않습니다. 다시 로그인해주세요.");
    hero::Device::SetDeviceIdOverride(DEVICE);
    NetworkManager::ResetInstance();
    net().SetServerBase("http://127.0.0.1:" + std::to_string(server->Port()));
    Ok([](Net& n, Outcome& o) { n.Login(Net::ACCOUNT_TYPE_DEVICE, DEVICE, HANDLERS); });
    // The refused shop refresh must not have been charged to the real owner.
    EXPECT_EQ(me().cash, cash);
}

TEST_F(ClientFlowTest, TransportFaultsReachTheFailHandler) {
    LoginAndName();
    // Each fault is set just before the one request it is meant for. A 500, unreadable data and a
    // cut-off reply must all end in the fail handler; the error handler is for refusals the server
    // states itself.
    server->SetFault({"protocolShopRefresh", FaultKind::Http500, 0, 1});
    Outcome o500 = Call([](Net& n, Outcome& o) { n.RequestShopRefresh(HANDLERS); });
    EXPECT_EQ(o500.fails, 1);
    server->SetFault({"protocolShopRefresh", FaultKind::Garbage, 0, 1});
    EXPECT_EQ(Call([](Net& n, Outcome& o) { n.RequestShopRefresh(HANDLERS); }).fails, 1);
    server->SetFault({"protocolShopRefresh", FaultKind::Truncated, 0, 1});
    EXPECT_EQ(Call([](Net& n, Outcome& o) { n.RequestShopRefresh(HANDLERS); }).fails, 1);

    // A server that never answers: the client gives up after 30 s of game time, with "" (the
    // real clock the time-out also waits for runs with the stepped frames here).
    hero::NetworkHandler::SetRealClock([] { return hero::Time::unscaledTime; });
    server->SetFault({"protocolShopRefresh", FaultKind::NoAnswer, 0, 1});
    Outcome silent;
    // Sent without Call so that the test controls the frames: half-second steps reach the 30 s
    // limit in about 60. The Outcome is a local that the handlers write to, so it has to outlive
    // the wait.
    net().RequestShopRefresh(silent.Success(), silent.Error(), silent.Fail());
    EXPECT_TRUE(StepUntil([&] { return silent.calls() > 0; }, 0.5f));
    EXPECT_EQ(silent.fails, 1);
    EXPECT_EQ(silent.message, "");
    // The clock is static and would carry over into later tests, so it is put back before anything
    // else is sent.
    hero::NetworkHandler::SetRealClock({});
    server->ClearFaults();
    // Taken from the client, which the failed replies left unchanged. The fetch that follows
    // brings the server's balance, so a charge made behind a failed reply would show up as a
    // difference.
    const std::int64_t cash = me().cash;
    Ok([](Net& n, Outcome& o) { n.RequestUserData(HANDLERS); });
    EXPECT_EQ(me().cash, cash) << "no faulted refresh was charged";
}

} // namespace
} // namespace heroserver::test

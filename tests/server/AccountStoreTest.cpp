// What the account store keeps: across restarts, store receipts, and the battle server's credits.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "ServerFixture.h"
#include "platform/crypto/Cipher.h"
#include "server/battle/BattleAccounts.h"
#include "state/BoxList.h"
#include "state/EquipList.h"

namespace heroserver::test {
namespace {

using Net = NetworkManager;
// Receipts signed with this key are accepted and those signed with another are refused, so it has
// to match the key the server under test verifies with.
const std::string STORE_KEY = "hero-stand-in-store-key";

// Adds the billing steps the tests share: Order opens an order, Receipt builds the text to be
// signed, and Refused covers the attempts that must not succeed.
class AccountStoreTest : public ServerFixture {
protected:
    hero::UserDatas& me() { return net().UserData; }
    // Expects the request to end in the error handler with exactly this text. The text matters
    // because it tells which of the server's checks turned the request down.
    void Refused(const std::function<void(Net&, Outcome&)>& send, const std::string& message) {
        Outcome o = Call(send);
        EXPECT_EQ(o.errors, 1) << message;
        EXPECT_EQ(o.message, message);
    }
    // Opens an order and returns its number, which the later billing request must name.
    std::int64_t Order(const std::string& itemKey) {
        JsonValue a = Ok([&](Net& n, Outcome& o) { n.RequestMemberBillingC(itemKey, "1,200", "KRW", HANDLERS); });
        return a.GetLong("orderNo");
    }
    // The product is the store's name, such as hero.cash.60, not the item key cash_60 used for the
    // order. The signature covers this exact text, so the same string must be both signed and
    // sent. Arguments are inserted without escaping and must not contain quotes.
    static std::string Receipt(const std::string& product, const std::string& token) {
        return "{\"orderId\":\"" + token + "\",\"productId\":\"" + product + "\",\"purchaseState\":0}";
    }
};

TEST_F(AccountStoreTest, AccountsSurviveARestart) {
    LoginAndName("재시작");
    Ok([](Net& n, Outcome& o) { n.RequestBuyEquip(1, 0, false, HANDLERS); });
    Ok([](Net& n, Outcome& o) { n.RequestEquipItem(138, 6, HANDLERS); });
    Ok([](Net& n, Outcome& o) { n.RequestSlotOpen(3, HANDLERS); });
    // Taken after the purchase, so the comparison below also shows that the spent amount was kept.
    const std::int64_t uid = me().memberUID, gold = me().gold, cash = me().cash;
    RestartServer();
    // Clears the client's copy; otherwise the checks could pass on values left from before the
    // restart.
    net().UserData = hero::UserDatas{};
    Ok([](Net& n, Outcome& o) { n.Login(Net::ACCOUNT_TYPE_DEVICE, DEVICE, HANDLERS); });
    EXPECT_EQ(me().memberUID, uid);
    EXPECT_EQ(me().nickname, "재시작");
    EXPECT_EQ(me().memberGrade, 1);
    EXPECT_EQ(me().gold, gold);
    EXPECT_EQ(me().cash, cash);
    // Piece 138 was put on as equipment type 6, which appears in the profile as the head piece.
    EXPECT_EQ(me().headID, 138);
    bool ownsPiece = false;
    for (const auto& e : hero::EquipList::Instance().Equips) ownsPiece |= e.equipID == 1;
    EXPECT_TRUE(ownsPiece);
    for (const auto& s : hero::BoxList::Instance().BoxSlot) {
        if (s.slotNo == 3) {
            EXPECT_EQ(s.slotState, -1);
        }
    }
}

TEST_F(AccountStoreTest, AReceiptIsCreditedOnceAndOnlyWhenSigned) {
    LoginAndName();
    Refused([](Net& n, Outcome& o) { n.RequestMemberBillingC("no_such_product", "", "", HANDLERS); },
            "존재하지 않는 상품입니다.");
    const std::int64_t order = Order("cash_60");
    ASSERT_GT(order, 0);
    const std::string data = Receipt("hero.cash.60", "GPA.1");
    const std::int64_t cash = me().cash;

    Refused([&](Net& n, Outcome& o) { n.RequestMemberBillingUAOS(order, data, "forged", HANDLERS); },
            "결제 정보를 확인할 수 없습니다.");
    Refused([&](Net& n, Outcome& o) {
        n.RequestMemberBillingUAOS(order, data, hero::Cipher::HmacSha256Base64("another key", data), HANDLERS);
    }, "결제 정보를 확인할 수 없습니다.");
    Refused([&](Net& n, Outcome& o) { n.RequestMemberBillingUAOS(order + 999, data, hero::Cipher::HmacSha256Base64(STORE_KEY, data), HANDLERS); },
            "존재하지 않는 주문입니다.");
    const std::string other = Receipt("hero.cash.4000", "GPA.2");
    Refused([&](Net& n, Outcome& o) { n.RequestMemberBillingUAOS(order, other, hero::Cipher::HmacSha256Base64(STORE_KEY, other), HANDLERS); },
            "주문한 상품과 결제 정보가 다릅니다.");
    // Signed, but naming no product (or not even an object): it pays for nothing.
    for (const std::string& nameless : {std::string(R"({"orderId":"GPA.9","purchaseState":0})"), std::string("[]"),
                                        std::string(R"({"productId":7})")}) {
        Refused([&](Net& n, Outcome& o) {
            n.RequestMemberBillingUAOS(order, nameless, hero::Cipher::HmacSha256Base64(STORE_KEY, nameless), HANDLERS);
        }, "주문한 상품과 결제 정보가 다릅니다.");
    }
    // A signed receipt past the store's 64 KiB reaches that check through the client's own
    // form-labelled body (the front door's limit is 1 MiB for every label) and is refused.
    const std::string huge = "{\"orderId\":\"GPA.1\",\"productId\":\"hero.cash.60\",\"pad\":\"" +
                             std::string(70 * 1024, 'p') + "\"}";
    Refused([&](Net& n, Outcome& o) { n.RequestMemberBillingUAOS(order, huge, hero::Cipher::HmacSha256Base64(STORE_KEY, huge), HANDLERS); },
            "결제 정보를 확인할 수 없습니다.");
    EXPECT_EQ(me().cash, cash);

    const std::string signature = hero::Cipher::HmacSha256Base64(STORE_KEY, data);
    Ok([&](Net& n, Outcome& o) { n.RequestMemberBillingUAOS(order, data, signature, HANDLERS); });
    EXPECT_EQ(me().cash, cash + 60);
    // Sent again by the client (its answer was lost), the receipt's request id is the same: the
    // first answer comes back and nothing more is credited.
    Ok([&](Net& n, Outcome& o) { n.RequestMemberBillingUAOS(order, data, signature, HANDLERS); });
    EXPECT_EQ(me().cash, cash + 60);
    // A replay without that id is refused.
    {
        httplib::Client c("127.0.0.1", server->Port());
        nlohmann::json replay = {{"requestProtocol", "protocolMemberBillingU"}, {"deviceID", DEVICE},
                                 {"apiVersion", "0.0.1"}, {"memberUID", me().memberUID}, {"orderNo", order},
                                 {"platformCode", 1}, {"signedData", data}, {"signature", signature}};
        auto r = c.Post("/protocolTest.api", replay.dump(), "application/x-www-form-urlencoded");
        ASSERT_TRUE(r);
        EXPECT_EQ(nlohmann::json::parse(r->body).value("resultMessage", ""), "이미 처리된 주문입니다.");
    }
    // The same receipt cannot pay for a second order either, not even after a restart.
    RestartServer();
    const std::int64_t second = Order("cash_60");
    Refused([&](Net& n, Outcome& o) { n.RequestMemberBillingUAOS(second, data, signature, HANDLERS); }, "이미 처리된 결제입니다.");
    Refused([&](Net& n, Outcome& o) { n.RequestMemberBillingUIOS(static_cast<int>(second), data, HANDLERS); },
            "지원하지 않는 결제 방식입니다.");
    Ok([](Net& n, Outcome& o) { n.RequestUserData(HANDLERS); });
    EXPECT_EQ(me().cash, cash + 60);

    // A package credits all of its parts; its boxes arrive as mail.
    const std::int64_t box = Order("pkg_box");
    const std::string boxData = Receipt("hero.pkg.box", "GPA.3");
    Ok([&](Net& n, Outcome& o) { n.RequestMemberBillingUAOS(box, boxData, hero::Cipher::HmacSha256Base64(STORE_KEY, boxData), HANDLERS); });
    EXPECT_EQ(me().cash, cash + 60 + 50);
}

TEST_F(AccountStoreTest, NicknameTutorialAndRanking) {
    LoginAndName();
    Ok([](Net& n, Outcome& o) { n.RequestSetNickname("새이름", HANDLERS); });
    EXPECT_EQ(me().nickname, "새이름");
    Ok([](Net& n, Outcome& o) { n.RequestCompleteTutorial(HANDLERS); });
    EXPECT_EQ(me().memberGrade, 2);

    // Taken before any battle is credited: the list for today has no entries and the player's own
    // entry is absent altogether, not present with zeros.
    JsonValue empty = Ok([](Net& n, Outcome& o) { n.ReqeustRankList(HANDLERS); });
    EXPECT_EQ(empty["listMemberRankToday"].Size(), 0u);
    EXPECT_FALSE(empty.Has("memberRankToday"));

    // The battle side is called directly in the server object, not through a request.
    BattleAccounts* accounts = server->Accounts();
    ASSERT_NE(accounts, nullptr);
    BattleCredit credit;
    credit.memberUID = me().memberUID;
    credit.monsterUID = 1001;
    credit.rank = 1;
    credit.totalPoint = 3000;
    credit.rewardGold = 700;
    credit.boxType = 2;
    credit.rankPoint = 40;
    const std::int64_t gold = me().gold;
    BattleCreditOutcome first = accounts->CreditResult(credit);
    EXPECT_TRUE(first.credited) << first.error;
    EXPECT_TRUE(first.boxTaken) << "slot 5 was blank";
    // The second identical credit still counts; only its box is dropped. That is why the totals
    // below are doubled: 2 x 700 = 1400 gold and 2 x 40 = 80 ranking points.
    EXPECT_FALSE(accounts->CreditResult(credit).boxTaken) << "no blank slot is left";
    BattleCredit stranger = credit;
    stranger.memberUID = 424242;
    EXPECT_FALSE(accounts->CreditResult(stranger).credited);

    JsonValue ranks = Ok([](Net& n, Outcome& o) { n.ReqeustRankList(HANDLERS); });
    // Checked before the user data is requested again, so the ranking answer itself must have
    // brought the new gold.
    EXPECT_EQ(me().gold, gold + 1400);
    ASSERT_EQ(ranks["listMemberRankTotal"].Size(), 1u);
    EXPECT_EQ(ranks["listMemberRankTotal"][0].GetLong("rankingPoint"), 80);
    EXPECT_EQ(ranks["listMemberRankTotal"][0].GetText("nickname"), "새이름");
    EXPECT_EQ(ranks["memberRankToday"].GetInt("rank"), 1);
    EXPECT_EQ(ranks["memberRankTotal"].GetLong("avrAttackPointPerSecond"), 100);
    // Reloads the box slots, since the box was added on the server without the client asking.
    Ok([](Net& n, Outcome& o) { n.RequestUserData(HANDLERS); });
    for (const auto& s : hero::BoxList::Instance().BoxSlot) {
        if (s.slotNo == 5) {
            EXPECT_EQ(s.slotState, 1) << "a battle box waits in its slot";
        }
    }
}

TEST_F(AccountStoreTest, TheBattleServerSeesTheWornStatistics) {
    LoginAndName("전사");
    BattleAccounts* accounts = server->Accounts();
    EXPECT_FALSE(accounts->LookupMember(999999).has_value());
    std::optional<BattleMember> before = accounts->LookupMember(me().memberUID);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->nickname, "전사");
    EXPECT_EQ(before->headID, 39);
    Ok([](Net& n, Outcome& o) { n.RequestUnEquipItem(6, HANDLERS); });
    // The first lookup is kept as a snapshot; a second one is needed to see the change, which must
    // show without a restart.
    std::optional<BattleMember> after = accounts->LookupMember(me().memberUID);
    // Head piece 39 carries attack; taking it off lowers the total and the damage bound.
    EXPECT_LT(after->attackPoint, before->attackPoint);
    EXPECT_LT(after->maxAttackDamage, before->maxAttackDamage);
    // The damage bound must still leave room for attack and critical attack together once the
    // piece is off.
    EXPECT_GE(after->maxAttackDamage, after->attackPoint + after->criticalAttackPoint);
}

} // namespace
} // namespace heroserver::test

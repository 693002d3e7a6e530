/*
 * Drives BillingManager purchases from the shop key to the credited cash, and checks what happens
 * when the way to the server breaks. Ready loads the tables, logs in and may start the store; Buy
 * then starts a purchase whose ending lands in a PurchaseOutcome. The server's credit arrives as a
 * change of the client's cash, while PendingPurchases holds the receipt on disk until a resend
 * settles it. Faults set on the server lose or delay the receipt request protocolMemberBillingU,
 * and ClientRestart followed by ResendPendingPurchases plays the next start of the game.
 */
#include "tests/title/TitleFixture.h"

#include <filesystem>
#include <fstream>

#include "platform/crypto/Cipher.h"
#include "services/BillingManager.h"
#include "services/PendingPurchases.h"
#include "services/PurchaseInfoNode.h"
#include "tables/ShopDB.h"

namespace hero::test {
namespace {

// What one purchase's four handlers heard.
struct PurchaseOutcome {
    // Kept as four separate counts so a test can tell which way a purchase ended. Their sum lets a
    // wait finish on any ending, and a sum of exactly 1 proves that no second handler ran.
    int successes = 0, errors = 0, fails = 0, exits = 0;
    // Text of the latest error or failure; a success or an exit leaves it as it was.
    std::string message;
    int calls() const { return successes + errors + fails + exits; }
};

// Purchases need the steps of Ready in order: the store's product list is built from the shop
// table, and the receipt belongs to the logged-in account.
class Billing : public TitleFixture {
protected:
    // Tables, a named guest account, and the store started.
    void Ready(bool startStore = true) {
        Call([](NetworkManager& n, auto ok, auto bad, auto fail) { n.RequestLoadDB(ok, bad, fail); });
        Call([](NetworkManager& n, auto ok, auto bad, auto fail) {
            n.Login(NetworkManager::ACCOUNT_TYPE_DEVICE, Device::deviceUniqueIdentifier(), ok, bad, fail);
        });
        // Naming happens only while the grade is 0, so a test can call Ready again after a restart
        // without naming an account that is past that stage.
        if (NetworkManager::Instance().UserData.memberGrade == 0)
            Call([](NetworkManager& n, auto ok, auto bad, auto fail) { n.RequestSetGender("상점손님", 0, -1, -1, ok, bad, fail); });
        if (startStore) {
            BillingManager::Instance().InitBilling();
            // InitBilling returns before the store is up; a non-null controller marks the moment
            // prices and purchases become available. An ASSERT that fails here leaves only Ready,
            // not the test that called it.
            ASSERT_TRUE(StepUntil([] { return BillingManager::Instance().controller() != nullptr; }));
        }
    }
    // Makes one request synchronous by stepping until a handler has run. The error and failure
    // handlers also set done, so a refused request is reported with its own message at once
    // instead of as a timeout.
    void Call(const std::function<void(NetworkManager&, NetworkManager::SuccessCallback, NetworkManager::ErrorCallback,
                                       NetworkManager::FailCallback)>& send) {
        bool done = false;
        send(
            NetworkManager::Instance(), [&](const JsonValue&) { done = true; },
            [&](int c, const std::string& m) { ADD_FAILURE() << c << " " << m; done = true; },
            [&](const std::string& m) { ADD_FAILURE() << m; done = true; });
        ASSERT_TRUE(StepUntil([&] { return done; }));
    }
    // Only starts the purchase; the caller steps frames until o.calls() is above 0. The handlers
    // hold o by reference, so it must outlive them.
    void Buy(const std::string& key, PurchaseOutcome& o) {
        BillingManager::Instance().Purchase(
            key, [&o](const JsonValue&) { ++o.successes; },
            [&o](int, const std::string& m) {
                ++o.errors;
                o.message = m;
            },
            [&o](const std::string& m) {
                ++o.fails;
                o.message = m;
            },
            [&o] { ++o.exits; });
    }
    // Reads the client's copy of the balance, which shows a credit only after an answer or a new
    // login has brought it over.
    int64_t Cash() const { return NetworkManager::Instance().UserData.cash; }
    // Returns the raw bytes on disk, without unsealing them, so a test can search for text that
    // must not be readable there. A file that does not exist gives an empty string.
    std::string FileText() const {
        std::ifstream in(PendingPurchases::FilePath(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(Billing, APurchaseIsCreditedByTheServerAndOnlyThenConfirmedToTheStore) {
    Ready();
    int64_t before = Cash();
    PurchaseOutcome o;
    Buy("cash_60", o);
    ASSERT_TRUE(StepUntil([&] { return o.calls() > 0; }));
    EXPECT_EQ(o.successes, 1) << o.message;
    EXPECT_EQ(Cash(), before + 60);
    // Both holders of the receipt must have let go: the store has nothing left to confirm and the
    // game has nothing left to resend.
    EXPECT_TRUE(BillingManager::Instance().store().UnconfirmedTransactions().empty());
    EXPECT_TRUE(PendingPurchases::Load().empty());
    EXPECT_EQ(Requests("protocolMemberBillingC"), 1);
    EXPECT_EQ(Requests("protocolMemberBillingU"), 1);
}

TEST_F(Billing, AnUnansweredReceiptIsKeptSealedAndCreditedOnceAtTheNextStart) {
    Ready();
    int64_t before = Cash();
    // The fault swallows the receipt request of the purchase itself; the resend after the restart
    // is answered.
    server->SetFault({"protocolMemberBillingU", heroserver::FaultKind::NoAnswer, 300, 1});
    PurchaseOutcome o;
    Buy("cash_330", o);
    ASSERT_TRUE(StepUntil([&] { return o.calls() > 0; }, 40.f));
    // A missing answer ends in the fail handler, not the error handler, because the server never
    // refused anything.
    EXPECT_EQ(o.fails, 1);
    EXPECT_EQ(Cash(), before);
    // Paid but not credited: the store still holds it and the game kept the receipt.
    EXPECT_EQ(BillingManager::Instance().store().UnconfirmedTransactions().size(), 1u);
    auto kept = PendingPurchases::Load();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_GT(kept[0].orderNo, 0);
    EXPECT_EQ(kept[0].productId, "hero.cash.330");
    std::string file = FileText();
    // Searching for the signature's value and, below, for a field name shows that the whole
    // content is sealed, not just the one secret.
    EXPECT_EQ(file.find(kept[0].signature), std::string::npos) << "the receipt is stored in the clear";
    EXPECT_EQ(file.find("signedData"), std::string::npos);
    EXPECT_EQ(LogText().find(kept[0].signature), std::string::npos) << "the signature reached the log";

    ClientRestart();
    // The store stays stopped on this start, so the credit can only come from the saved receipt
    // and not from the store's own unconfirmed transaction.
    Ready(false);
    bool done = false;
    BillingManager::Instance().ResendPendingPurchases(NetworkManager::Instance().UserData.memberUID,
                                                      [&] { done = true; });
    ASSERT_TRUE(StepUntil([&] { return done; }));
    EXPECT_EQ(Cash(), before + 330);
    EXPECT_TRUE(PendingPurchases::Load().empty());
    // Nothing is left to send the next time.
    done = false;
    // Counted before the second resend so that a request sent for an already settled receipt would
    // show up as a difference.
    int sent = Requests("protocolMemberBillingU");
    BillingManager::Instance().ResendPendingPurchases(NetworkManager::Instance().UserData.memberUID,
                                                      [&] { done = true; });
    // With no saved receipts the done handler runs inside the call itself, which is why no frame
    // is stepped before this check.
    EXPECT_TRUE(done);
    EXPECT_EQ(Requests("protocolMemberBillingU"), sent);
}

// Sent again at a start and lost again, the receipt is still the only proof of a paid purchase.
TEST_F(Billing, AResendThatGetsNoAnswerKeepsTheReceiptForTheNextStart) {
    Ready();
    const int64_t before = Cash();
    // This fault outlasts the purchase and also covers the first resend, so the receipt request is
    // lost, lost again, and then answered on the third try.
    server->SetFault({"protocolMemberBillingU", heroserver::FaultKind::NoAnswer, 300, 2});
    PurchaseOutcome o;
    Buy("cash_60", o);
    ASSERT_TRUE(StepUntil([&] { return o.calls() > 0; }, 40.f));
    ASSERT_EQ(PendingPurchases::Load().size(), 1u);

    ClientRestart();
    Ready(false);
    bool done = false;
    const int sent = Requests("protocolMemberBillingU");
    BillingManager::Instance().ResendPendingPurchases(NetworkManager::Instance().UserData.memberUID,
                                                      [&] { done = true; });
    // The done handler must run even when the resend gets no answer, or a start of the game would
    // wait on it forever.
    ASSERT_TRUE(StepUntil([&] { return done; }, 40.f));
    // One resend call sends the receipt once; another try has to wait for the next start.
    EXPECT_EQ(Requests("protocolMemberBillingU"), sent + 1);
    EXPECT_EQ(Cash(), before);
    EXPECT_EQ(PendingPurchases::Load().size(), 1u) << "an unanswered resend dropped the receipt";

    // The start after that is answered and credits it once.
    ClientRestart();
    Ready(false);
    done = false;
    BillingManager::Instance().ResendPendingPurchases(NetworkManager::Instance().UserData.memberUID,
                                                      [&] { done = true; });
    ASSERT_TRUE(StepUntil([&] { return done; }));
    EXPECT_EQ(Cash(), before + 60);
    EXPECT_TRUE(PendingPurchases::Load().empty());
}

TEST_F(Billing, AGameKilledWhileTheServerCreditsIsNotCreditedTwice) {
    Ready();
    int64_t before = Cash();
    server->SetFault({"protocolMemberBillingU", heroserver::FaultKind::Delay, 400, 1});
    PurchaseOutcome o;
    Buy("cash_60", o);
    // Waits until the server has counted the receipt request and no longer, so the client is
    // restarted before the delayed answer can reach it.
    ASSERT_TRUE(StepUntil([this] { return Requests("protocolMemberBillingU") == 1; }));
    // The game dies with the receipt on its way; the server still credits it.
    ClientRestart();
    // The wait is in real time with no frames stepped: the server finishes its delayed credit
    // while the client hears nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_EQ(PendingPurchases::Load().size(), 1u);
    Ready(false);
    // The login already brings the credited balance, so the resend below starts from before + 60
    // and a double credit would show as before + 120.
    EXPECT_EQ(Cash(), before + 60);
    bool done = false;
    BillingManager::Instance().ResendPendingPurchases(NetworkManager::Instance().UserData.memberUID,
                                                      [&] { done = true; });
    ASSERT_TRUE(StepUntil([&] { return done; }));
    EXPECT_EQ(Cash(), before + 60);
    EXPECT_TRUE(PendingPurchases::Load().empty()) << "a refused resend must not be sent forever";
}

TEST_F(Billing, PurchasesThatCannotReachThePaymentEndThroughTheirHandlers) {
    struct Case {
        const char* name;
        bool startStore;
        const char* outcome;
        const char* key;
        // Expected handler counts. Endings without a payment go to the exit handler, while a key
        // the shop does not know is an error.
        int errors, exits;
        // Expected number of receipt requests; nothing was paid in these cases, so it is 0
        // throughout.
        int receipts;
    } cases[] = {
        {"store not started", false, "success", "cash_60", 0, 1, 0},
        {"player cancels", true, "cancel", "cash_60", 0, 1, 0},
        {"payment declined", true, "fail", "cash_60", 0, 1, 0},
        {"unknown product", true, "success", "no_such_product", 1, 0, 0},
    };
    // The store is left out here so that the first case meets it unstarted. Once a later case
    // starts it, it stays up, so that case must remain first in the table.
    Ready(false);
    bool storeStarted = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings::Instance().Set("billing-outcome", c.outcome);
        if (c.startStore && !storeStarted) {
            BillingManager::Instance().InitBilling();
            ASSERT_TRUE(StepUntil([] { return BillingManager::Instance().controller() != nullptr; }));
            storeStarted = true;
        }
        // The request count runs on over all cases, so each case compares against its own starting
        // value.
        int receipts = Requests("protocolMemberBillingU");
        PurchaseOutcome o;
        Buy(c.key, o);
        ASSERT_TRUE(StepUntil([&] { return o.calls() > 0; }));
        // Extra frames give a second, unwanted handler the time to run before the total is checked
        // to be 1.
        Frames(30);
        EXPECT_EQ(o.errors, c.errors);
        EXPECT_EQ(o.exits, c.exits);
        EXPECT_EQ(o.calls(), 1);
        EXPECT_EQ(Requests("protocolMemberBillingU") - receipts, c.receipts);
        // A purchase flag left set by an ending would carry over into the next case.
        EXPECT_FALSE(BillingManager::Instance().isPurchasing());
    }
}

TEST_F(Billing, PricesShowOnceTheStoreHasStartedAndEachProductIdRegistersOnce) {
    // Only the tables are loaded: showing prices needs no logged-in account.
    Call([](NetworkManager& n, auto ok, auto bad, auto fail) { n.RequestLoadDB(ok, bad, fail); });
    BillingManager& billing = BillingManager::Instance();
    billing.InitBilling();
    ASSERT_FALSE(billing.InfoList.empty());
    // Until the store answers, the entries exist but have a blank price, so the shop never shows
    // an amount the store has not given.
    for (const auto& [key, info] : billing.InfoList)
        EXPECT_EQ(info.PriceDisplay(), "") << key;
    ASSERT_TRUE(StepUntil([&] { return billing.controller() != nullptr; }));
    EXPECT_EQ(billing.InfoList.at("cash_60").PriceDisplay(), "₩1,200");
    EXPECT_EQ(billing.InfoList.at("cash_60").PriceStr(), "₩1,200");
    EXPECT_EQ(billing.InfoList.at("cash_60").CurrencyCode(), "KRW");

    // Won amounts have no decimals and dollars have two, so 12.5 becomes $12.50. A currency
    // without a symbol here is written with its code, as in JPY 1,200. Thousands are grouped at
    // every step, as 1234567 shows.
    struct Case {
        const char* currency;
        double amount;
        const char* shown;
    } cases[] = {{"KRW", 1200, "₩1,200"}, {"USD", 0.99, "$0.99"}, {"KRW", 1234567, "₩1,234,567"},
                 {"USD", 12.5, "$12.50"}, {"KRW", 0, "₩0"}, {"JPY", 1200, "JPY 1,200"}};
    for (const Case& c : cases)
        EXPECT_EQ(PurchaseInfoNode::FormatDisplay(c.currency, c.amount), c.shown);
}

TEST_F(Billing, TwoShopEntriesSharingAProductIdStayBuyableUnderTheirOwnKeys) {
    // Both entries carry the same aosBillCode, while their item keys and iosBillCodes differ. The
    // list is keyed by itemKey, so it keeps two entries although the store knows one product.
    auto json = JsonValue::Parse(R"({"shopDB":[
        {"itemKey":"a","itemName":"A","priceKRW":1200,"priceUSD":0.99,"aosBillCode":"same.id","iosBillCode":"x","orderNo":1},
        {"itemKey":"b","itemName":"B","priceKRW":1200,"priceUSD":0.99,"aosBillCode":"same.id","iosBillCode":"y","orderNo":2}],
        "dataVersion":[0,0,0,0,0,0,0,0,0,0]})");
    ASSERT_TRUE(json);
    // InitDB returns a value only when it fails, so an empty result means the table was taken.
    ASSERT_FALSE(ShopDB::Instance().InitDB(*json).has_value());
    BillingManager& billing = BillingManager::Instance();
    billing.InitBilling();
    ASSERT_TRUE(StepUntil([&] { return billing.controller() != nullptr; }));
    ASSERT_EQ(billing.InfoList.size(), 2u);
    EXPECT_EQ(billing.InfoList.at("a").PriceDisplay(), "₩1,200");
    EXPECT_EQ(billing.InfoList.at("b").PriceDisplay(), "₩1,200");
    EXPECT_NE(billing.controller()->FindProduct("same.id"), nullptr);
}

TEST_F(Billing, AnUnreadableSavedPurchaseFileIsKeptAsideNotOverwritten) {
    // Sealed under another key (a changed setting): it cannot be read now, but its receipts
    // must survive the next purchase.
    std::string path = PendingPurchases::FilePath();
    std::string sealed = *Cipher::EncryptToBase64("another-key-0001", R"([{"memberUID":7,"orderNo":9}])");
    std::ofstream(path, std::ios::binary) << sealed;

    // An unreadable file loads as an empty list, just like no file at all, so Add cannot treat an
    // empty list as leave to overwrite the file.
    EXPECT_TRUE(PendingPurchases::Load().empty());
    PendingPurchases::Entry entry;
    entry.memberUID = 1;
    entry.orderNo = 2;
    entry.productId = "p";
    ASSERT_TRUE(PendingPurchases::Add(entry));

    std::vector<std::string> aside;
    // The old file is expected in the same folder, under its own name followed by .unreadable- and
    // a suffix. The rfind at position 0 tests for that prefix.
    for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        if (f.path().filename().string().rfind(std::string(PendingPurchases::FILE_NAME) + ".unreadable-", 0) == 0)
            aside.push_back(f.path().string());
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream in(aside[0], std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    // The bytes must be unchanged, so the receipts can still be read once the matching key is
    // back.
    EXPECT_EQ(kept, sealed);
    // The new file starts over with only the entry just added.
    ASSERT_EQ(PendingPurchases::Load().size(), 1u);
}

} // namespace
} // namespace hero::test

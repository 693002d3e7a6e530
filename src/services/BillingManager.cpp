/*
 * Takes a purchase from the shop table to the game server's verdict. InitBilling builds the
 * product list and starts the store, whose callbacks lead back into this class. Purchase gets an
 * order number, the store's payment then arrives in ProcessPurchase, and the outcome reaches one
 * of the handlers that Purchase was given. These steps share OrderNo, purchasing_ and the
 * handlers, which therefore hold for a single purchase at a time. ResendPendingPurchases leaves
 * that state alone: it works from the receipts kept on disk and reports through its own callback.
 */
#include "services/BillingManager.h"

#include <set>

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/log/Log.h"
#include "protocol/NetworkManager.h"
#include "services/PendingPurchases.h"
#include "tables/ShopDB.h"

namespace hero {

// Rebuilds InfoList on each call and collects the store ids needed for the first start. A row with
// an empty aosBillCode stays in the list but is not asked of the store, so buying it ends through
// OnPurchaseExit.
void BillingManager::InitBilling() {
    InfoList.clear();
    std::vector<std::string> productIds;
    std::set<std::string> seen;
    for (const auto& [key, row] : ShopDB::Instance().Shops) {
        PurchaseInfoNode info;
        info.itemkey = row.itemKey;
        info.aosBillCode = row.aosBillCode;
        info.iosBillCode = row.iosBillCode;
        InfoList[row.itemKey] = info;
        // The second member of the insert result is false for an id already seen, so rows with the
        // codes a, b, a give the store just a, b.
        if (!row.aosBillCode.empty() && seen.insert(row.aosBillCode).second)
            productIds.push_back(row.aosBillCode);
    }
    // The store is started once per run; a second table load only refreshes the list.
    if (initStarted_)
        return;
    // Set before Initialize: OnInitializeFailed clears the flag, and setting it after the call
    // would undo a failure reported during it.
    initStarted_ = true;
    store_.onInitialized = [this] { OnInitialized(); };
    store_.onInitializeFailed = [this](StandInStore::InitFailureReason r) { OnInitializeFailed(r); };
    store_.onProcessPurchase = [this](const StandInStore::Purchase& p) { ProcessPurchase(p); };
    store_.onPurchaseFailed = [this](const std::string& id, StandInStore::PurchaseFailureReason r) {
        OnPurchaseFailed(id, r);
    };
    store_.Initialize(productIds);
}

// From here on controller() returns the store, so price texts are filled in and Purchase can reach
// the payment step.
void BillingManager::OnInitialized() {
    initialized_ = true;
    Log::Info("Billing initialized");
}

void BillingManager::OnInitializeFailed(StandInStore::InitFailureReason reason) {
    initStarted_ = false; // a later table load may try again
    Log::Info("Billing failed to initialize!");
    switch (reason) {
    case StandInStore::InitFailureReason::PurchasingUnavailable: Log::Info("Billing disabled!"); break;
    case StandInStore::InitFailureReason::NoProductsAvailable: Log::Info("No products available for purchase!"); break;
    case StandInStore::InitFailureReason::AppNotKnown:
        Log::Error("Is your App correctly uploaded on the relevant publisher console?");
        break;
    }
}

void BillingManager::OnTransactionsRestored(bool success) { Log::Info("Transactions restored."); }

void BillingManager::OnDeferred(const std::string& product) { Log::Info("Purchase deferred: " + product); }

void BillingManager::EndPurchase() { purchasing_ = false; }

// Asks the game server for an order number first and opens the store's payment only in the answer.
// The handlers are members that a second call replaces, so start a purchase only while
// isPurchasing() is false.
void BillingManager::Purchase(const std::string& _item_key, SuccessHandler _onsuccess, ErrorHandler _onerror,
                              FailHandler _onfail, ExitHandler _onexit) {
    OnPurchaseSuccess = std::move(_onsuccess);
    OnPurchaseError = std::move(_onerror);
    OnPurchaseFail = std::move(_onfail);
    OnPurchaseExit = std::move(_onexit);
    PurchaseInfoNode info;
    info.itemkey = _item_key;
    // An unknown key leaves the bill code empty, so the price and currency go out as the texts for
    // an unknown product and the flow ends at the check after the server's answer.
    if (auto it = InfoList.find(_item_key); it != InfoList.end())
        info = it->second;
    purchasing_ = true;
    NetworkManager::Instance().RequestMemberBillingC(
        _item_key, info.PriceStr(), info.CurrencyCode(),
        [this, info](const JsonValue& answer) {
            // Must be stored before the payment starts, because ProcessPurchase reads it to tie
            // the receipt to this order.
            OrderNo = answer.GetLong("orderNo");
            StandInStore* store = controller();
            // Tested when the answer arrives rather than at the start, so a store that became
            // ready during the request can still be used.
            if (store && !info.aosBillCode.empty() && store->FindProduct(info.aosBillCode)) {
                // The flow stays open after this return: purchasing_ remains true until
                // ProcessPurchase or OnPurchaseFailed brings the store's result.
                store->InitiatePurchase(info.aosBillCode);
                return;
            }
            // Nothing can be paid: end the flow so the caller's wait popup goes away.
            Log::Warn(std::string("Purchase: the store ") + (store ? "does not sell " + info.itemkey : "is not ready"));
            EndPurchase();
            // The handler is copied before it is called, here and below, because it may start
            // another purchase; that would replace the member while its function is still running.
            // EndPurchase comes first so that the handler already sees isPurchasing() as false.
            if (auto exit = OnPurchaseExit)
                exit();
        },
        [this](int code, const std::string& message) {
            EndPurchase();
            if (auto h = OnPurchaseError)
                h(code, message);
        },
        [this](const std::string& message) {
            EndPurchase();
            if (auto h = OnPurchaseFail)
                h(message);
        });
}

void BillingManager::ProcessPurchase(const StandInStore::Purchase& purchase) {
    Log::Info("Purchase OK: " + purchase.productId);
    if (!purchasing_) {
        // Not ours to send: no order number belongs to it. It stays unconfirmed in the store.
        Log::Warn("Purchase: a payment arrived with no purchase in progress");
        return;
    }
    // The receipt is JSON whose "Payload" field is a string holding JSON again, hence the two
    // parses. If either fails, both texts stay empty and the check below ends the purchase.
    std::string signedData, signature;
    if (auto receipt = JsonValue::Parse(purchase.receipt)) {
        if (auto payloadText = (*receipt)["Payload"].AsString())
            if (auto payload = JsonValue::Parse(*payloadText)) {
                signedData = payload->GetText("json");
                signature = payload->GetText("signature");
            }
    }
    if (signedData.empty() || signature.empty()) {
        Log::Error("Purchase: the store's receipt cannot be read");
        EndPurchase();
        if (auto h = OnPurchaseFail)
            h("receipt unreadable");
        return;
    }
    PendingPurchases::Entry entry;
    entry.memberUID = NetworkManager::Instance().UserData.memberUID;
    entry.orderNo = OrderNo;
    entry.productId = purchase.productId;
    entry.transactionId = purchase.transactionId;
    entry.signedData = signedData;
    entry.signature = signature;
    // Kept before it is sent, so a crash in between still finds it at the next start.
    PendingPurchases::Add(entry);

    // The order, member and transaction are copied for the answer handlers, since OrderNo may
    // belong to a later purchase by the time they run.
    int64_t member = entry.memberUID;
    int64_t order = entry.orderNo;
    std::string transaction = entry.transactionId;
    // Shared by the success and the error handler: a refusal by the server is also a final answer,
    // so the entry is dropped and the store is told in both cases.
    auto answered = [this, member, order, transaction] {
        PendingPurchases::Remove(member, order);
        store_.ConfirmPendingPurchase(transaction);
        EndPurchase();
    };
    NetworkManager::Instance().RequestMemberBillingUAOS(
        order, signedData, signature,
        [this, answered](const JsonValue& answer) {
            answered();
            if (auto h = OnPurchaseSuccess)
                h(answer);
        },
        [this, answered](int code, const std::string& message) {
            answered();
            if (auto h = OnPurchaseError)
                h(code, message);
        },
        [this](const std::string& message) {
            // Without an answer nobody knows whether the order was credited, so the entry is
            // neither removed nor confirmed to the store.
            Log::Warn("Purchase: the game server did not answer; the receipt is kept for the next start");
            EndPurchase();
            if (auto h = OnPurchaseFail)
                h(message);
        });
}

// Whatever the reason, the caller hears of it through OnPurchaseExit, not OnPurchaseFail; the
// reason itself goes only to the log.
void BillingManager::OnPurchaseFailed(const std::string& product, StandInStore::PurchaseFailureReason reason) {
    Log::Info("Purchase failed: " + product);
    const char* why = reason == StandInStore::PurchaseFailureReason::UserCancelled      ? "UserCancelled"
                      : reason == StandInStore::PurchaseFailureReason::PaymentDeclined    ? "PaymentDeclined"
                      : reason == StandInStore::PurchaseFailureReason::ProductUnavailable ? "ProductUnavailable"
                                                                                          : "Unknown";
    Log::Info(why);
    EndPurchase();
    if (auto h = OnPurchaseExit)
        h();
}

// Takes a list of the account's order numbers up front and leaves the entries of other members
// untouched. Receipts added later are not part of this run.
void BillingManager::ResendPendingPurchases(int64_t memberUID, std::function<void()> onDone) {
    auto orders = std::make_shared<std::vector<int64_t>>();
    for (const auto& e : PendingPurchases::Load())
        if (e.memberUID == memberUID)
            orders->push_back(e.orderNo);
    ResendNext(memberUID, orders, std::move(onDone));
}

// Handles the first order of the shared list, then calls itself from whichever answer arrives, so
// one request is out at a time. With orders 7 and 9, 7 is taken off and sent, its answer starts 9,
// and the answer to 9 finds the list empty and runs onDone.
void BillingManager::ResendNext(int64_t memberUID, std::shared_ptr<std::vector<int64_t>> orders,
                                std::function<void()> onDone) {
    if (orders->empty()) {
        if (onDone)
            onDone();
        return;
    }
    int64_t order = orders->front();
    // Removed before sending, so an order that gets no answer is tried once per run instead of
    // looping.
    orders->erase(orders->begin());
    PendingPurchases::Entry entry;
    bool found = false;
    // The file is read again for each order because an entry may have been removed while earlier
    // ones were being sent; such an order is skipped.
    for (const auto& e : PendingPurchases::Load())
        if (e.memberUID == memberUID && e.orderNo == order) {
            entry = e;
            found = true;
        }
    if (!found) {
        ResendNext(memberUID, orders, std::move(onDone));
        return;
    }
    Log::Info("Billing: sending the receipt of order " + std::to_string(order) + " again");
    auto answered = [this, memberUID, order, transaction = entry.transactionId] {
        PendingPurchases::Remove(memberUID, order);
        store_.ConfirmPendingPurchase(transaction);
    };
    auto next = [this, memberUID, orders, onDone] { ResendNext(memberUID, orders, onDone); };
    NetworkManager::Instance().RequestMemberBillingUAOS(
        order, entry.signedData, entry.signature,
        [answered, next, order](const JsonValue&) {
            Log::Info("Billing: order " + std::to_string(order) + " credited");
            answered();
            next();
        },
        [answered, next, order](int code, const std::string& message) {
            Log::Warn("Billing: order " + std::to_string(order) + " refused (" + std::to_string(code) + ")");
            answered();
            next();
        },
        [next, order](const std::string&) {
            // Goes on to the next order without calling answered, which leaves this entry in the
            // file.
            Log::Warn("Billing: order " + std::to_string(order) + " still unanswered; kept");
            next();
        });
}

} // namespace hero

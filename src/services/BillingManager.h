#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/PersistentService.h"
#include "platform/json/Json.h"
#include "services/PurchaseInfoNode.h"
#include "services/StandInStore.h"

namespace hero {

// Sells the shop's cash products through the store and has the game server grant them: the
// server issues an order number, the store takes the payment, the store's receipt goes back to
// the server with the order number. A purchase is confirmed to the store only after the server
// answered the receipt; until then it is kept (PendingPurchases) and sent again at the next start.
class BillingManager : public PersistentService<BillingManager> {
public:
    static constexpr const char* NODE_NAME = "BillingManager";

    using SuccessHandler = std::function<void(const JsonValue& answer)>;
    using ErrorHandler = std::function<void(int code, const std::string& message)>;
    using FailHandler = std::function<void(const std::string& message)>;
    using ExitHandler = std::function<void()>;

    // The live manager, made on a new persistent node when there is none (Current() is the
    // live one or null, from PersistentService).
    static BillingManager& Instance() { return Ensure(); }

    std::map<std::string, PurchaseInfoNode> InfoList;
    SuccessHandler OnPurchaseSuccess;
    ErrorHandler OnPurchaseError;
    FailHandler OnPurchaseFail;
    ExitHandler OnPurchaseExit;
    static inline int64_t OrderNo = 0;

    void InitBilling();
    void Purchase(const std::string& _item_key, SuccessHandler _onsuccess, ErrorHandler _onerror, FailHandler _onfail,
                  ExitHandler _onexit);

    // Store callbacks.
    void OnInitialized();
    void OnInitializeFailed(StandInStore::InitFailureReason reason);
    void ProcessPurchase(const StandInStore::Purchase& purchase);
    void OnPurchaseFailed(const std::string& product, StandInStore::PurchaseFailureReason reason);
    void OnTransactionsRestored(bool success);
    void OnDeferred(const std::string& product);

    // Sends the kept receipts of an account to the game server, one after another; an answered
    // one is confirmed to the store and dropped, an unanswered one stays for the next start.
    // `onDone` runs once all were tried (at once when there are none).
    void ResendPendingPurchases(int64_t memberUID, std::function<void()> onDone);

    // The store controller: null until the store has started.
    StandInStore* controller() { return initialized_ ? &store_ : nullptr; }
    StandInStore& store() { return store_; }
    bool isPurchasing() const { return purchasing_; }

private:
    void ResendNext(int64_t memberUID, std::shared_ptr<std::vector<int64_t>> orders, std::function<void()> onDone);
    void EndPurchase();
    StandInStore store_;
    bool initialized_ = false;
    bool initStarted_ = false;
    bool purchasing_ = false;
};

} // namespace hero

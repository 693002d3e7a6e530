#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace hero {

// The store billing service, desktop stand-in. Its catalogue mirrors the shop table (as a store
// console would), priced in the currency of the setting "store-currency" (KRW or USD). Payments
// follow the setting "billing-outcome"; its start follows "billing-init". Receipts carry signed
// purchase data and Base64(HMAC-SHA256(store key, signed data)) as the signature, the key being
// the setting "store-key" that the game server shares.
class StandInStore {
public:
    struct Product {
        std::string id;
        double priceAmount = 0.0;
        std::string currencyCode;
        std::string priceText; // localised, e.g. "₩1,200"
    };
    struct Purchase {
        std::string productId;
        std::string transactionId;
        // {"Store":..., "TransactionID":..., "Payload": "{\"json\":..., \"signature\":...}"}
        std::string receipt;
    };
    enum class InitFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };
    enum class PurchaseFailureReason { UserCancelled, PaymentDeclined, ProductUnavailable, Unknown };

    std::function<void()> onInitialized;
    std::function<void(InitFailureReason)> onInitializeFailed;
    std::function<void(const Purchase&)> onProcessPurchase;
    std::function<void(const std::string& productId, PurchaseFailureReason)> onPurchaseFailed;

    // Registers consumable product ids and starts the store; the answer comes on a later frame.
    void Initialize(const std::vector<std::string>& productIds);
    bool IsInitialized() const { return initialized_; }
    // A product the store sells, or null (unknown id, or the store not started).
    const Product* FindProduct(const std::string& id) const;
    // Starts a payment; the result comes on a later frame.
    void InitiatePurchase(const std::string& productId);
    // Marks a transaction as processed so the consumable is consumed.
    void ConfirmPendingPurchase(const std::string& transactionId);
    // Transactions paid but not confirmed yet.
    std::vector<std::string> UnconfirmedTransactions() const;

    static std::string FormatPriceText(double amount, const std::string& currency);
    // Builds a receipt for signed data as this store does (tests use it for forged receipts too).
    static std::string MakeReceipt(const std::string& transactionId, const std::string& signedData,
                                   const std::string& signature);

private:
    bool initialized_ = false;
    std::map<std::string, Product> products_;
    std::map<std::string, std::string> unconfirmed_; // transaction -> product
    int serial_ = 0;
};

} // namespace hero

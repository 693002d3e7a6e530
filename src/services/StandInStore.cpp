/*
 * Acts out a store: builds a catalogue, takes payments and issues signed receipts, with its
 * answers delivered through ServiceClock. Initialize must have succeeded before a purchase can,
 * since FindProduct returns null until then. A paid purchase stays in unconfirmed_ from just
 * before onProcessPurchase until ConfirmPendingPurchase removes it. That record is held in memory,
 * so it does not outlast this object.
 */
#include "services/StandInStore.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/crypto/Cipher.h"
#include "platform/engine/Random.h"
#include "services/ServiceClock.h"
#include "services/ServiceSettings.h"
#include "tables/ShopDB.h"

namespace hero {

namespace {
constexpr float ANSWER_SECONDS = 0.2f;

// Adds a comma after a digit when the count of digits to its right is a multiple of three but not
// zero: 1234567 has 6 after the 1 and 3 after the 4, giving 1,234,567.
std::string Grouped(long long whole) {
    std::string digits = std::to_string(whole);
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        if ((n - 1 - i) % 3 == 0 && i != n - 1)
            out += ',';
    }
    return out;
}
} // namespace

std::string StandInStore::FormatPriceText(double amount, const std::string& currency) {
    // Rounding once to whole hundredths lets a carry reach the whole part: 1.999 becomes 200 and
    // prints 2. 4.99 becomes 499 and prints 4 then .99, while 1200 leaves no remainder and prints
    // 1,200.
    long long cents = std::llround(amount * 100.0);
    std::string number = Grouped(cents / 100);
    if (cents % 100 != 0) {
        char frac[8];
        std::snprintf(frac, sizeof frac, ".%02lld", cents % 100);
        number += frac;
    }
    if (currency == "KRW")
        return "₩" + number;
    if (currency == "USD")
        return "$" + number;
    return number + " " + currency;
}

std::string StandInStore::MakeReceipt(const std::string& transactionId, const std::string& signedData,
                                      const std::string& signature) {
    nlohmann::ordered_json payload;
    payload["json"] = signedData;
    payload["signature"] = signature;
    nlohmann::ordered_json receipt;
    receipt["Store"] = "StandInStore";
    receipt["TransactionID"] = transactionId;
    // The payload is stored as a string of JSON, so a reader must parse twice. signedData stays a
    // string inside it, which preserves the exact characters the signature covers.
    receipt["Payload"] = payload.dump();
    return receipt.dump();
}

void StandInStore::Initialize(const std::vector<std::string>& productIds) {
    std::string mode = ServiceSettings::Get(ServiceSettings::BILLING_INIT, "ok");
    if (mode == "none")
        return;
    std::string currency = ServiceSettings::Get(ServiceSettings::STORE_CURRENCY, "KRW");
    std::map<std::string, Product> catalogue;
    // Ids missing from the shop table are left out, and the first row with the code supplies the
    // price. A repeated id changes nothing, as emplace keeps the existing entry.
    for (const std::string& id : productIds) {
        for (const auto& [key, row] : ShopDB::Instance().Shops) {
            if (row.aosBillCode != id)
                continue;
            Product p;
            p.id = id;
            p.currencyCode = currency;
            p.priceAmount = currency == "USD" ? row.priceUSD : row.priceKRW;
            p.priceText = FormatPriceText(p.priceAmount, currency);
            catalogue.emplace(id, p);
            break;
        }
    }
    // Mode and prices are fixed at the call, not when the answer arrives. An empty catalogue fails
    // even when the mode is "ok".
    ServiceClock::After(ANSWER_SECONDS, [this, mode, catalogue] {
        if (mode == "unavailable") {
            if (onInitializeFailed)
                onInitializeFailed(InitFailureReason::PurchasingUnavailable);
        } else if (mode == "appunknown") {
            if (onInitializeFailed)
                onInitializeFailed(InitFailureReason::AppNotKnown);
        } else if (mode == "noproducts" || catalogue.empty()) {
            if (onInitializeFailed)
                onInitializeFailed(InitFailureReason::NoProductsAvailable);
        } else {
            // Filled before the callback, so its handler can look products up at once.
            products_ = catalogue;
            initialized_ = true;
            if (onInitialized)
                onInitialized();
        }
    });
}

const StandInStore::Product* StandInStore::FindProduct(const std::string& id) const {
    if (!initialized_)
        return nullptr;
    auto it = products_.find(id);
    return it == products_.end() ? nullptr : &it->second;
}

void StandInStore::InitiatePurchase(const std::string& productId) {
    StandInOutcome outcome = ServiceSettings::Outcome(ServiceSettings::BILLING_OUTCOME, StandInOutcome::Success);
    // Tested before the product, so in this mode even an unknown id gets no callback.
    if (outcome == StandInOutcome::NoAnswer)
        return;
    if (!FindProduct(productId)) {
        ServiceClock::After(0.f, [this, productId] {
            if (onPurchaseFailed)
                onPurchaseFailed(productId, PurchaseFailureReason::ProductUnavailable);
        });
        return;
    }
    ServiceClock::After(ANSWER_SECONDS, [this, productId, outcome] {
        if (outcome != StandInOutcome::Success) {
            if (onPurchaseFailed)
                onPurchaseFailed(productId, outcome == StandInOutcome::Cancel ? PurchaseFailureReason::UserCancelled
                                                                              : PurchaseFailureReason::PaymentDeclined);
            return;
        }
        auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        char token[40];
        // Three 8-digit hex parts make 24 characters, which fit the buffer. The time is cut to its
        // low 30 bits, which repeat after about 12 days; the serial still separates purchases made
        // by this object.
        std::snprintf(token, sizeof token, "%08x%08x%08x", static_cast<unsigned>(Random::Range(0, 1 << 30)),
                      static_cast<unsigned>(now & 0x3fffffff), static_cast<unsigned>(++serial_));
        std::string transactionId = std::string("STANDIN.") + token;
        nlohmann::ordered_json data;
        data["orderId"] = transactionId;
        data["packageName"] = "hero.client";
        data["productId"] = productId;
        data["purchaseTime"] = now;
        data["purchaseState"] = 0;
        data["purchaseToken"] = token;
        std::string signedData = data.dump();
        std::string signature = Cipher::HmacSha256Base64(ServiceSettings::StoreKey(), signedData);
        // Recorded before the callback so that a handler confirming at once finds the entry; in
        // the other order it would stay listed as unconfirmed.
        unconfirmed_[transactionId] = productId;
        Purchase p{productId, transactionId, MakeReceipt(transactionId, signedData, signature)};
        if (onProcessPurchase)
            onProcessPurchase(p);
    });
}

// An unknown or already confirmed id erases nothing.
void StandInStore::ConfirmPendingPurchase(const std::string& transactionId) { unconfirmed_.erase(transactionId); }

// The order is that of the map, by transaction id, not by time of payment.
std::vector<std::string> StandInStore::UnconfirmedTransactions() const {
    std::vector<std::string> out;
    for (const auto& [t, p] : unconfirmed_)
        out.push_back(t);
    return out;
}

} // namespace hero

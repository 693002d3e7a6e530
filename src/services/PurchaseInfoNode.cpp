#include "services/PurchaseInfoNode.h"

#include <cmath>
#include <cstdio>

#include "services/BillingManager.h"

namespace hero {

namespace {
// Uses Current() rather than Instance(), so asking for a price does not create a manager; with no
// manager or an unstarted store the result is null.
const StandInStore::Product* Product(const std::string& id) {
    BillingManager* m = BillingManager::Current();
    StandInStore* store = m ? m->controller() : nullptr;
    return store ? store->FindProduct(id) : nullptr;
}
} // namespace

std::string PurchaseInfoNode::PriceStr() const {
    const auto* p = Product(aosBillCode);
    return p ? p->priceText : std::string();
}

std::string PurchaseInfoNode::CurrencyCode() const {
    const auto* p = Product(aosBillCode);
    return p ? p->currencyCode : std::string();
}

std::string PurchaseInfoNode::PriceDisplay() const {
    const auto* p = Product(aosBillCode);
    return p ? FormatDisplay(p->currencyCode, p->priceAmount) : std::string();
}

std::string PurchaseInfoNode::FormatDisplay(const std::string& currency, double amount) {
    long long cents = std::llround(std::fabs(amount) * 100.0);
    std::string digits = std::to_string(cents / 100);
    std::string grouped;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        grouped += digits[i];
        if ((n - 1 - i) % 3 == 0 && i != n - 1)
            grouped += ',';
    }
    if (cents % 100 != 0) {
        char frac[8];
        std::snprintf(frac, sizeof frac, ".%02lld", cents % 100);
        grouped += frac;
    }
    // The player reads a price as money: the won and the dollar by their signs ("₩1,200"),
    // other currencies by their code.
    const std::string sign = amount < 0 ? "-" : "";
    if (currency == "KRW")
        return sign + "₩" + grouped;
    if (currency == "USD")
        return sign + "$" + grouped;
    return currency + " " + sign + grouped;
}

} // namespace hero

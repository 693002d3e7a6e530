#pragma once
#include <string>

namespace hero {

// One sellable product of the shop table. The derived texts are "" while the store is not
// started or does not know the product.
class PurchaseInfoNode {
public:
    std::string itemkey;
    std::string aosBillCode;
    std::string iosBillCode; // kept, not used for purchases

    std::string BillCode() const { return aosBillCode; }
    std::string PriceStr() const;
    std::string CurrencyCode() const;
    // "{currency} {amount}" with "#,###0.00" for a fractional amount, else "#,###0".
    std::string PriceDisplay() const;

    static std::string FormatDisplay(const std::string& currency, double amount);
};

} // namespace hero

#pragma once
#include <cstdint>
#include <string>

#include "tables/EquipDB.h"

namespace hero {

class Button;
class ShopPanel;
class SoundManager;
struct AudioClip;

// Small helpers the shop's pages share.
struct ShopSupport {
    // The prices an open offer is sold at, from its row and the owned level.
    struct OfferPrices {
        // Gold: a gold price only. Gem: no gold price. Both: a row priced both ways, which the
        // shop does not sell (no settled price).
        enum class Kind { Gold, Gem, Both };
        Kind kind = Kind::Gold;
        int64_t full = 0;
        int64_t discounted = 0;
    };
    static OfferPrices PricesOf(const EquipDB::EquipInfo& row, int ownedLevel);

    // The button's "Price" text (a currency label).
    static void SetPrice(Button* button, int64_t price);
    static void SetPriceText(Button* button, const std::string& text);
    // The free gift names and explanations from the config table.
    static void SetFreeGiftLabels(ShopPanel* panel);
};

} // namespace hero

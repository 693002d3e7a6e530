/*
 * Works out the sale price of an equipment offer from its table row, and writes prices and free
 * gift texts into the shop's labels. The sums come from ShopRules, the percent and the gift
 * amounts from the config table, and nothing is kept here between calls. Widgets are looked up by
 * child name, and a missing child is passed over silently.
 */
#include "hub/ShopSupport.h"

#include "hub/ShopPanel.h"
#include "hub/ShopRules.h"
#include "kit/NumberFormat.h"
#include "kit/PopupManager.h"
#include "platform/engine/Button.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "services/SoundManager.h"
#include "tables/ConfigDB.h"

namespace hero {

ShopSupport::OfferPrices ShopSupport::PricesOf(const EquipDB::EquipInfo& row, int ownedLevel) {
    const ConfigDB& config = ConfigDB::Instance();
    OfferPrices p;
    // A row priced both ways returns with both sums still 0, so a caller must look at the kind
    // before it uses a price.
    if (row.priceGold != 0 && row.priceCash != 0) {
        p.kind = OfferPrices::Kind::Both;
        return p;
    }
    // Price 0 means not sold in that currency; a row with neither price ends as Gem.
    if (row.priceGold != 0) {
        p.kind = OfferPrices::Kind::Gold;
        p.full = ShopRules::OfferPrice(row.priceGold, row.addPriceGoldPerLevel, ownedLevel);
        p.discounted = ShopRules::DiscountPrice(
            p.full, static_cast<float>(config.GetConfigInt(ConfigDB::CONFIG_DISCOUNT_SHOP_BY_AD)));
    } else {
        p.kind = OfferPrices::Kind::Gem;
        p.full = ShopRules::OfferPrice(row.priceCash, row.addPriceCashPerLevel, ownedLevel);
        p.discounted = ShopRules::DiscountPrice(p.full, config.GetConfigFloat(ConfigDB::CONFIG_DISCOUNT_SHOP_BY_AD));
    }
    return p;
}

void ShopSupport::SetPriceText(Button* button, const std::string& text) {
    if (!button)
        return;
    if (Node* price = button->node->FindInChildren("Price"))
        if (Label* l = price->GetComponent<Label>())
            l->SetText(text, TextMode::AsTyped);
}

void ShopSupport::SetPrice(Button* button, int64_t price) { SetPriceText(button, NumberFormat::Currency(price)); }

void ShopSupport::SetFreeGiftLabels(ShopPanel* panel) {
    const ConfigDB& config = ConfigDB::Instance();
    auto fill = [](Label* timer, const std::string& name, const std::string& explain) {
        // The name and explanation sit beside the timer under one parent, so the timer is the way
        // to reach them; without a parent there is nothing to fill.
        if (!timer || !timer->node->parent())
            return;
        Node* box = timer->node->parent();
        if (Node* n = box->Find("Name"))
            if (Label* l = n->GetComponent<Label>())
                l->SetText(name);
        if (Node* n = box->Find("Explain"))
            if (Label* l = n->GetComponent<Label>())
                l->SetText(explain);
    };
    const std::string cash = NumberFormat::Format(config.GetConfigInt(ConfigDB::CONFIG_FREE_CASH), "0");
    const std::string stones = NumberFormat::Format(config.GetConfigInt(ConfigDB::CONFIG_FREE_ACTION_POINT), "0");
    fill(panel->ShopUpgradeFreeCashTimer, "무료 보석 " + cash + "개", "광고 보고 보석 " + cash + "개 받기");
    fill(panel->ShopUpgradeFreePointTimer, "무료 강화석 " + stones + "개", "광고 보고 강화석 " + stones + "개 받기");
}

} // namespace hero

// The shop's upgrade page (account upgrades bought level by level, two free gifts after a video)
// and its store page (gem packs bought through the store).
#include "hub/ShopPanel.h"

#include "hub/GuideManager.h"
#include "hub/HubRequests.h"
#include "hub/HubWidgets.h"
#include "hub/ShopRules.h"
#include "hub/ShopSupport.h"
#include "kit/NumberFormat.h"
#include "kit/PopupManager.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/BehaviourRef.h"
#include "platform/engine/Button.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/UINode.h"
#include "platform/log/Log.h"
#include "protocol/NetworkManager.h"
#include "services/BillingManager.h"
#include "services/SoundManager.h"
#include "state/UpgradeList.h"
#include "tables/ConfigDB.h"
#include "tables/ShopDB.h"
#include "tables/UpgradeDB.h"

namespace hero {

// ---------------------------------------------------------------- upgrades

void ShopPanel::SetShopUpgradeInfo() {
    // The UINode's ID holds the upgrade id. A node without that component is skipped entirely, so
    // it keeps whatever visibility and text it had.
    for (Node* node : ShopUpgradeNodes) {
        UINode* marker = node->GetComponent<UINode>();
        if (!marker)
            continue;
        const int id = marker->ID;
        const UpgradeDB::UpgradeInfo* row = UpgradeDB::Instance().Upgrades.Find(id);
        // An upgrade the table lacks cannot be priced or bought.
        node->SetActive(row != nullptr);
        if (!row)
            continue;
        const int level = UpgradeList::Instance().GetLevel(id);
        // UpgradeExplain returns nothing for ids it has no wording for, and the label then keeps
        // the text it already has.
        if (auto explain = ShopRules::UpgradeExplain(id, *row, level))
            if (Label* l = hubwidgets::LabelAt(node, "Base/Explain"))
                l->SetText(*explain);
        if (Label* l = hubwidgets::LabelAt(node, "Base/LabelLevel"))
            l->SetText("Lv." + NumberFormat::Format(level, "0"));
        // This is the cost of the next purchase, worked out from the level owned now, so it goes
        // stale as soon as the level changes.
        if (Label* l = hubwidgets::LabelAt(node, "Base/BtnGet/Label"))
            l->SetText(NumberFormat::Currency(ShopRules::UpgradePrice(*row, level)));
    }
}

// While an upgrade request is running, further taps return before anything else happens, even the
// closing of the popup. Level and price are not changed here: they are redrawn from UpgradeList
// once the answer arrives.
void ShopPanel::BuyShopUpgrade(int _id) {
    if (upgradeRequest_.busy())
        return;
    if (PopupManager* pm = PopupManager::Instance)
        if (pm->isOnPopup())
            pm->SetOffPopup();
    // The answer comes later, when the panel may no longer exist. The handler therefore holds a
    // BehaviourRef instead of the bare pointer, and if Get() returns null it skips message,
    // redraw, sound and guide alike.
    BehaviourRef<ShopPanel> self(this);
    upgradeRequest_.Send(
        "shop upgrade",
        [_id](auto s, auto e, auto f) { NetworkManager::Instance().RequestUpgrade(_id, std::move(s), std::move(e), std::move(f)); },
        HubRequests::Upgrade, [self](const JsonValue& answer) {
            ShopPanel* p = self.Get();
            if (!p)
                return;
            kit::ShowMessage(answer.GetText("resultMessage"));
            p->SetShopUpgradeInfo();
            kit::PlayEffect(&SoundManager::EFFECT_USE_PRODUCT);
            if (GuideManager* guide = GuideManager::Instance)
                guide->SetGuide();
        });
}

// ---------------------------------------------------------------- free gifts

void ShopPanel::ShopFreeUpdate() {
    const UserDatas& u = NetworkManager::Instance().UserData;
    // Zero or less shows the ready text, anything above it a countdown: 75 seconds reads "01:15".
    // The last fraction of a second reads "00:00", and the gift is still refused then because the
    // tap handlers also test for more than zero.
    auto show = [](Label* timer, float s) {
        if (timer)
            timer->SetText(s <= 0.f ? TEXT_FREE_READY : ShopRules::ShortCountdown(s));
    };
    show(ShopUpgradeFreeCashTimer, u.GetLeftReserveTime1());
    show(ShopUpgradeFreePointTimer, u.GetLeftReserveTime2());
}

void ShopPanel::GetShopFreeCash() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    // Time 1 belongs to the cash gift and time 2 to the point gift, matching the timers in
    // ShopFreeUpdate. Both gifts share freeRequest_, so a pending request for one also blocks the
    // other.
    if (NetworkManager::Instance().UserData.GetLeftReserveTime1() > 0.f || freeRequest_.busy())
        return;
    SendFreeProduct(ConfigDB::PRICE_TYPE_CASH);
}

void ShopPanel::GetShopFreePoint() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    if (NetworkManager::Instance().UserData.GetLeftReserveTime2() > 0.f || freeRequest_.busy())
        return;
    SendFreeProduct(ConfigDB::PRICE_TYPE_PT);
}

void ShopPanel::SendFreeProduct(int type) {
    // The request goes out only from the callback given to WatchVideoThen. The type is captured by
    // value because this function may have returned by the time the callback runs.
    kit::WatchVideoThen(this, [this, type] {
        freeRequest_.Send(
            "free product",
            [type](auto s, auto e, auto f) {
                NetworkManager::Instance().RequestADFreeProduct(type, std::move(s), std::move(e), std::move(f));
            },
            HubRequests::ADFreeProduct,
            [](const JsonValue& answer) { kit::ShowMessage(answer.GetText("resultMessage")); });
    });
}

// ---------------------------------------------------------------- store products

void ShopPanel::SetShopCashItems() {
    const auto& products = ShopDB::Instance().ShopCash;
    // Current() can give null, so the page is drawn without billing too: names appear and prices
    // stay empty.
    BillingManager* billing = BillingManager::Current();
    const bool ready = billing && billing->controller();
    for (Node* node : ShopCashItemNodes) {
        UINode* marker = node->GetComponent<UINode>();
        // Here the ID is a position in ShopCash, not a key to look up as on the upgrade page. A
        // node without a UINode gets -1 and is hidden rather than skipped.
        const int index = marker ? marker->ID : -1;
        const bool known = index >= 0 && index < static_cast<int>(products.size());
        node->SetActive(known);
        if (!known)
            continue;
        const ShopDB::ShopMember& product = products[static_cast<size_t>(index)];
        if (Label* l = hubwidgets::LabelAt(node, "Name"))
            l->SetText(product.itemName, TextMode::AsTyped);
        // The price stays empty when the store has no entry for the itemKey, and SetPriceText is
        // still called with that empty string.
        std::string price;
        if (billing)
            if (auto it = billing->InfoList.find(product.itemKey); it != billing->InfoList.end())
                price = it->second.PriceDisplay();
        if (Node* btn = node->Find("BtnBuy"))
            ShopSupport::SetPriceText(btn->GetComponent<Button>(), price);
    }
    // Records whether the billing controller was there when this pass began, not whether each
    // product found a price.
    cashPricesShown_ = ready;
}

void ShopPanel::BuyShopCash(int _index) {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    const auto& products = ShopDB::Instance().ShopCash;
    if (_index < 0 || _index >= static_cast<int>(products.size()))
        return;
    BillingManager& billing = BillingManager::Instance();
    // One store purchase at a time: its handlers would be replaced by a second one.
    if (billing.isPurchasing())
        return;
    // Opened only after all the early returns, since those paths never reach closeWait and would
    // leave the popup standing.
    kit::ShowWaitPopup();
    auto closeWait = [] {
        if (PopupManager* pm = PopupManager::Instance)
            pm->SetOffPopup();
    };
    // None of these handlers captures the panel, so they do not depend on it still being alive.
    // The three outcome handlers leave the wait popup alone; closing it is the job of closeWait,
    // passed last.
    billing.Purchase(
        products[static_cast<size_t>(_index)].itemKey,
        [](const JsonValue&) {
            kit::ShowMessage(TEXT_BOUGHT);
            kit::PlayEffect(&SoundManager::EFFECT_USE_PRODUCT);
        },
        [](int code, const std::string& message) {
            // The code goes only to the log. The player sees the message that came with the
            // refusal, or the retry text if it is empty.
            Log::Info("shop: store purchase refused (" + std::to_string(code) + ")");
            kit::ShowMessage(message.empty() ? ScreenRequest::TEXT_RETRY : message);
        },
        [](const std::string& failure) {
            Log::Info("shop: store purchase failed: " + failure);
            kit::ShowMessage(TEXT_STORE_FAIL);
        },
        closeWait);
}

} // namespace hero

// The shop's page switching, its hub hooks and the equipment page: eight offers kept in the local
// save, renewed on a timer, for gems or after a video, bought for gold or gems.
#include "hub/ShopPanel.h"

#include "hub/GuideManager.h"
#include "hub/HubRequests.h"
#include "hub/MainScene.h"
#include "hub/ShopRules.h"
#include "hub/ShopSupport.h"
#include "hub/UIItemInfo.h"
#include "hub/UIStateInfo.h"
#include "kit/NumberFormat.h"
#include "kit/PopupManager.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/BehaviourRef.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/UINode.h"
#include "platform/log/Log.h"
#include "protocol/NetworkManager.h"
#include "services/SoundManager.h"
#include "state/EquipList.h"
#include "state/LocalData.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"

namespace hero {

// ShowBubble picks from the whole array. The size is fixed by the constant, so a list with fewer
// lines would still compile and leave null entries at the end to be picked.
const char* const ShopPanel::ShopkeeperLines[SHOPKEEPER_LINE_COUNT] = {
    "내 자신작일세!",
    "마스터피스!",
    "힘의 차이가\n느껴지나?",
    "탁월한 선택이 될걸세!",
    "후회는 없을걸세!",
    "맘에 안들면\n분해해버리게나",
    "고놈 참 때깔좋네",
    "히어로 기술력의 집대성일세",
    "이정도면 거저주는걸세",
    "같은걸 구입하면\n레벨이 오르지",
    "어제도 철야였다네...",
    "끝나지않는 연구...",
};

namespace {

// The id the player wears in a kind, 0 for none.
int WornID(int type) {
    // SetShop compares the result with an offer's id to mark the piece being worn. An unknown kind
    // counts as nothing worn.
    const UserDatas& u = NetworkManager::Instance().UserData;
    switch (type) {
    case EquipDB::EQUIP_TYPE_SKIN: return u.skinID;
    case EquipDB::EQUIP_TYPE_SHIRTS: return u.shirtsID;
    case EquipDB::EQUIP_TYPE_PANTS: return u.pantsID;
    case EquipDB::EQUIP_TYPE_HAIR: return u.hairID;
    case EquipDB::EQUIP_TYPE_FACE: return u.faceID;
    case EquipDB::EQUIP_TYPE_HEAD: return u.headID;
    case EquipDB::EQUIP_TYPE_DECO: return u.decoID;
    default: return 0;
    }
}

int OwnedLevel(int equipID) {
    // A piece not owned counts as level 0, so the result can be added to an offer's level and
    // compared before and after a purchase without a special case.
    const EquipList::EquipMember* owned = EquipList::Instance().GetEquip(equipID);
    return owned ? owned->level : 0;
}

void SetActive(Node* n, bool on) {
    if (n)
        n->SetActive(on);
}

void SetActive(Button* b, bool on) {
    if (b)
        b->node->SetActive(on);
}

} // namespace

// ---------------------------------------------------------------- hub hooks

void ShopPanel::OnHubCreate() {
    // The flag is set before the work starts, so a repeated call on the same panel does nothing.
    if (created_)
        return;
    created_ = true;
    const ConfigDB& config = ConfigDB::Instance();
    // The integer of this config entry is the renewal price in gems; its float is the renewal
    // interval read by ShopEquipUpdate.
    ShopEquipRefreshPrice = config.GetConfigInt(ConfigDB::CONFIG_ID_SHOP_REFRESH);
    if (ShopEquipRefreshPriceLabel)
        ShopEquipRefreshPriceLabel->SetText(NumberFormat::Currency(ShopEquipRefreshPrice));
    // Looked up again by every hub: the resource cache may have been emptied since the last.
    ShopEquipGradeImgs.clear();
    // Grade g ends up at index g - 1. Without the clear above, new sprites would be added behind
    // the old ones and never be reached.
    for (int g = 1; g <= 5; ++g)
            ShopEquipGradeImgs.push_back(Resources::LoadSprite("UI/Shop/shop_list_" + std::to_string(g)));
    if (ShopItemInfoRoot) {
        // The info views are set up before SetShopEquipList below, which already fills them with
        // the first offer through SetShopInfo.
        ShopItemInfoRoot->Init();
        ShopItemInfoRoot->SetClear();
    }
    if (ShopItemInfoState)
        ShopItemInfoState->Init();
    for (Node* bubble : ShopItemInfoMessage)
        SetActive(bubble, false);
    SetShopEquipList();

    SetShopCashItems();

    for (int i = 0; i < static_cast<int>(ShopBuffSlots.size()); ++i)
        if (UINode* n = ShopBuffSlots[i]->GetComponent<UINode>())
            n->ID = i;
    // The config holds a factor and the label shows the gain in percent: 1.25 becomes (1.25 - 1) *
    // 100 = 25.
    if (ShopSpinFireBonusLabel && ShopSpinFireBonusLabel->childCount() > 0)
        if (Label* l = ShopSpinFireBonusLabel->GetChild(0)->GetComponent<Label>())
            l->SetText(NumberFormat::Format(
                (static_cast<double>(config.GetConfigFloat(ConfigDB::CONFIG_ID_FIRE_TYPE_BONUD_BASE)) - 1.0) * 100.0,
                "0"));
    SetActive(ShopBuffInputBlock, false);
    SetShopBuffSlotState();
    SetShopBuffSlot(0);

    ShopSupport::SetFreeGiftLabels(this);
    // The marker's ID is the key into the upgrade table. A node without a marker or a matching row
    // gets an empty name instead of keeping the layout's text.
    for (Node* n : ShopUpgradeNodes) {
        UINode* marker = n->GetComponent<UINode>();
        const UpgradeDB::UpgradeInfo* row = marker ? UpgradeDB::Instance().Upgrades.Find(marker->ID) : nullptr;
        if (Node* name = n->Find("Base/Name"))
            if (Label* l = name->GetComponent<Label>())
                l->SetText(row ? row->upgradeName : "", TextMode::AsTyped);
    }
    SetShopUpgradeInfo();
}

// The equipment page is chosen here and not in OnHubCreate. OnHubFrame does nothing as long as no
// page has been chosen.
void ShopPanel::OnHubFirstFrame() { SetShopBase(ShopEquipBase); }

// Only the current page is updated, so the timed renewal of the offers is checked only while the
// equipment page is the chosen one.
void ShopPanel::OnHubFrame(float dt) {
    if (!ShopCurrentBase)
        return;
    if (ShopCurrentBase == ShopEquipBase)
        ShopEquipUpdate();
    else if (ShopCurrentBase == ShopBuffBase)
        ShopBuffUpdate();
    else if (ShopCurrentBase == ShopUpgradeBase)
        ShopFreeUpdate();
    // Prices come from the store once it has started.
    if (!cashPricesShown_)
        SetShopCashItems();
}

// Coming back from another tab, the owned level may have changed, so the selected offer's level
// and prices are worked out again.
void ShopPanel::OnTabShown(TabEntry) {
    if (ShopCurrentBase == ShopEquipBase)
        SetShopInfo(_current_offer_id);
    else if (ShopCurrentBase == ShopUpgradeBase)
        SetShopUpgradeInfo();
}

// ---------------------------------------------------------------- pages

void ShopPanel::SetShopBase(Node* _base) {
    // Pairs each page with its tab mark, so the check and the switch below use the same list. A
    // page added to the shop must be entered here, or SetShopBase will ignore it.
    const std::pair<Node*, Node*> pages[] = {
        {ShopEquipBase, ShopTabEquip}, {ShopCashBase, ShopTabCash}, {ShopBuffBase, ShopTabBuff}, {ShopUpgradeBase, ShopTabUpgrade}};
    // An unknown or null page is refused before anything is changed, so the current page stays
    // open. The test on page keeps a null argument from matching a page that was not built.
    bool known = false;
    for (const auto& [page, tab] : pages)
        known = known || (page && page == _base);
    if (!known)
        return;
    for (const auto& [page, tab] : pages) {
        SetActive(page, page == _base);
        SetActive(tab, page == _base);
    }
    ShopCurrentBase = _base;
    // The guide is told last, when the pages and ShopCurrentBase already agree.
    if (GuideManager* guide = GuideManager::Instance)
        guide->SetGuide();
}

// ---------------------------------------------------------------- offers

void ShopPanel::SetShopEquipList() {
    // The nodes are filled first, since the selection below relies on node 0 holding offer 0.
    SetShop();
    const LocalData& local = LocalData::Instance();
    // With no offers this is -1, which makes SetShopInfo clear the details and hide the buy
    // buttons.
    const int first = local.ShopEquipList.Empty() ? -1 : local.ShopEquipList.At(0).first;
    SetShopInfo(first);
    if (ShopEquipSelectEffect) {
        if (first >= 0 && !ShopEquipNodes.empty()) {
            ShopEquipSelectEffect->anchoredPosition = ShopEquipNodes[0]->anchoredPosition;
            ShopEquipSelectEffect->SetActive(true);
        } else {
            ShopEquipSelectEffect->SetActive(false);
        }
    }
}

// Redraws all the offer nodes from the local save, offer i in node i. It leaves the selection
// alone, so a purchase can mark its piece as sold without moving the player's choice.
void ShopPanel::SetShop() {
    const LocalData& local = LocalData::Instance();
    EquipDB& equips = EquipDB::Instance();
    const size_t offers = local.ShopEquipList.Size();
    for (size_t i = 0; i < ShopEquipNodes.size(); ++i) {
        Node* node = ShopEquipNodes[i];
        UINode* marker = node->GetOrAddComponent<UINode>();
        // A short offer list leaves the remaining nodes empty and hidden.
        const EquipDB::EquipInfo* row = i < offers ? equips.FindEquip(local.ShopEquipList.At(i).first) : nullptr;
        if (!row) {
            // The -1 is what SelectOffer tests to ignore a click on an empty node.
            marker->ID = -1;
            node->SetActive(false);
            continue;
        }
        const auto& [id, offer] = local.ShopEquipList.At(i);
        node->SetActive(true);
        marker->ID = id;
        // Grade 3 uses index 2. A grade outside the loaded range leaves the frame as it was.
        if (Image* frame = node->GetComponent<Image>())
            if (row->equipGrade >= 1 && row->equipGrade <= static_cast<int>(ShopEquipGradeImgs.size()))
                frame->sprite = ShopEquipGradeImgs[row->equipGrade - 1];
        SetActive(node->Find("Grade5"), row->equipGrade == 5);
        if (Node* icon = node->Find("ItemIcon")) {
            Image* img = icon->GetComponent<Image>();
            UIItemInfo::PlaceSprite(img, equips.GetEquipImg(id), {0.f, 0.f});
            if (img && img->sprite)
                icon->anchoredPosition = icon->anchoredPosition + Vector2{0.f, 10.f};
        }
        SetActive(node->Find("IconEquip"), WornID(row->equipType) == id);
        // Buying a piece already owned raises its level, so owned offers carry the up mark.
        SetActive(node->Find("IconUp"), EquipList::Instance().GetEquip(id) != nullptr);
        if (Node* name = node->Find("Name"))
            if (Label* l = name->GetComponent<Label>())
                l->SetText(row->equipName, TextMode::AsTyped);
        Node* block = node->Find("Block");
        // A sold offer stays in the list with a special level and is covered by the block, so the
        // other offers keep their nodes.
        const bool sold = offer.level == LocalData::SOLD_LEVEL;
        SetActive(block, sold);
        // The mark on the block gets a small random tilt, a whole number from 3 to 9, drawn again
        // on every redraw.
        if (sold && block && block->childCount() > 0)
            block->GetChild(0)->localRotation = static_cast<float>(Random::Range(3, 10));
    }
}

void ShopPanel::SelectOffer(int index) {
    if (index < 0 || index >= static_cast<int>(ShopEquipNodes.size()))
        return;
    Node* node = ShopEquipNodes[index];
    // The click comes with a node index, while the details need the equipment id, which SetShop
    // left in the marker.
    UINode* marker = node->GetComponent<UINode>();
    if (!marker || marker->ID < 0)
        return;
    SetShopInfo(marker->ID);
    // Placed after SetShopInfo, because that method hides the effect when it cannot show the
    // offer.
    if (ShopEquipSelectEffect) {
        ShopEquipSelectEffect->anchoredPosition = node->anchoredPosition;
        ShopEquipSelectEffect->SetActive(true);
    }
    kit::PlayEffect(&SoundManager::EFFECT_CLICK_INVENTORY);
}

// Shows one offer's details and sets _current_offer_id, which the buying methods read. The id must
// be both in the saved offers and in the equipment table; if either fails, the whole panel is
// cleared.
void ShopPanel::SetShopInfo(int _id) {
    const LocalData& local = LocalData::Instance();
    const EquipList::EquipMember* offer = _id >= 0 ? local.ShopEquipList.Find(_id) : nullptr;
    const EquipDB::EquipInfo* row = offer ? EquipDB::Instance().FindEquip(_id) : nullptr;
    if (!offer || !row) {
        // With -1 stored, ShopBuyEquip and SendBuyEquip return without sending anything.
        _current_offer_id = -1;
        if (ShopItemInfoRoot)
            ShopItemInfoRoot->SetClear();
        if (ShopItemInfoState && ShopItemInfoRoot)
            ShopItemInfoState->SetState(*ShopItemInfoRoot);
        for (Button* b : {ShopItemBtnBuyGold, ShopItemBtnBuyGoldDC, ShopItemBtnBuyGem, ShopItemBtnBuyGemDC})
            SetActive(b, false);
        SetActive(ShopEquipSelectEffect, false);
        SetActive(ShopItemInfoBlock, false);
        return;
    }
    _current_offer_id = _id;
    const int owned = OwnedLevel(_id);
    // Shows the level the player would reach: an offer of level 1 on a piece owned at level 3 is
    // shown as 4. A negative offer level counts as 0, so it cannot lower the owned level.
    const int shown = std::max(offer->level, 0) + owned;
    if (ShopItemInfoRoot) {
        ShopItemInfoRoot->SetEquip(EquipList::EquipMember(-1, _id, shown));
        if (ShopItemInfoState)
            ShopItemInfoState->SetState(*ShopItemInfoRoot);
    }

    // The draw gives 0 to 100, and 16 of these 101 values pass, so the shopkeeper speaks about one
    // time in six.
    if (Random::Range(0, 101) <= 15)
        ShowBubble();

    // A sold piece keeps its details on view, but all four buy buttons go and the block is shown.
    if (offer->level == LocalData::SOLD_LEVEL) {
        for (Button* b : {ShopItemBtnBuyGold, ShopItemBtnBuyGoldDC, ShopItemBtnBuyGem, ShopItemBtnBuyGemDC})
            SetActive(b, false);
        SetActive(ShopItemInfoBlock, true);
        return;
    }
    SetActive(ShopItemInfoBlock, false);
    // The prices depend on the owned level, so they are computed again on each call and not stored
    // with the offer.
    const ShopSupport::OfferPrices prices = ShopSupport::PricesOf(*row, owned);
    // Each branch sets all four buttons, because the offer shown before may have been sold for the
    // other currency.
    if (prices.kind == ShopSupport::OfferPrices::Kind::Gold) {
        SetActive(ShopItemBtnBuyGold, true);
        SetActive(ShopItemBtnBuyGoldDC, true);
        SetActive(ShopItemBtnBuyGem, false);
        SetActive(ShopItemBtnBuyGemDC, false);
        ShopSupport::SetPrice(ShopItemBtnBuyGold, prices.full);
        ShopSupport::SetPrice(ShopItemBtnBuyGoldDC, prices.discounted);
    } else if (prices.kind == ShopSupport::OfferPrices::Kind::Gem) {
        SetActive(ShopItemBtnBuyGold, false);
        SetActive(ShopItemBtnBuyGoldDC, false);
        SetActive(ShopItemBtnBuyGem, true);
        SetActive(ShopItemBtnBuyGemDC, true);
        ShopSupport::SetPrice(ShopItemBtnBuyGem, prices.full);
        ShopSupport::SetPrice(ShopItemBtnBuyGemDC, prices.discounted);
    } else {
        // A row priced both ways has no settled price: offer neither rather than keep the buttons
        // of the previous offer, which would buy this piece at that one's price.
        for (Button* b : {ShopItemBtnBuyGold, ShopItemBtnBuyGoldDC, ShopItemBtnBuyGem, ShopItemBtnBuyGemDC})
            SetActive(b, false);
    }
}

void ShopPanel::ShowBubble() {
    if (ShopItemInfoMessage.empty())
        return;
    // The draw gives 0 or 1, and the remainder keeps it in range when there is a single bubble: 1
    // % 1 is 0.
    const int which = Random::Range(0, 2) % static_cast<int>(ShopItemInfoMessage.size());
    const int line = Random::Range(0, SHOPKEEPER_LINE_COUNT);
    Node* bubble = ShopItemInfoMessage[which];
    if (!bubble)
        return;
    if (bubble->childCount() > 0 && bubble->GetChild(0)->childCount() > 0)
        if (Label* l = bubble->GetChild(0)->GetChild(0)->GetComponent<Label>())
            l->SetText(ShopkeeperLines[line]);
    // Switching it off first makes the bubble start afresh even when it is still up from an
    // earlier line.
    bubble->SetActive(false);
    bubble->SetActive(true);
    // Each bubble has its own call name, such as "HideBubble1". Cancelling the pending call keeps
    // an earlier timer from hiding the new line too soon, and leaves the other bubble's timer
    // running.
    const std::string call = "HideBubble" + std::to_string(which);
    CancelInvoke(call);
    // The delayed call holds a reference it can test, not a bare pointer, since the bubble may be
    // gone by the time it runs.
    NodeRef ref(bubble);
    Invoke(call, BUBBLE_SECONDS, [ref] {
        if (Node* b = ref.Get())
            b->SetActive(false);
    });
}

// ---------------------------------------------------------------- renewal

void ShopPanel::ShopEquipUpdate() {
    LocalData& local = LocalData::Instance();
    const float interval = ConfigDB::Instance().GetConfigFloat(ConfigDB::CONFIG_ID_SHOP_REFRESH);
    if (!ShopRules::TimedRenewal(interval)) {
        // No interval, no timed renewal: the paid and video renewals still work.
        if (ShopItemLabelRefreshTime)
            ShopItemLabelRefreshTime->SetText("-");
        return;
    }
    float s = local.GetShopEquipRefreshLeftTime();
    // A negative time means the renewal is due. The offers are replaced in the save, redrawn, and
    // the time is read again so that the label starts from the new countdown. If it is still
    // negative, the label keeps "-" and the next update tries again.
    if (s < 0.f) {
        if (ShopItemLabelRefreshTime)
            ShopItemLabelRefreshTime->SetText("-");
        local.SetShopEquipList();
        SetShopEquipList();
        s = local.GetShopEquipRefreshLeftTime();
        if (s < 0.f)
            return;
    }
    if (ShopItemLabelRefreshTime)
        ShopItemLabelRefreshTime->SetText(ShopRules::ShortCountdown(s));
}

void ShopPanel::SetShopRefresh() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    // The answer may come after the panel is gone; the reference then gives null and the callback
    // leaves everything alone.
    BehaviourRef<ShopPanel> self(this);
    equipRequest_.Send(
        "shop refresh",
        [](auto s, auto e, auto f) { NetworkManager::Instance().RequestShopRefresh(std::move(s), std::move(e), std::move(f)); },
        HubRequests::ShopRefresh,
        [self](const JsonValue& answer) {
            ShopPanel* p = self.Get();
            if (!p)
                return;
            // The new offers are drawn only once the server has accepted the paid renewal. The
            // save is changed first, because SetShopEquipList reads the offers from it.
            LocalData::Instance().SetShopEquipList();
            p->SetShopEquipList();
            kit::ShowMessage(answer.GetText("resultMessage"));
        },
        [](int, const std::string& shown) { kit::ShowMessage(shown); },
        // The offers stay as they were, and the player is told the renewal did not happen.
        [](const std::string& shown) { kit::ShowMessage(shown); });
}

void ShopPanel::SetShopRefreshAD() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    // No request is sent on this path, but replacing the offers while a purchase or a paid renewal
    // is under way would change the list that its answer refers to.
    if (equipRequest_.busy())
        return;
    // The renewal after a video changes the local save alone, then redraws from it.
    kit::WatchVideoThen(this, [this] {
        if (PopupManager* pm = PopupManager::Instance)
            pm->SetOffPopup();
        LocalData::Instance().SetShopEquipList();
        SetShopEquipList();
    });
}

// ---------------------------------------------------------------- buying

void ShopPanel::ShopBuyEquipGold(bool _DC) { ShopBuyEquip(ConfigDB::PRICE_TYPE_GOLD, _DC); }

void ShopPanel::ShopBuyEquipGem(bool _DC) { ShopBuyEquip(ConfigDB::PRICE_TYPE_CASH, _DC); }

void ShopPanel::ShopBuyEquip(int priceType, bool _DC) {
    const EquipDB::EquipInfo* row = _current_offer_id >= 0 ? EquipDB::Instance().FindEquip(_current_offer_id) : nullptr;
    // Also stops a second tap while an earlier purchase or renewal is waiting for its answer.
    if (!row || equipRequest_.busy())
        return;
    // A full price purchase goes straight to the server, without a balance check here. Only the
    // discounted one passes through the checks and the video below.
    if (!_DC) {
        SendBuyEquip(_current_offer_id, priceType, false);
        return;
    }
    const bool gold = priceType == ConfigDB::PRICE_TYPE_GOLD;
    // A price of zero or less means the piece is not sold for this currency, so no video is
    // offered for it.
    if ((gold ? row->priceGold : row->priceCash) <= 0)
        return;
    // The discount video is only worth watching when the discounted price can be paid.
    const ShopSupport::OfferPrices prices = ShopSupport::PricesOf(*row, OwnedLevel(row->equipID));
    const UserDatas& u = NetworkManager::Instance().UserData;
    if ((gold ? u.gold : u.cash) < prices.discounted) {
        kit::ShowMessage(gold ? TEXT_NO_GOLD : TEXT_NO_CASH);
        return;
    }
    kit::WatchVideoThen(this, [this, priceType] { SendBuyEquip(_current_offer_id, priceType, true); });
}

void ShopPanel::RequestShopBuyEquipGold(bool _DC) { SendBuyEquip(_current_offer_id, ConfigDB::PRICE_TYPE_GOLD, _DC); }

void ShopPanel::RequestShopBuyEquipGem(bool _DC) { SendBuyEquip(_current_offer_id, ConfigDB::PRICE_TYPE_CASH, _DC); }

// Sends the purchase and applies its result. The id is captured by value, so the answer marks the
// piece that was asked for, even if another offer has been selected since.
void ShopPanel::SendBuyEquip(int id, int priceType, bool discount) {
    if (id < 0)
        return;
    BehaviourRef<ShopPanel> self(this);
    // Shared by the two ways a purchase can succeed: a normal answer, and a lost answer with proof
    // in the account. It takes the panel as an argument, so each caller must first check that the
    // panel still exists.
    auto sold = [](ShopPanel* p, int equipID, const std::string& message) {
        LocalData& local = LocalData::Instance();
        if (local.SetShopEquipSold(equipID))
            p->SetShop();
        // Refreshes whichever offer is selected now, as its level, prices and buttons may have
        // changed with the purchase.
        p->SetShopInfo(p->_current_offer_id);
        kit::ShowMessage(message);
        kit::PlayEffect(&SoundManager::EFFECT_USE_PRODUCT);
        // A failed save is only logged, because the purchase itself has already gone through.
        if (auto error = local.SaveFile())
            Log::Warn("shop: local save not written: " + *error);
        if (GuideManager* guide = GuideManager::Instance)
            guide->SetGuide();
    };
    // The panel says the outcome itself: a purchase whose answer was lost but that the account,
    // read again before the failure is reported, shows a level up went through.
    ScreenRequest::Options options = discount ? HubRequests::BuyEquipDiscount : HubRequests::BuyEquipPlain;
    // Set on a local copy, so the shared HubRequests options stay as they are for other requests.
    options.report = ScreenRequest::Report::Caller;
    // Read before sending, as the failure callback compares against it: 0 before and 1 after means
    // a first purchase went through, and an unchanged level means it is reported as failed.
    const int levelBefore = OwnedLevel(id);
    const bool sent = equipRequest_.Send(
        "shop buy equip",
        [id, priceType, discount](auto s, auto e, auto f) {
            NetworkManager::Instance().RequestBuyEquip(id, priceType, discount, std::move(s), std::move(e), std::move(f));
        },
        options,
        [self, id, sold](const JsonValue& answer) {
            ShopPanel* p = self.Get();
            if (!p)
                return;
            sold(p, id, answer.GetText("resultMessage"));
        },
        [](int, const std::string& shown) { kit::ShowMessage(shown); },
        [self, id, sold, levelBefore](const std::string& shown) {
            ShopPanel* p = self.Get();
            if (p && OwnedLevel(id) > levelBefore) {
                sold(p, id, TEXT_BOUGHT);
                return;
            }
            kit::ShowMessage(shown);
        });
    // A discounted buy comes after the video with the wait popup up: never leave it hanging.
    if (!sent && discount)
        if (PopupManager* pm = PopupManager::Instance)
            pm->SetOffPopup();
}

} // namespace hero

#pragma once
#include "tests/hub/HubFixture.h"

#include "hub/ShopSupport.h"
#include "kit/NumberFormat.h"
#include "tables/UpgradeDB.h"

#include "hub/ShopPanel.h"
#include "platform/engine/Button.h"
#include "server/store/AccountStore.h"
#include "services/AdManager.h"
#include "services/BillingManager.h"
#include "state/BuffList.h"
#include "state/EquipList.h"
#include "state/UpgradeList.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"

namespace hero::test {

// The hub logged in to a real hero-server, with the shop tab at hand.
class ShopFixture : public HubFixture {
protected:
    void OpenShop() {
        // What the title does at start-up: rewarded videos with their app-wide handlers, billing.
        AdManager::getInstance().init();
        AdManager::getInstance().setCallBackFunction(
            [](const std::string& text) {
                if (PopupManager::Instance)
                    PopupManager::Instance->SetPopup(text, nullptr, false, "", "");
            },
            [] {
                if (PopupManager::Instance && PopupManager::Instance->isWaitPopup())
                    PopupManager::Instance->SetOffPopup();
            });
        LoginAndOpenHub();
        BillingManager::Instance().InitBilling();
        Frames(3);
        Tap("BtnStateShop");
        shop = hub->mShopPanel;
        ASSERT_NE(shop, nullptr);
    }
    bool AwaitShopIdle(float seconds = 30.f) {
        return StepUntil([this] { return shop && !shop->isRequestBusy(); }, seconds);
    }
    // Presses a button by its node name, as a tap would (also when something covers it).
    void Press(const std::string& name) {
        Node* n = At(name);
        ASSERT_NE(n, nullptr) << name;
        Button* b = n->GetComponent<Button>();
        ASSERT_NE(b, nullptr) << name;
        b->Click();
        Frames(2);
    }
    // The account as the server holds it now.
    heroserver::Account Stored() {
        heroserver::AccountStore store;
        std::string error;
        EXPECT_TRUE(store.Open(options.dataDir, &error)) << error;
        auto account = store.Load(NetworkManager::Instance().UserData.memberUID);
        EXPECT_TRUE(account.has_value());
        return account ? *account : heroserver::Account{};
    }
    // Puts these offers (all open) in the local save and shows them.
    void SetOffers(const std::vector<int>& ids) {
        LocalData& local = LocalData::Instance();
        local.ShopEquipList.Clear();
        for (int id : ids)
            local.ShopEquipList.Add(id, EquipList::EquipMember(-1, id, 1));
        shop->SetShopEquipList();
        Frames(1);
    }
    // The first equipment row of the table with a gold price (or a gem price) that the player
    // does not own.
    int NewPiece(bool gold) const {
        for (const auto& [id, row] : EquipDB::Instance().Equips)
            if (row.isShopAllow == 0 && (gold ? row.priceGold > 0 && row.priceCash == 0 : row.priceGold == 0 && row.priceCash > 0) &&
                !EquipList::Instance().GetEquip(id))
                return id;
        return -1;
    }
    std::string PriceOf(const std::string& button) {
        Node* b = At(button);
        Node* price = b ? b->FindInChildren("Price") : nullptr;
        Label* l = price ? price->GetComponent<Label>() : nullptr;
        return l ? l->text() : "<no price on " + button + ">";
    }
    // A node of the shop by path: the first name anywhere below the shop, the rest below it.
    Node* At(const std::string& path) {
        const size_t slash = path.find('/');
        Node* first = shop->Root->FindInChildren(path.substr(0, slash));
        if (!first || slash == std::string::npos)
            return first;
        return first->Find(path.substr(slash + 1));
    }
    bool ShownAt(const std::string& path) {
        Node* n = At(path);
        return n && n->activeInHierarchy();
    }
    std::string TextAt(const std::string& path) {
        Node* n = At(path);
        Label* l = n ? n->GetComponent<Label>() : nullptr;
        return l ? l->text() : "<no label " + path + ">";
    }
    void TapPath(const std::string& path) {
        Node* n = At(path);
        ASSERT_TRUE(n && n->activeInHierarchy()) << path << " is not shown";
        backend.QueueTap(n->GetScreenRect().Center());
        Frames(3);
    }
    ShopPanel* shop = nullptr;
};

} // namespace hero::test

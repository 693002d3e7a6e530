#pragma once
#include "tests/hub/HubFixture.h"

#include "hub/ShopPanel.h"
#include "platform/engine/Button.h"
#include "server/store/AccountStore.h"

namespace hero::test {

// The hub logged in to a real hero-server, with the shop tab at hand.
class ShopFixture : public HubFixture {
protected:
    void OpenShop() {
        LoginAndOpenHub();
        Tap("BtnStateShop");
        shop = hub->mShopPanel;
        ASSERT_NE(shop, nullptr);
    }
    bool AwaitShopIdle(float seconds = 10.f) {
        return StepUntil([this] { return shop && !shop->isRequestBusy(); }, seconds);
    }
    // Presses a button by its node name, as a tap would (also when something covers it).
    void Press(const std::string& name) {
        Node* n = Find(name);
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
    ShopPanel* shop = nullptr;
};

} // namespace hero::test

// The shop's pages and the package popup as a player sees them, rendered with the software
// renderer. The pictures go to HERO_SCREENSHOT_DIR when set (docs/screenshots come from there),
// else next to the build.
#include "tests/shop/ShopFixture.h"

#include <cstdlib>

#include "hub/PackagePopup.h"
#include "platform/backend/sdl/SdlScreenshot.h"
#include "tests/support/RenderedScreen.h"

namespace hero::test {
namespace {

class ShopRender : public ShopFixture {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        ShopFixture::SetUp();
        const char* dir = std::getenv("HERO_SCREENSHOT_DIR");
        outDir = dir && *dir ? dir : std::string(HERO_BINARY_DIR) + "/screenshots";
        std::filesystem::create_directories(outDir);
    }
    void TearDown() override {
        SdlScreenshot::Release();
        ShopFixture::TearDown();
    }
    void Shot(const std::string& name, std::initializer_list<const char*> shows = {}) {
        std::string path = outDir + "/" + name;
        std::string error;
        ASSERT_TRUE(SdlScreenshot::RenderToPng(Engine::Get(), path, error)) << error;
        // Each node the screen must show is drawn where it stands, not hidden or covered.
        const RenderedScreen png(path);
        EXPECT_EQ(png.error(), "");
        for (const char* n : shows)
            EXPECT_TRUE(png.Shows(Engine::Get().FindObject(n, true))) << path << ": " << n;
    }
    std::string outDir;
};

TEST_F(ShopRender, PagesAndPackagePopup) {
    OpenShop();
    Seconds(1.f);
    // An offer bought shows its sold mark; the buy buttons go.
    shop->SelectOffer(1);
    Press("BtnBuyGold");
    ASSERT_TRUE(AwaitShopIdle());
    Tap("PopupOkButton");
    // The shopkeeper speaks now and then when an offer is picked.
    for (int i = 0; i < 60 && !Find("ShopMessage0")->activeSelf() && !Find("ShopMessage1")->activeSelf(); ++i)
        shop->SelectOffer(i % 2 == 0 ? 0 : 2);
    shop->SelectOffer(0);
    Frames(3);
    Shot("shop_equip.png", {"ShopEquip0", "TimerLabel"});

    Tap("BtnShopTabBuff");
    Seconds(1.f);
    Shot("shop_buff.png", {"ShopFireSlot"});
    // The fire wheel half way through a spin for gems.
    shop->SetShopBuffSlot(ShopPanel::FIRE_SLOT);
    Press("ShopBuffButtons/BtnSpin");
    ASSERT_TRUE(AwaitShopIdle());
    Seconds(2.f);
    Shot("shop_buff_fire_spin.png");
    Seconds(4.f);
    // The end names what was won, the wheel resting on it.
    Shot("shop_buff_result.png");
    Tap("PopupOkButton");
    // A spin over a running bonus asks before the gems go.
    shop->SetShopBuffSlot(0);
    Press("ShopBuffButtons/BtnSpin");
    Frames(3);
    Shot("shop_buff_replace.png");
    Tap("PopupCloseButton");

    Tap("BtnShopTabUpgrade");
    Seconds(1.f);
    Shot("shop_upgrade.png");

    Tap("BtnShopTabCash");
    Seconds(1.f);
    Shot("shop_cash.png");

    Tap("BtnStateMain");
    hub->mPackagePopup->SetPopup(0);
    Frames(3);
    Shot("shop_package_popup.png", {"BtnPackagePurchase", "BtnPackageCloseLabel"});
}

} // namespace
} // namespace hero::test

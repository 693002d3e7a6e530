// The shop tab in the hub against a real hero-server: offers bought, renewed and counted down,
// spins decided by the server, upgrades, free gifts and store products.
#include "tests/shop/ShopFixture.h"

#include "hub/PackagePopup.h"
#include "hub/ShopRules.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Image.h"
#include "clock/ServerClock.h"
#include "tables/ShopDB.h"

namespace hero::test {
namespace {

// OpenShop must come first in a test, because shop stays null until it has run and At, PriceOf and
// Press go through it. The tests then check two sides: Gold, Cash and the panel show what the
// client believes, while Stored opens the server's own data directory and shows what was really
// kept.
class ShopPanelTest : public ShopFixture {
protected:
    // This is the client's copy of the balance, so a test takes it before the tap and compares
    // afterwards. Agreement with the server has to be checked separately through Stored.
    int64_t Gold() const { return NetworkManager::Instance().UserData.gold; }
    int64_t Cash() const { return NetworkManager::Instance().UserData.cash; }
    // Moves the client's server clock; the shop's countdowns read it.
    void ClockForward(double seconds) {
        // The multiplication comes before the cast so that fractions survive: 0.5 becomes 500 ms,
        // where casting first would give 0. The shift is added to the current one, so successive
        // calls accumulate.
        ServerClock::Instance().ServerTimeDepth += std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    }
};

TEST_F(ShopPanelTest, BuyingForGoldMarksTheOfferSoldAndTheServerKeepsThePiece) {
    OpenShop();
    const int fresh = NewPiece(true);
    ASSERT_GT(fresh, 0);
    // The id and level are copied now, since the purchase further down raises the level and the
    // later checks need the old value.
    const int owned = EquipList::Instance().Equips.at(0).equipID;
    const int ownedLevel = EquipList::Instance().Equips.at(0).level;
    const auto& ownedRow = EquipDB::Instance().GetEquip(owned);
    // The order matters: the new piece becomes offer 0, which is selected and drawn in ShopEquip0,
    // and the owned one becomes offer 1, picked later with SelectOffer(1).
    SetOffers({fresh, owned});

    // A new piece: level 1, the table's price, the discount beside it.
    const auto& row = EquipDB::Instance().GetEquip(fresh);
    EXPECT_EQ(shop->CurrentOfferID(), fresh);
    EXPECT_EQ(TextAt("Level"), "Lv.1");
    EXPECT_EQ(PriceOf("BtnBuyGold"), NumberFormat::Currency(row.priceGold));
    EXPECT_EQ(PriceOf("BtnBuyGoldDC"), NumberFormat::Currency(ShopRules::DiscountPrice(row.priceGold, 20.f)));
    EXPECT_FALSE(ShownAt("BtnBuyGem"));
    const int64_t gold = Gold();
    TapPath("BtnBuyGold");
    ASSERT_TRUE(AwaitShopIdle());
    EXPECT_EQ(PopupText(), "장비를 구입했습니다!");
    EXPECT_EQ(Gold(), gold - row.priceGold);
    // A sold offer stays in the list and is marked through its level field. The level label can
    // therefore no longer be read from the offer, which is why the next checks expect it to show
    // the owned piece's level.
    EXPECT_EQ(LocalData::Instance().ShopEquipList.Get(fresh).level, LocalData::SOLD_LEVEL);
    EXPECT_TRUE(ShownAt("ShopEquip0/Block"));
    EXPECT_TRUE(ShownAt("ShopEquip0/IconUp"));
    EXPECT_TRUE(ShownAt("IconBlock"));
    EXPECT_FALSE(ShownAt("BtnBuyGold"));
    EXPECT_EQ(TextAt("Level"), "Lv.1") << "a sold offer shows the owned level";
    Tap("PopupOkButton");

    // An owned piece at level n is offered at level n + 1 for n more steps of the price.
    shop->SelectOffer(1);
    // The prices are worked out from the level held before the purchase. Their kind also decides
    // which button is visible, as the first owned piece may be priced in gold or in gems.
    const auto prices = ShopSupport::PricesOf(ownedRow, ownedLevel);
    EXPECT_EQ(TextAt("Level"), "Lv." + std::to_string(ownedLevel + 1));
    const std::string button = prices.kind == ShopSupport::OfferPrices::Kind::Gold ? "BtnBuyGold" : "BtnBuyGem";
    EXPECT_EQ(PriceOf(button), NumberFormat::Currency(prices.full));
    TapPath(button);
    ASSERT_TRUE(AwaitShopIdle());
    EXPECT_EQ(PopupText(), "장비 레벨이 올랐습니다!");
    EXPECT_EQ(EquipList::Instance().GetEquip(owned)->level, ownedLevel + 1);
    // The text is the same as before the purchase, for a different reason. With a piece owned at
    // level 3, the offer read Lv.4 as the next level; once sold, it reads Lv.4 as the level now
    // owned.
    EXPECT_EQ(TextAt("Level"), "Lv." + std::to_string(ownedLevel + 1));
    Tap("PopupOkButton");

    // The save keeps both offers sold across a restart of the save.
    auto account = Stored();
    EXPECT_NE(account.FindEquip(fresh), nullptr);
    ASSERT_NE(account.FindEquip(owned), nullptr);
    EXPECT_EQ(account.FindEquip(owned)->level, ownedLevel + 1);
    // Dropping the instance before loading makes the two levels below come from the file instead
    // of memory. Instance() is called afresh afterwards, since a reference taken earlier would
    // belong to the old object.
    LocalData::ResetInstance();
    LocalData::Instance().LoadFile(NetworkManager::Instance().UserData.memberUID);
    EXPECT_EQ(LocalData::Instance().ShopEquipList.Get(fresh).level, LocalData::SOLD_LEVEL);
    EXPECT_EQ(LocalData::Instance().ShopEquipList.Get(owned).level, LocalData::SOLD_LEVEL);
}

TEST_F(ShopPanelTest, ARefusedBuyShowsTheServersMessageAndKeepsTheOffer) {
    OpenShop();
    // Fifty gems go on the second bonus slot; the dearest gem piece is then beyond reach even
    // with the discount.
    shop->SetShopBuffSlot(1);
    shop->ShopBuffUnlockSlot();
    ASSERT_TRUE(AwaitShopIdle());
    Tap("PopupOkButton");
    int dear = -1;
    for (const auto& [id, row] : EquipDB::Instance().Equips)
        if (row.isShopAllow == 0 && row.priceGold == 0 && ShopRules::DiscountPrice(row.priceCash, 20.f) > Cash() &&
            (dear < 0 || row.priceCash > EquipDB::Instance().GetEquip(dear).priceCash))
            dear = id;
    ASSERT_GT(dear, 0);
    SetOffers({dear});
    const int64_t cash = Cash();
    TapPath("BtnBuyGem");
    ASSERT_TRUE(AwaitShopIdle());
    EXPECT_EQ(PopupText(), "보석이 부족합니다.");
    EXPECT_EQ(Cash(), cash);
    EXPECT_EQ(LocalData::Instance().ShopEquipList.Get(dear).level, 1);
    EXPECT_FALSE(ShownAt("ShopEquip0/Block"));
    Tap("PopupOkButton");
    // The discounted buy checks the money before any video is shown.
    TapPath("BtnBuyGemDC");
    EXPECT_EQ(PopupText(), ShopPanel::TEXT_NO_CASH);
    EXPECT_EQ(Requests("protocolMemberDataEquipBuyU"), 1);
    EXPECT_EQ(Stored().member.cash, cash);
}

// No video is played for a discount the player cannot pay, in either currency.
TEST_F(ShopPanelTest, TheDiscountVideoWaitsForEnoughMoney) {
    OpenShop();
    struct Case {
        bool gold;
        const char* button;
        const char* told;
    } cases[] = {
        {true, "BtnBuyGoldDC", ShopPanel::TEXT_NO_GOLD},
        {false, "BtnBuyGemDC", ShopPanel::TEXT_NO_CASH},
    };
    UserDatas& u = NetworkManager::Instance().UserData;
    for (const Case& c : cases) {
        const int piece = NewPiece(c.gold);
        ASSERT_GT(piece, 0) << c.button;
        SetOffers({piece});
        const int64_t gold = u.gold, cash = u.cash;
        (c.gold ? u.gold : u.cash) = 0;
        const int sent = Requests("protocolMemberDataEquipBuyU");
        TapPath(c.button);
        EXPECT_FALSE(PopupManager::Instance->isWaitPopup()) << c.button << ": the video started";
        EXPECT_EQ(PopupText(), c.told) << c.button;
        Frames(120);
        EXPECT_EQ(Requests("protocolMemberDataEquipBuyU"), sent) << c.button << ": a purchase was sent";
        u.gold = gold;
        u.cash = cash;
        Tap("PopupOkButton");
    }
}

TEST_F(ShopPanelTest, TheDiscountShownIsTheDiscountCharged) {
    OpenShop();
    const int fresh = NewPiece(true);
    SetOffers({fresh});
    // The label is read before the tap, since the buy buttons disappear once the offer is sold.
    const std::string shown = PriceOf("BtnBuyGoldDC");
    const int64_t gold = Gold();
    TapPath("BtnBuyGoldDC");
    // The video plays under the wait popup, then the purchase goes with the discount.
    ASSERT_TRUE(StepUntil([&] { return Requests("protocolMemberDataEquipBuyU") == 1 && !shop->isRequestBusy(); }, 15.f));
    EXPECT_EQ(PopupText(), "장비를 구입했습니다!");
    EXPECT_EQ(NumberFormat::Currency(gold - Gold()), shown);
}

// The second tap comes while the first one's request is out. On loopback an answer can be in
// within a frame, so both taps land before the next frame: what is tested is the guard, not a race.
TEST_F(ShopPanelTest, ADoubleTapSendsOneRequest) {
    OpenShop();
    SetOffers({NewPiece(true)});
    // Click is called directly because a queued tap would need frames to be delivered, and those
    // could let the answer in. The busy check between the clicks shows that the guard is already
    // up when the first click returns. A failed ASSERT leaves only this lambda, not the test.
    auto doubleTap = [&](const std::string& name) {
        Node* n = At(name);
        ASSERT_TRUE(n && n->GetComponent<Button>()) << name;
        n->GetComponent<Button>()->Click();
        ASSERT_TRUE(shop->isRequestBusy()) << name << ": the first tap sent nothing";
        n->GetComponent<Button>()->Click();
        Frames(2);
    };
    for (const char* button : {"BtnBuyGold", "BtnShopRefresh"}) {
        doubleTap(button);
        // The shop has to be idle before the next button is tried, or its first tap would be held
        // back by the previous request. The popup is closed only if one is open, so the loop does
        // not depend on both actions showing a message.
        ASSERT_TRUE(AwaitShopIdle());
        if (PopupManager::Instance->isOnPopup())
            Tap("PopupOkButton");
    }
    EXPECT_EQ(Requests("protocolMemberDataEquipBuyU"), 1);
    EXPECT_EQ(Requests("protocolShopRefresh"), 1);
    Tap("BtnShopTabUpgrade");
    doubleTap("ShopUpgrade1/Base/BtnGet");
    ASSERT_TRUE(AwaitShopIdle());
    EXPECT_EQ(Requests("protocolMemberUpgradeU"), 1);
}

TEST_F(ShopPanelTest, TheRenewalCountsDownOnTheServerClockAndRenews) {
    OpenShop();
    LocalData& local = LocalData::Instance();
    // A sold offer shows that the list is still the first roll; a renewal sells nothing.
    ASSERT_TRUE(local.SetShopEquipSold(local.ShopEquipList.At(0).first));
    local.ShopEquipRefreshTime = GetServerNow().AddSeconds(125.5);
    Frames(1);
    EXPECT_EQ(TextAt("TimerLabel"), "02:05");
    ClockForward(65);
    Frames(1);
    EXPECT_EQ(TextAt("TimerLabel"), "01:00");
    // Also while another tab is shown, once the date has passed the offers are rolled again.
    Tap("BtnStateMain");
    ClockForward(61);
    Frames(1);
    // A full hour left shows its hour until the first second has gone.
    ClockForward(0.5);
    Frames(1);
    EXPECT_EQ(TextAt("TimerLabel"), "59:59");
    EXPECT_GT(local.GetShopEquipRefreshLeftTime(), 3590.f);
    EXPECT_EQ(shop->CurrentOfferID(), local.ShopEquipList.At(0).first);
    for (const auto& [id, offer] : local.ShopEquipList)
        EXPECT_NE(offer.level, LocalData::SOLD_LEVEL) << "offer " << id << " is left from before the renewal";

    // A missing interval reads 0: no timed renewal, nothing rolled or written per frame.
    const_cast<ConfigDB::ConfigMember&>(ConfigDB::Instance().GetConfig(ConfigDB::CONFIG_ID_SHOP_REFRESH)).configFloat = 0.f;
    local.ShopEquipRefreshTime = GetServerNow().AddSeconds(-10);
    const auto before = local.GetDataStream();
    const auto file = std::filesystem::last_write_time(local.FileSavePath);
    Frames(30);
    EXPECT_EQ(local.GetDataStream(), before);
    EXPECT_EQ(std::filesystem::last_write_time(local.FileSavePath), file);
    EXPECT_EQ(TextAt("TimerLabel"), "-");
}

TEST_F(ShopPanelTest, ARenewalAfterAVideoRollsNewOffersWithoutARequest) {
    OpenShop();
    const int fresh = NewPiece(true);
    SetOffers({fresh});
    const int64_t cash = Cash();
    Press("BtnShopRefreshAD");
    EXPECT_TRUE(PopupManager::Instance->isWaitPopup()) << "the video plays under the wait popup";
    // The list was cut down to one offer, so reaching the full count shows that a new set was
    // rolled. No request marks this moment, because a renewal paid for with a video stays on the
    // client.
    ASSERT_TRUE(StepUntil([&] { return LocalData::Instance().ShopEquipList.Size() == LocalData::SHOP_EQUIP_COUNT; }, 15.f));
    Frames(2);
    EXPECT_FALSE(PopupManager::Instance->isOnPopup());
    EXPECT_EQ(Requests("protocolShopRefresh"), 0);
    EXPECT_EQ(Cash(), cash);
    EXPECT_EQ(shop->CurrentOfferID(), LocalData::Instance().ShopEquipList.At(0).first);
    EXPECT_GT(LocalData::Instance().GetShopEquipRefreshLeftTime(), 3590.f);
}

TEST_F(ShopPanelTest, AShortOfferListHidesTheNodesWithoutAnOffer) {
    OpenShop();
    // The two pieces cannot be the same row: one needs a gold price and no gem price, the other
    // the reverse.
    SetOffers({NewPiece(true), NewPiece(false)});
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Shown("ShopEquip" + std::to_string(i)), i < 2) << i;
    // Only indexes 0 and 1 exist, so asking for 5 has to leave the first offer current. With an
    // empty list there is nothing to fall back on, and the id reads -1.
    shop->SelectOffer(5);
    EXPECT_EQ(shop->CurrentOfferID(), LocalData::Instance().ShopEquipList.At(0).first);
    SetOffers({});
    EXPECT_EQ(shop->CurrentOfferID(), -1);
    EXPECT_FALSE(ShownAt("BtnBuyGold"));
    EXPECT_FALSE(ShownAt("BtnBuyGem"));
}

TEST_F(ShopPanelTest, ASpinShowsTheServersResultAndCanBeSkipped) {
    OpenShop();
    Tap("BtnShopTabBuff");
    ASSERT_FALSE(BuffList::Instance().Buffs.empty());
    shop->SetShopBuffSlot(0);
    const int64_t cash = Cash();
    TapPath("ShopBuffButtons/BtnSpin");
    // The account may run a bonus in slot 0: then the spin asks first, and "돌리기" goes on.
    if (PopupManager::Instance->isOnPopup() && Shown("PopupCloseButton"))
        Tap("PopupOkButton");
    ASSERT_TRUE(AwaitShopIdle());
    ASSERT_TRUE(shop->isOnShopBuffSpin);
    EXPECT_EQ(Cash(), cash - ConfigDB::Instance().GetConfigInt(ConfigDB::CONFIG_ID_BUFF_SLOT_SPIN_PRICE));
    // The wheel stops on what the server gave, whatever the client's dice.
    const int won = BuffList::Instance().Buffs[0].buffType;
    ASSERT_GE(won, 1);
    EXPECT_EQ(Stored().buffs.at(0).buffType, won);
    EXPECT_FLOAT_EQ(shop->ShopBuffSpinAngle, ShopRules::BuffAngle(won));
    EXPECT_TRUE(ShownAt("InputBlock"));
    Seconds(2.f);
    EXPECT_EQ(TextAt("ShopBuffSlot0/Active/Time"), "-");
    EXPECT_FLOAT_EQ(shop->ShopBuffSpinAngle, ShopRules::BuffAngle(won)) << "the idle turn waits";
    EXPECT_GT(shop->ShopBuffSpinAni->node->localRotation, 1.f) << "the wheel's holder is still turning";
    // A release skips: the end comes one second later.
    TapAt({360.f, 700.f});
    EXPECT_FALSE(shop->ShopBuffSpinAni->IsPlaying());
    EXPECT_TRUE(shop->isOnShopBuffSpin);
    Seconds(1.1f);
    EXPECT_FALSE(shop->isOnShopBuffSpin);
    EXPECT_FALSE(ShownAt("InputBlock"));
    EXPECT_EQ(ShopRules::SegmentAt(shop->ShopBuffSpinImg->node->localRotation + shop->ShopBuffSpinAni->node->localRotation),
              ShopRules::SegmentAt(ShopRules::BuffAngle(won)));
    EXPECT_TRUE(ShownAt("ShopBuffSlot0/Active/Icon"));
    // The end names what was won, with its strength and time, and the wheel rests on it.
    EXPECT_EQ(PopupText().rfind("보너스 획득!\n" + ShopRules::BuffName(won) + "\n남은 시간 ", 0), 0u) << PopupText();
    const float rest = shop->ShopBuffSpinImg->node->localRotation;
    Seconds(3.f);
    EXPECT_FLOAT_EQ(shop->ShopBuffSpinImg->node->localRotation, rest) << "the wheel turned on after the result";
    Tap("PopupOkButton");

    // A second spin of the running slot asks first; "취소" keeps the gems and the bonus.
    const int64_t cashBefore = Cash();
    TapPath("ShopBuffButtons/BtnSpin");
    EXPECT_NE(PopupText().find(ShopRules::BuffName(won)), std::string::npos) << PopupText();
    EXPECT_NE(PopupText().find("보너스가 새 보너스로 바뀝니다."), std::string::npos) << PopupText();
    const int spins = Requests("protocolMemberBuffSlotSpinU");
    Tap("PopupCloseButton");
    Seconds(1.f);
    EXPECT_EQ(Requests("protocolMemberBuffSlotSpinU"), spins) << "nothing was sent";
    EXPECT_EQ(Cash(), cashBefore);
    EXPECT_EQ(BuffList::Instance().Buffs[0].buffType, won);

    // The fire slot by gems: the profile's new fire type sets the wheel.
    shop->SetShopBuffSlot(ShopPanel::FIRE_SLOT);
    EXPECT_TRUE(ShownAt("ShopSpinFireBonusLabel"));
    TapPath("ShopBuffButtons/BtnSpin");
    ASSERT_TRUE(AwaitShopIdle());
    const int fire = NetworkManager::Instance().UserData.fireType();
    ASSERT_GE(fire, 1);
    EXPECT_EQ(ShopRules::FireTypeOfSegment(ShopRules::SegmentAt(shop->ShopBuffSpinAngle)), fire);
    Seconds(5.2f);
    EXPECT_FALSE(shop->isOnShopBuffSpin);
    EXPECT_TRUE(ShownAt("ShopFireSlot/Active/Icon"));
    EXPECT_EQ(PopupText().rfind("보너스 획득!\n파이어 " + std::to_string(fire), 0), 0u) << PopupText();
}

TEST_F(ShopPanelTest, AFailedSpinTurnsNothingAndShowsNothingWon) {
    OpenShop();
    Tap("BtnShopTabBuff");
    shop->SetShopBuffSlot(0);
    const int before = BuffList::Instance().Buffs[0].buffType;
    // The fault is set before the tap so that it meets the spin request. The failure must end the
    // wait popup and leave a message in its place, hence the two opposite popup checks at the end.
    server->SetFault({"protocolMemberBuffSlotSpinU", heroserver::FaultKind::Http500, 0, 1});
    TapPath("ShopBuffButtons/BtnSpin");
    ASSERT_TRUE(AwaitShopIdle());
    EXPECT_FALSE(shop->isOnShopBuffSpin);
    EXPECT_FALSE(ShownAt("InputBlock"));
    EXPECT_FALSE(shop->ShopBuffSpinAni->IsPlaying());
    EXPECT_EQ(BuffList::Instance().Buffs[0].buffType, before);
    EXPECT_TRUE(PopupManager::Instance->isOnPopup());
    EXPECT_FALSE(PopupManager::Instance->isWaitPopup());
}

TEST_F(ShopPanelTest, UnlockingASlotForGemsAndARefusal) {
    OpenShop();
    Tap("BtnShopTabBuff");
    ASSERT_GE(BuffList::Instance().Buffs.size(), 3u);
    ASSERT_EQ(BuffList::Instance().Buffs[1].buffSlotState, 1);
    TapPath("ShopBuffSlot1/Btn");
    EXPECT_TRUE(ShownAt("BtnBuySlot"));
    EXPECT_FALSE(ShownAt("BtnSpinAD"));
    EXPECT_EQ(PriceOf("BtnBuySlot"), NumberFormat::Currency(ConfigDB::Instance().GetConfigInt(7)));
    // The centre button of a locked slot does nothing.
    Press("SpinArea/BtnSpin");
    Seconds(1.f);
    EXPECT_EQ(Requests("protocolMemberBuffSlotSpinU"), 0);
    TapPath("BtnBuySlot");
    ASSERT_TRUE(AwaitShopIdle());
    EXPECT_EQ(PopupText(), "버프 슬롯이 열렸습니다!");
    EXPECT_EQ(BuffList::Instance().Buffs[1].buffSlotState, 0);
    EXPECT_TRUE(ShownAt("ShopBuffSlot1/Active"));
    EXPECT_TRUE(ShownAt("BtnSpinAD"));
    Tap("PopupOkButton");
    // The third slot costs more than the gems left.
    TapPath("ShopBuffSlot2/Btn");
    TapPath("BtnBuySlot");
    ASSERT_TRUE(AwaitShopIdle());
    EXPECT_EQ(PopupText(), "보석이 부족합니다.");
    EXPECT_EQ(BuffList::Instance().Buffs[2].buffSlotState, 1);
    EXPECT_EQ(Stored().buffs.at(2).buffSlotState, 1);
}

TEST_F(ShopPanelTest, BuyingAnUpgradeLevel) {
    OpenShop();
    Tap("BtnShopTabUpgrade");
    const auto& row = UpgradeDB::Instance().GetUpgrade(3);
    EXPECT_EQ(TextAt("ShopUpgrade3/Base/LabelLevel"), "Lv.0");
    EXPECT_EQ(TextAt("ShopUpgrade3/Base/BtnGet/Label"), NumberFormat::Currency(row.defCost));
    const int64_t cash = Cash();
    TapPath("ShopUpgrade3/Base/BtnGet");
    ASSERT_TRUE(AwaitShopIdle());
    EXPECT_EQ(PopupText(), "업그레이드 완료!");
    EXPECT_EQ(Cash(), cash - row.defCost);
    EXPECT_EQ(TextAt("ShopUpgrade3/Base/LabelLevel"), "Lv.1");
    // The price grows by a fixed step per level. With a defCost of 100 and an addPerCost of 50,
    // the first level costs 100 and the button then asks for 150.
    EXPECT_EQ(TextAt("ShopUpgrade3/Base/BtnGet/Label"), NumberFormat::Currency(row.defCost + row.addPerCost));
    EXPECT_EQ(TextAt("ShopUpgrade3/Base/Explain"), *ShopRules::UpgradeExplain(3, row, 1));
    EXPECT_EQ(Stored().UpgradeLevel(3), 1);
}

TEST_F(ShopPanelTest, FreeGemsAfterAVideoThenTheCountdown) {
    OpenShop();
    Tap("BtnShopTabUpgrade");
    EXPECT_EQ(TextAt("FreeCash/Name"), "무료 보석 5개");
    EXPECT_EQ(TextAt("FreeCash/Explain"), "광고 보고 보석 5개 받기");
    EXPECT_EQ(TextAt("FreeCash/Timer"), ShopPanel::TEXT_FREE_READY);
    const int64_t cash = Cash();
    Press("BtnFreeCash");
    ASSERT_TRUE(StepUntil([&] { return Requests("protocolADFree") == 1 && !shop->isRequestBusy(); }, 15.f));
    EXPECT_EQ(PopupText(), "보석 5개를 받았습니다!");
    EXPECT_EQ(Cash(), cash + 5);
    Frames(1);
    EXPECT_GT(NetworkManager::Instance().UserData.GetLeftReserveTime1(), 14000.f) << "four hours to wait";
    const std::string timer = TextAt("FreeCash/Timer");
    EXPECT_TRUE(timer == "3:59:59" || timer == "4:00:00") << timer << ": the four hours to wait show";
    // Not ready: the button does nothing.
    Tap("PopupOkButton");
    Press("BtnFreeCash");
    Seconds(1.f);
    EXPECT_EQ(Requests("protocolADFree"), 1);
}

TEST_F(ShopPanelTest, AStoreProductIsCreditedOnce) {
    OpenShop();
    Tap("BtnShopTabCash");
    ASSERT_TRUE(StepUntil([&] { return PriceOf("BtnBuy") != ""; }));
    EXPECT_EQ(TextAt("ShopCashItem0/Name"), ShopDB::Instance().ShopCash.at(0).itemName);
    EXPECT_EQ(PriceOf("BtnBuy"), "₩1,200");
    const int64_t cash = Cash();
    TapPath("ShopCashItem0/BtnBuy");
    ASSERT_TRUE(StepUntil([&] { return PopupText() == ShopPanel::TEXT_BOUGHT; }));
    EXPECT_EQ(Cash(), cash + 60);
    EXPECT_EQ(Stored().member.cash, cash + 60);
    EXPECT_EQ(Requests("protocolMemberBillingU"), 1);
}

TEST_F(ShopPanelTest, ThePackagePopupBuysThroughTheStore) {
    OpenShop();
    Tap("BtnStateMain");
    // The popup is reached through the hub, and the checks use Find, Tap and Text, because At and
    // TapPath search only below the shop's root.
    PackagePopup* popup = hub->mPackagePopup;
    popup->SetPopup(0);
    Frames(2);
    EXPECT_TRUE(popup->isOnPopup());
    EXPECT_EQ(Text("PackageName"), ShopDB::Instance().ShopPackage.at(0).itemName);
    Image* banner = Find("BtnPackagePurchase")->GetComponent<Image>();
    EXPECT_EQ(banner->sprite, Resources::LoadSprite("UI/Shop/Package/banner_big_1"));
    Tap("BtnPackagePurchase");
    EXPECT_TRUE(Shown("PopupIndicator"));
    // The back key does not dismiss a purchase under way.
    popup->OnEscape();
    EXPECT_TRUE(popup->isOnPopup());
    ASSERT_TRUE(StepUntil([&] { return PopupText() == PackagePopup::TEXT_BOUGHT; }));
    EXPECT_FALSE(popup->isOnPopup());
    EXPECT_EQ(Requests("protocolMemberBillingU"), 1);
}

} // namespace
} // namespace hero::test

namespace hero::test {
namespace {

TEST_F(ShopPanelTest, APackageOrderThatFailsKeepsThePopupAndTheBackKeyClosesIt) {
    OpenShop();
    Tap("BtnStateMain");
    PackagePopup* popup = hub->mPackagePopup;
    popup->SetPopup(1);
    Frames(2);
    // Banner numbers start at 1 while packages are counted from 0, so package 1 shows
    // banner_big_2.
    EXPECT_EQ(Find("BtnPackagePurchase")->GetComponent<Image>()->sprite,
              Resources::LoadSprite("UI/Shop/Package/banner_big_2"));
    // The fault hits the order step, which comes before the credit step. The zero count for
    // protocolMemberBillingU below shows that the purchase stopped there, and the balance is
    // unchanged.
    server->SetFault({"protocolMemberBillingC", heroserver::FaultKind::Http500, 0, 1});
    const int64_t cash = Cash();
    Tap("BtnPackagePurchase");
    ASSERT_TRUE(StepUntil([&] { return PopupText() == PackagePopup::TEXT_FAIL; }));
    EXPECT_FALSE(Shown("PopupIndicator"));
    EXPECT_TRUE(popup->isOnPopup());
    EXPECT_EQ(Cash(), cash);
    EXPECT_EQ(Requests("protocolMemberBillingU"), 0);
    // The back key closes the message first, then the popup.
    Back();
    EXPECT_TRUE(popup->isOnPopup());
    Back();
    EXPECT_FALSE(popup->isOnPopup());
}

} // namespace
} // namespace hero::test

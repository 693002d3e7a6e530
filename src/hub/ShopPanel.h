#pragma once
#include <functional>
#include <string>
#include <vector>

#include "hub/HubPanel.h"
#include "kit/ScreenRequest.h"
#include "platform/engine/Vector2.h"

namespace hero {

class Animator;
class Button;
class Image;
class Label;
class Node;
class ObjectSpinEffect;
class UIItemInfo;
class UIStateInfo;
struct Sprite;

// Controller of the shop tab with its four pages (BaseShop): equipment offers, store products,
// bonus spins and account upgrades. Its layout is built by Build (ShopPanelLayout.cpp) under the
// root the hub frame made for it. The equipment page is ShopPanel.cpp, the bonus page
// ShopPanelBuff.cpp, the upgrade and store pages ShopPanelUpgrade.cpp.
// Hooks: first frame = SetShopBase(ShopEquipBase); OnHubFrame (every frame, shown or not) = the
// current page's countdowns; OnTabShown = redraw the selected offer or the upgrade list.
class ShopPanel : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseShop";
    static constexpr int SHOPKEEPER_LINE_COUNT = 12;
    static const char* const ShopkeeperLines[SHOPKEEPER_LINE_COUNT];
    static constexpr const char* TEXT_NO_GOLD = "골드가 부족합니다.";
    static constexpr const char* TEXT_NO_CASH = "보석이 부족합니다.";
    static constexpr const char* TEXT_BOUGHT = "아이템 구입 완료!";
    static constexpr const char* TEXT_STORE_FAIL = "문제가 생겼을 경우 카페로 문의해주세요.";
    static constexpr const char* TEXT_FREE_READY = "지금 받기!";
    static constexpr const char* BUFF_SPIN_CLIP = "BuffSpinAni";
    static constexpr float SPIN_END_SOUND_SECONDS = 3.9f;
    static constexpr float SPIN_SECONDS = 5.f;
    static constexpr float SPIN_SKIP_SECONDS = 1.f;
    static constexpr float IDLE_WHEEL_SPEED = -15.f; // degrees per second
    static constexpr int FIRE_SLOT = 3;
    static constexpr float BUBBLE_SECONDS = 3.f;

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static ShopPanel* Build(Node* root);

    Node* Root = nullptr;

    // ---- pages ----
    Node* ShopEquipBase = nullptr;
    Node* ShopCashBase = nullptr;
    Node* ShopBuffBase = nullptr;
    Node* ShopUpgradeBase = nullptr;
    Node* ShopTabEquip = nullptr;
    Node* ShopTabCash = nullptr;
    Node* ShopTabBuff = nullptr;
    Node* ShopTabUpgrade = nullptr;
    // The page now selected (it stays selected while the tab is hidden).
    Node* ShopCurrentBase = nullptr;

    // ---- equipment page ----
    std::vector<Node*> ShopEquipNodes;
    static inline std::vector<const Sprite*> ShopEquipGradeImgs; // grade g at index g - 1
    Node* ShopEquipSelectEffect = nullptr;
    Label* ShopItemLabelRefreshTime = nullptr;
    int ShopEquipRefreshPrice = 0;
    Label* ShopEquipRefreshPriceLabel = nullptr;
    UIItemInfo* ShopItemInfoRoot = nullptr;
    Node* ShopItemInfoBlock = nullptr;
    Button* ShopItemBtnBuyGold = nullptr;
    Button* ShopItemBtnBuyGoldDC = nullptr;
    Button* ShopItemBtnBuyGem = nullptr;
    Button* ShopItemBtnBuyGemDC = nullptr;
    UIStateInfo* ShopItemInfoState = nullptr;
    std::vector<Node*> ShopItemInfoMessage;

    // ---- bonus page ----
    std::vector<Node*> ShopBuffSlots;
    Node* ShopFireSlot = nullptr;
    Animator* ShopBuffSpinAni = nullptr;
    ObjectSpinEffect* ShopBuffSpinEffect = nullptr;
    Image* ShopBuffSpinImg = nullptr;
    Node* ShopSpinImgBaseBuff = nullptr;
    Node* ShopSpinImgBaseFire = nullptr;
    const Sprite* ShopSpinImgBuff = nullptr;
    const Sprite* ShopSpinImgFire = nullptr;
    Node* ShopSpinFireBonusLabel = nullptr;
    Node* ShopBuffInputBlock = nullptr;
    Node* ShopBuffSelectEffect = nullptr;
    Button* ShopBuffBtnSpinCenter = nullptr;
    Button* ShopBuffBtnSpinAD = nullptr;
    Button* ShopBuffBtnSpinBuy = nullptr;
    Button* ShopBuffBtnUnlock = nullptr;
    int ShopBuffCurrentSlot = 0;
    float ShopBuffSpinAngle = 0.f;
    bool isOnShopBuffSpin = false;
    // After a spin the wheel rests on its result until another slot is picked.
    bool isWheelResting = false;

    // ---- upgrade page ----
    Node* ShopUpgradeListRoot = nullptr;
    std::vector<Node*> ShopUpgradeNodes;
    Label* ShopUpgradeFreeCashTimer = nullptr;
    Label* ShopUpgradeFreePointTimer = nullptr;

    // ---- store page ----
    Node* ShopCashItemsRoot = nullptr;
    std::vector<Node*> ShopCashItemNodes;

    // ---- pages and equipment offers ----
    void SetShopBase(Node* _base);
    void SetShopEquipList();
    void SetShop();
    void SetShopInfo(int _id);
    // A tap on offer node `index`.
    void SelectOffer(int index);
    void ShopEquipUpdate();
    void SetShopRefresh();
    void SetShopRefreshAD();
    void ShopBuyEquipGold(bool _DC);
    void ShopBuyEquipGem(bool _DC);
    void ShopBuyEquipGoldDC() { ShopBuyEquipGold(true); }
    void ShopBuyEquipGemDC() { ShopBuyEquipGem(true); }
    void RequestShopBuyEquipGold(bool _DC);
    void RequestShopBuyEquipGem(bool _DC);
    // The id in the offer panel, -1 when none.
    int CurrentOfferID() const { return _current_offer_id; }

    // ---- bonus page ----
    void SetShopBuffSlotState();
    void SetShopBuffSlot(int _id);
    void ShopBuffUpdate();
    void ShopBuffSpinAD();
    void ShopBuffSpinCash();
    void ShopBuffUnlockSlot();
    void ShopFireSpinAD();
    void ShopFireSpinCash();
    void ShopBuffStartSpin();
    void ShopFireStartSpin();
    void ShopBuffSpinPlayEndSound();
    void ShopBuffEndSpin();
    // The bonus the selected slot runs now ("" for none) and its seconds left.
    std::string RunningBonusOfSelectedSlot(double* secondsLeft) const;
    // Runs `spin` at once, or after the player agreed to replace the slot's running bonus.
    void SpinReplacingAsked(std::function<void()> spin);
    // The three spin buttons.
    void OnSpinCenter();
    void OnSpinAD();
    void OnSpinBuy();

    // ---- upgrade and store pages ----
    void SetShopUpgradeInfo();
    void BuyShopUpgrade(int _id);
    void GetShopFreeCash();
    void GetShopFreePoint();
    void ShopFreeUpdate();
    // Names and prices of the store products (prices come once the store is ready).
    void SetShopCashItems();
    void BuyShopCash(int _index);

    // Hub hooks.
    void OnHubCreate() override;
    void OnHubFirstFrame() override;
    void OnHubFrame(float dt) override;
    void OnTabShown(TabEntry entry) override;

    // Whether an answer of the shop (purchase, refresh, spin, unlock, upgrade, gift) is outstanding.
    bool isRequestBusy() const {
        return equipRequest_.busy() || buffRequest_.busy() || upgradeRequest_.busy() || freeRequest_.busy();
    }

private:
    // Buying the open offer for gold or gems (ConfigDB::PRICE_TYPE_GOLD or _CASH), with or
    // without the video discount.
    void ShopBuyEquip(int priceType, bool _DC);
    void SendBuyEquip(int id, int priceType, bool discount);
    void ShowBubble();
    void SendBuffSpin(int priceType);
    void SendFireSpin(int priceType);
    void StartSpin(float angle);
    void StopSpinNow();
    void SkipSpin();
    void SetSpinPrice(Button* button, int price);
    void SendFreeProduct(int type);

    ScreenRequest equipRequest_{this};
    ScreenRequest buffRequest_{this};
    ScreenRequest upgradeRequest_{this};
    ScreenRequest freeRequest_{this};
    int _current_offer_id = -1;
    bool created_ = false;
    bool cashPricesShown_ = false;
};

} // namespace hero

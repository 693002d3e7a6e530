/*
 * Shows one shop package for a banner page and runs its purchase through the billing service.
 * SetPopup stores the package index and fills the widgets; OnPurchase later looks the product up
 * again from that index. The busy indicator is also the popup's state flag: while it is shown,
 * OnEscape and OnPurchase do nothing. The billing callbacks take it down again, and a successful
 * purchase closes the popup as well.
 */
#include "hub/PackagePopup.h"

#include "kit/PopupManager.h"
#include "kit/ScreenJobs.h"
#include "kit/ScreenRequest.h"
#include "platform/engine/BehaviourRef.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Resources.h"
#include "platform/log/Log.h"
#include "services/BillingManager.h"
#include "tables/ShopDB.h"

namespace hero {

namespace {

// Gives null for an index outside the package list, including the initial -1, so callers have to
// test the result.
const ShopDB::ShopMember* PackageAt(int id) {
    const auto& packages = ShopDB::Instance().ShopPackage;
    return id >= 0 && id < static_cast<int>(packages.size()) ? &packages[static_cast<size_t>(id)] : nullptr;
}

} // namespace

void PackagePopup::Awake() { ClaimInstance(); }

void PackagePopup::OnDestroy() {
    ReleaseInstance();
}

bool PackagePopup::isOnPopup() const { return PopupBase && PopupBase->activeSelf() && Root && Root->activeSelf(); }

void PackagePopup::SetPopup(int _id) {
    if (Root)
        Root->SetActive(true);
    if (PopupBase)
        PopupBase->SetActive(true);
    if (PopupIndicator)
        PopupIndicator->SetActive(false);
    // The index is kept even if no package matches it; OnPurchase then reports the missing
    // product.
    _current_package_id = _id;
    // Sprite names count from 1 while pages count from 0, so page 0 loads the picture ending in 1.
    if (BtnPackagePurchase)
        if (Image* img = BtnPackagePurchase->node->GetComponent<Image>())
            img->SetSprite(BANNER_PATH + std::to_string(_id + 1));
    const ShopDB::ShopMember* package = PackageAt(_id);
    // Stays empty when there is no package, no billing manager or no store entry for the item key,
    // which clears the price of the previous showing.
    std::string price;
    if (package)
        if (BillingManager* billing = BillingManager::Current())
            if (auto it = billing->InfoList.find(package->itemKey); it != billing->InfoList.end())
                price = it->second.PriceDisplay();
    if (PackageName)
        PackageName->SetText(package ? package->itemName : "", TextMode::AsTyped);
    if (PackagePrice)
        PackagePrice->SetText(price, TextMode::AsTyped);
}

void PackagePopup::SetOffPopup() {
    if (PopupBase)
        PopupBase->SetActive(false);
    if (Root)
        Root->SetActive(false);
}

void PackagePopup::OnEscape() {
    // A purchase under way is not dismissed by the back key.
    if (PopupIndicator && PopupIndicator->activeSelf())
        return;
    SetOffPopup();
}

bool PackagePopup::OnBackKey() {
    if (!isOnPopup())
        return false;
    // The key counts as handled even when OnEscape refuses to close because of a running purchase.
    OnEscape();
    return true;
}

void PackagePopup::OnPurchase() {
    if (PopupIndicator && PopupIndicator->activeSelf())
        return;
    const ShopDB::ShopMember* package = PackageAt(_current_package_id);
    if (!package) {
        Log::Warn("PackagePopup: no package product for banner " + std::to_string(_current_package_id));
        kit::ShowMessage(TEXT_FAIL);
        return;
    }
    BillingManager& billing = BillingManager::Instance();
    // The billing manager may be busy although this popup's own indicator is off.
    if (billing.isPurchasing())
        return;
    if (PopupIndicator)
        PopupIndicator->SetActive(true);
    // The store may answer after the popup is gone, so the callbacks go through this reference and
    // test it instead of keeping a bare pointer.
    BehaviourRef<PackagePopup> self(this);
    auto hideIndicator = [self] {
        if (PackagePopup* p = self.Get())
            if (p->PopupIndicator)
                p->PopupIndicator->SetActive(false);
    };
    // Each outcome hides the indicator, or the popup would stay locked. Only success closes it;
    // after a refusal or failure it stays open for another try, and the last callback shows no
    // message.
    billing.Purchase(
        package->itemKey,
        [self, hideIndicator](const JsonValue&) {
            hideIndicator();
            if (PackagePopup* p = self.Get())
                p->SetOffPopup();
            kit::ShowMessage(TEXT_BOUGHT);
        },
        [hideIndicator](int code, const std::string& message) {
            hideIndicator();
            Log::Info("PackagePopup: purchase refused (" + std::to_string(code) + ")");
            // The store's and the server's words reach the player only as Korean text.
            kit::ShowMessage(std::string(TEXT_ERROR_PREFIX) +
                             ScreenRequest::ErrorText(ScreenRequest::Handling::Standard, message));
        },
        [hideIndicator](const std::string& failure) {
            hideIndicator();
            Log::Info("PackagePopup: purchase failed: " + failure);
            kit::ShowMessage(TEXT_FAIL);
        },
        hideIndicator);
}

} // namespace hero

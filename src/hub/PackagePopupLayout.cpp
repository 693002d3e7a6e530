// The package popup: a dimmed layer with a window holding the package's name, its large banner
// (the buy button) with the store price on it, a close button and the busy indicator.
#include "hub/PackagePopup.h"

#include "kit/LayoutBuilder.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"

namespace hero {

// Builds the widget tree under root and stores in the controller the widgets that it changes
// later. The popup comes back hidden, waiting for SetPopup.
PackagePopup* PackagePopup::Build(Node* root) {
    auto* popup = root->AddComponent<PackagePopup>();
    popup->Root = root;
    LayoutBuilder base = LayoutBuilder(root).Fill("PopupBase");
    base.Dim(0.65f);
    // SetPopup and SetOffPopup switch this node together with the root, and isOnPopup needs both
    // to be active.
    popup->PopupBase = base.node();
    LayoutBuilder window = base.Window("PackageWindow", "UI/Common/popup_bg", {0.f, 40.f}, {660.f, 620.f}).Panel();
    popup->PackageName = window.UserText("PackageName", {0.f, 250.f}, {560.f, 64.f}, 40, Color::FromBytes(70, 45, 30));
    popup->PackageName->fontStyle = FontStyle::Bold;
    // The picture and the empty caption are starting values; SetPopup swaps the sprite on this
    // button's node for the page's own.
    popup->BtnPackagePurchase = window.TextButton("BtnPackagePurchase", "UI/Shop/Package/banner_big_1", "", {0.f, 10.f},
                                                  {576.f, 324.f}, 30, [popup] { popup->OnPurchase(); });
    // The price plate is a child of the banner button, so it is placed relative to the banner.
    LayoutBuilder banner(popup->BtnPackagePurchase->node);
    LayoutBuilder price = banner.Picture("PriceBase", "UI/Common/button_yellow", {0.f, -128.f}, {300.f, 66.f}).Panel();
    popup->PackagePrice = price.UserText("Price", {0.f, 0.f}, {290.f, 60.f}, 32, Color::FromBytes(70, 40, 10));
    popup->PackagePrice->fontStyle = FontStyle::Bold;
    window.Text("PackageHint", "배너를 눌러 구매하세요", {0.f, -210.f}, {560.f, 44.f}, 26, Color::FromBytes(110, 90, 70));
    // Closing goes through OnEscape rather than SetOffPopup, so this button too is ignored during
    // a purchase.
    window.TextButton("BtnPackageClose", "UI/Common/button_gray", "닫기", {0.f, -266.f}, {220.f, 70.f}, 30,
                                      [popup] { popup->OnEscape(); });
    // The indicator hangs under the base, beside the window, and covers the full layer.
    LayoutBuilder indicator = base.Fill("PopupIndicator");
    indicator.Dim(0.35f);
    indicator.Spinner("PopupIndicatorSpin", {0.f, 40.f}, 120.f);
    popup->PopupIndicator = indicator.node();
    popup->PopupIndicator->SetActive(false);
    popup->PopupBase->SetActive(false);
    root->localScale = {1.f, 1.f};
    root->SetActive(false);
    return popup;
}

} // namespace hero

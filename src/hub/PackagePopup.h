#pragma once
#include "hub/HubPanel.h"
#include "platform/engine/SceneInstance.h"

namespace hero {

class Button;
class Image;
class Label;
class Node;

// The package popup that a banner page opens: the page's large banner, which is also the buy
// button of one package product from the shop table, bought through the store.
// Its layout is built by Build (in PackagePopupLayout.cpp) under the root the hub frame made for
// it ("BasePackage"). isOnPopup() is the popup's own open test (the back key asks it second).
class PackagePopup : public HubPanel, public SceneInstance<PackagePopup> {
public:
    static constexpr const char* ROOT_NAME = "BasePackage";
    static constexpr const char* TEXT_BOUGHT = "아이템 구입 완료!";
    static constexpr const char* TEXT_FAIL = "문제가 생겼을 경우 카페로 문의해주세요.";
    static constexpr const char* TEXT_ERROR_PREFIX = "오류 : ";
    static constexpr const char* BANNER_PATH = "UI/Shop/Package/banner_big_";


    // Fills `root` with the panel's widgets and attaches the controller to it.
    static PackagePopup* Build(Node* root);

    Node* Root = nullptr;
    Node* PopupBase = nullptr;
    Button* BtnPackagePurchase = nullptr;
    Node* PopupIndicator = nullptr;
    Label* PackageName = nullptr;
    Label* PackagePrice = nullptr;
    int _current_package_id = -1;

    void SetPopup(int _id);
    void SetOffPopup();
    bool isOnPopup() const override;
    void OnEscape();
    // While open, the back key is OnEscape's (a purchase under way keeps the popup).
    bool OnBackKey() override;
    // The buy button.
    void OnPurchase();

protected:
    void Awake() override;
    void OnDestroy() override;
};

} // namespace hero

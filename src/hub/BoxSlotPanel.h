#pragma once
#include <cstdint>
#include <vector>

#include "hub/HubPanel.h"
#include "kit/ScreenRequest.h"
#include "platform/json/Json.h"

namespace hero {

class Image;
class Label;
class Node;

// Controller of the box slots (BoxArea), the bonus slots (BuffArea) and the box popup on the main
// panel. Its layout is built by Build (BoxSlotPanelLayout.cpp) under "BaseMain"; the box popup goes
// on the canvas above the frame so its dim covers the top and tab bars.
// Every countdown compares server-clock dates with NetworkManager::GetServerNow().
class BoxSlotPanel : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseMain";
    // The bonus page's slot number of the fire bonus.
    static constexpr int FIRE_SHOP_SLOT = 3;

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static BoxSlotPanel* Build(Node* root);

    Node* Root = nullptr;
    Node* BoxArea = nullptr;
    Node* BuffArea = nullptr;

    // Slot nodes under BoxArea sorted by UINode ID (= slot number); bonus nodes under BuffArea
    // sorted by ID: index 0 is the fire slot, index k >= 1 shows BuffList::Buffs[k - 1].
    std::vector<Node*> BoxNodes;
    std::vector<Node*> BuffNodes;

    Node* BoxPopupBase = nullptr;
    Label* BoxPopupName = nullptr;
    Image* BoxPopupImg = nullptr;
    Node* BoxPopupBaseReady = nullptr;
    Node* BoxPopupBaseOpen = nullptr;
    Node* BoxPopupBaseAD = nullptr;
    int BoxPopupCurrentSlot = -1;

    void OnHubCreate() override;
    void OnTabShown(TabEntry entry) override;
    void OnHubFrame(float dt) override;
    bool OnBackKey() override;
    bool isOnPopup() const override { return isOnBoxPopup(); }

    void SetBoxList();
    void SetBoxListUpdate();
    void SetBoxPopup(int _slot);
    void SetBoxPopupUpdate();
    void SetBuffList();
    void SetBuffListUpdate();
    bool isOnBoxPopup() const;
    // A box request is outstanding.
    bool isRequestBusy() const { return request_.busy(); }
    void SetOffBoxPopup();

    // The layout control between the two areas (no rule switches them).
    void ShowBoxArea();
    void ShowBuffArea();

    // Button handlers, public for the layout's bindings.
    void OnBoxPopupStart();
    void OnBoxPopupOpenCash();
    void OnBoxPopupAD();
    void OnSlotComplete(int _slot);
    void OnBuffEmpty(int _index);
    void OnBuffImg(int _index);
    void OnBuffLock(int _index);

private:
    void CollectNodes();
    // Remaining seconds of a slot's opening timer on the server clock.
    static double SlotSecondsLeft(int _slot);
    int64_t SlotOpenPrice(int _slot) const;
    void OpenShopAtBuffSlot(int _slot);
    void RefreshGuide();
    // Success of the three requests that open a box: redraw and present the reward.
    void OnBoxOpened(const JsonValue& answer, bool closePopups);
    ScreenRequest request_{this};
};

} // namespace hero

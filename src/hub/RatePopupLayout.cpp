// The rating popup: five stars, a confirm button that shows once a star is chosen, and a close button.
// 720x1280 portrait units, positions relative to the parent's centre.
#include "hub/RatePopup.h"

#include "kit/LayoutBuilder.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Resources.h"

namespace hero {

namespace {
const Color kInk = Color::FromBytes(60, 45, 35);
} // namespace

RatePopup* RatePopup::Build(Node* root) {
    auto* panel = root->AddComponent<RatePopup>();
    panel->Root = root;
    root->localScale = {1.f, 1.f};
    // The root is the popup: shown and hidden as a whole.
    LayoutBuilder base(root);
    base.Dim(0.6f);
    panel->PopupBase = root;
    LayoutBuilder w = base.Window("RatePanel", "UI/Common/popup_bg", {0.f, 0.f}, {620.f, 520.f}).Panel();
    w.Text("RateTitle", "게임이 재미있으신가요?", {0.f, 190.f}, {560.f, 60.f}, 36, kInk)->fontStyle = FontStyle::Bold;
    w.Text("RateDesc", "별점을 남겨주시면 큰 힘이 됩니다!", {0.f, 120.f}, {560.f, 50.f}, 26, Color::FromBytes(120, 90, 60));
    panel->SpriteRateActive = Resources::LoadSprite("UI/Rate/star_on");
    panel->SpriteRateInactive = Resources::LoadSprite("UI/Rate/star_off");
    for (int i = 0; i < STAR_COUNT; ++i) {
        Image* star = w.Picture("BtnRate" + std::to_string(i + 1), "UI/Rate/star_off",
                                {-220.f + 110.f * static_cast<float>(i), 10.f}, {96.f, 96.f}).image;
        star->raycastTarget = true;
        star->node->AddComponent<Button>()->onClick = [panel, i] { panel->SetRate(i + 1); };
        panel->ImgRateBtns.push_back(star);
    }
    panel->BtnRateConfirm = w.TextButton("BtnRateConfirm", "UI/Common/button_yellow", "평가하기", {0.f, -170.f},
                                         {260.f, 90.f}, 34, [panel] { panel->SetRateConfirm(); });
    panel->BtnRateConfirm->node->SetActive(false);
    w.TextButton("BtnRateClose", "UI/Common/button_gray", "X", {270.f, 220.f}, {64.f, 64.f}, 30,
                 [panel] { panel->SetOffPopup(); });
    panel->PopupBase->SetActive(false);
    return panel;
}

} // namespace hero

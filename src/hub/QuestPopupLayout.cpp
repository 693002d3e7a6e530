// The quest popup: the client, the quest's texts, its progress gauge, the rewards and two buttons.
// 720x1280 portrait units, positions relative to the parent's centre.
#include "hub/QuestPopup.h"

#include "kit/LayoutBuilder.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/UINode.h"
#include "presentation/ObjectCharacter.h"

namespace hero {

namespace {
const Color kInk = Color::FromBytes(60, 45, 35);
// Build makes this many reward nodes up front, so no node has to be created when a quest is shown.
// Five nodes of 78 units take 390 of the 500 wide reward area, which leaves 110 for gaps.
constexpr int REWARD_NODE_COUNT = 5;
} // namespace

// The controller is attached to the root before any widget exists, because the widgets are stored
// in its fields as they are made and the close button's handler captures it.
QuestPopup* QuestPopup::Build(Node* root) {
    auto* panel = root->AddComponent<QuestPopup>();
    panel->Root = root;
    LayoutBuilder ui(root);
    ui.Dim(0.6f);
    LayoutBuilder bg = ui.Window("PopupBG", "UI/Common/popup_bg", {0.f, 20.f}, {640.f, 900.f}).Panel();
    panel->QuestLabelTitle = bg.UserText("LabelTitle", {0.f, 390.f}, {580.f, 60.f}, 38, kInk);
    panel->QuestLabelTitle->fontStyle = FontStyle::Bold;

    LayoutBuilder area = bg.Picture("CharacterArea", "", {0.f, 210.f}, {240.f, 240.f}, Color::FromBytes(235, 220, 190)).Panel();
    panel->QuestImgCharacter = area.Picture("CharacterImg", "", {0.f, 0.f}, {220.f, 220.f}).image;
    panel->QuestObjCharacter = ObjectCharacter::CreateFigure(area.node(), "CharacterObj", {0.f, -90.f}, 0.8f);

    panel->QuestLabelMessage = bg.UserText("LabelMessage", {0.f, 30.f}, {560.f, 110.f}, 26, kInk);
    panel->QuestLabelDesc = bg.UserText("LabelDesc", {0.f, -60.f}, {560.f, 50.f}, 24, Color::FromBytes(120, 90, 60));

    bg.Picture("ProgressGaugeBG", "", {0.f, -120.f}, {480.f, 36.f}, Color::FromBytes(80, 60, 50));
    // The bar is 4 units smaller than its background both ways, so a border of 2 units shows on
    // each side.
    Image* gauge = bg.Picture("ProgressGauge", "", {0.f, -120.f}, {476.f, 32.f}, Color::FromBytes(255, 190, 40)).image;
    // A filled image is cut by its fill amount instead of being resized, so the label placed under
    // it keeps its size and centre at any progress.
    gauge->type = Image::Type::Filled;
    gauge->fillMethod = Image::FillMethod::Horizontal;
    panel->QuestImgProgressGauge = gauge;
    panel->QuestLabelProgress =
        LayoutBuilder(gauge->node).Text("LabelProgress", "0/0", {0.f, 0.f}, {476.f, 32.f}, 22, Color::White());

    bg.Text("RewardTitle", "보상", {0.f, -180.f}, {300.f, 40.f}, 26, kInk);
    Node* rewards = bg.Panel("RewardArea", {0.f, -245.f}, {500.f, 90.f}).node();
    // All the nodes are made at the same spot and hidden; they overlap until they are given
    // positions of their own.
    for (int i = 0; i < REWARD_NODE_COUNT; ++i) {
        Node* n = LayoutBuilder(rewards).Panel("Reward" + std::to_string(i), {0.f, 0.f}, {78.f, 90.f}).node();
        // The ID equals the node's index in QuestRewardNodes, so a node can be traced back to its
        // reward.
        n->AddComponent<UINode>()->ID = i;
        LayoutBuilder r(n);
        r.Picture("BG", "", {0.f, 0.f}, {78.f, 90.f}, Color::FromBytes(235, 220, 190));
        r.Picture("IconProduct", "", {0.f, 12.f}, {52.f, 52.f}, Color::Clear());
        r.Text("RewardLabel", "", {0.f, -30.f}, {78.f, 26.f}, 18, kInk);
        r.Picture("IconItem", "", {0.f, 0.f}, {70.f, 70.f}, Color::Clear());
        n->SetActive(false);
        panel->QuestRewardNodes.push_back(n);
    }
    // Both buttons take the same place and size, and neither is hidden here.
    panel->QuestBtnConfirm = bg.TextButton("BtnOK", "UI/Common/button_yellow", "확인", {0.f, -370.f}, {260.f, 90.f}, 34);
    panel->QuestBtnMove = bg.TextButton("BtnMove", "UI/Common/button_blue", "이동하기", {0.f, -370.f}, {260.f, 90.f}, 34);
    // Outside the window: closes it as the back key does.
    bg.TextButton("BtnClose", "UI/Common/button_gray", "X", {280.f, 410.f}, {64.f, 64.f}, 30,
                  [panel] { panel->SetOffQuestUI(); });
    return panel;
}

} // namespace hero

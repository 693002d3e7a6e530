// The boss list: the ladder of bosses as recycled rows in a scrolled list, newest at the bottom.
// 720x1280 portrait units, positions relative to the parent's centre.
#include "hub/BossListPopup.h"

#include "kit/LayoutBuilder.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/UINode.h"

namespace hero {

namespace {
const Color kInk = Color::FromBytes(60, 45, 35);
const Color kRow = Color::FromBytes(255, 248, 232);
} // namespace

BossListPopup* BossListPopup::Build(Node* root) {
    auto* panel = root->AddComponent<BossListPopup>();
    panel->Root = root;
    LayoutBuilder ui(root);
    ui.Dim(0.6f);
    LayoutBuilder bg = ui.Window("BossPanel", "UI/Common/popup_bg", {0.f, 0.f}, {680.f, 680.f}).Panel();
    bg.Text("BossTitle", "보스 도전", {0.f, 290.f}, {560.f, 60.f}, 40, kInk)->fontStyle = FontStyle::Bold;
    bg.TextButton("BtnClose", "UI/Common/button_gray", "X", {300.f, 300.f}, {64.f, 64.f}, 30,
                  [panel] { panel->SetOffBossUI(); });
    panel->BossList = HubListView::Create(bg.node(), "BossListView", "BossListRoot", {0.f, -40.f},
                                          {640.f, VIEW_HEIGHT});
    panel->BossListRoot = panel->BossList.content;

    for (int i = 0; i < ROW_COUNT; ++i) {
        Node* row = LayoutBuilder(panel->BossListRoot).Panel("BossNode" + std::to_string(i), {0.f, 0.f}, {620.f, 231.f}).node();
        row->anchorMin = row->anchorMax = {0.5f, 1.f};
        row->pivot = {0.5f, 1.f};
        row->AddComponent<UINode>()->ID = i;
        LayoutBuilder r(row);
        // A row's parts keep to its upper 150 units: the list opens on its bottom, which leaves the
        // lower 80 units of the row above the newest in view, and that part holds nothing to cut.
        r.Picture("BG", "", {0.f, 35.f}, {620.f, 160.f}, kRow);
        r.Picture("Img", "", {-180.f, 38.f}, {170.f, 150.f});
        r.Text("Level", "", {120.f, 94.f}, {340.f, 40.f}, 30, kInk)->fontStyle = FontStyle::Bold;
        r.UserText("Label", {120.f, 61.f}, {340.f, 30.f}, 20, Color::FromBytes(120, 90, 60))->shrinkToFit = true;
        LayoutBuilder reward = r.Panel("RewardArea", {120.f, 28.f}, {340.f, 36.f});
        reward.Picture("IconGold", "UI/Common/icon_gold", {-150.f, 0.f}, {32.f, 32.f});
        reward.Text("RewardGold", "", {-70.f, 0.f}, {120.f, 36.f}, 22, kInk, TextAnchor::MiddleLeft);
        reward.Picture("IconGem", "UI/Common/icon_cash", {30.f, 0.f}, {32.f, 32.f});
        reward.Text("RewardGem", "", {110.f, 0.f}, {120.f, 36.f}, 22, kInk, TextAnchor::MiddleLeft);
        r.TextButton("BtnStart", "UI/Common/button_yellow", "도전", {120.f, -12.f}, {220.f, 50.f}, 28,
                     [panel] { panel->OnBossStart(); });
        r.Text("ClearLabel", "완료", {120.f, -12.f}, {220.f, 50.f}, 32, Color::FromBytes(60, 160, 80))->fontStyle =
            FontStyle::Bold;
        row->SetActive(false);
        panel->BossNodes.push_back(row);
    }
    Node* end = LayoutBuilder(panel->BossListRoot).Panel("EndNode", {0.f, 0.f}, {620.f, 160.f}).node();
    end->anchorMin = end->anchorMax = {0.5f, 1.f};
    end->pivot = {0.5f, 1.f};
    LayoutBuilder(end).Text("Label", "더 강한 보스가 기다립니다", {0.f, -60.f}, {600.f, 50.f}, 26, kInk);
    panel->BossEndNode = end;
    return panel;
}

} // namespace hero

// The mailbox tab: a title, the recycled rows of the mails in a scrolled list.
// 720x1280 portrait units, positions relative to the parent's centre.
#include "hub/GiftPanel.h"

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

// Only creates the widgets and fills the panel's fields. The rows stay blank and hidden until
// OnHubCreate connects them to the recycled list and SetGiftUIInfo fills them.
GiftPanel* GiftPanel::Build(Node* root) {
    auto* panel = root->AddComponent<GiftPanel>();
    panel->Root = root;
    LayoutBuilder ui(root);
    LayoutBuilder board = ui.Picture("GiftBoard", "UI/Common/popup_bg", {0.f, -30.f}, {680.f, 1000.f}).Panel();
    board.Text("GiftTitle", "우편함", {0.f, 415.f}, {600.f, 60.f}, 40, kInk)->fontStyle = FontStyle::Bold;
    panel->GiftList = HubListView::Create(board.node(), "GiftList", "GiftListRoot", {0.f, -60.f}, {640.f, 820.f});
    panel->GiftListRoot = panel->GiftList.content;
    // Placed on the board and not in the scrolled content, so it stays centred and can be shown
    // when there are no rows.
    panel->GiftLabelEmpty = board.Text("GiftLabelEmpty", TEXT_EMPTY, {0.f, 0.f}, {600.f, 60.f}, 30, kInk);
    panel->GiftLabelEmpty->node->SetActive(false);

    // The view is 820 high and a row takes 120, so at most 8 rows are partly visible at once. Nine
    // therefore always cover it; a taller view or lower rows would need more.
    for (int i = 0; i < ROW_COUNT; ++i) {
        Node* row = LayoutBuilder(panel->GiftListRoot).Panel("GiftNode" + std::to_string(i), {0.f, 0.f}, {620.f, 112.f}).node();
        // Anchored and pivoted at the top, so a row's position is measured down from the top of
        // the content. At 112 high in a 120 step, rows keep a gap of 8.
        row->anchorMin = row->anchorMax = {0.5f, 1.f};
        row->pivot = {0.5f, 1.f};
        // Holds the index of the mail on show; without it the row's buttons would do nothing.
        row->AddComponent<UINode>();
        LayoutBuilder r(row);
        r.Picture("BG", "", {0.f, 0.f}, {620.f, 112.f}, kRow);
        // SetGiftNodeInfo looks the picture up as "IconArea/Icon" and the other children by name,
        // so the names here must match the ones there.
        LayoutBuilder iconArea = r.Picture("IconArea", "", {-250.f, 0.f}, {96.f, 96.f}, Color::FromBytes(235, 220, 190)).Panel();
        iconArea.Picture("Icon", "", {0.f, 0.f}, {80.f, 80.f}, Color::Clear());
        r.UserText("LabelTitle", {-40.f, 22.f}, {320.f, 40.f}, 28, kInk, TextAnchor::MiddleLeft);
        r.UserText("LabelMessage", {-40.f, -22.f}, {320.f, 36.f}, 22, Color::FromBytes(110, 90, 70), TextAnchor::MiddleLeft)
            ->shrinkToFit = true;
        r.Text("LabelDate", "", {200.f, 40.f}, {160.f, 26.f}, 18, Color::FromBytes(140, 120, 100));
        // Captures the row and not a mail index, because the same row shows different mails as the
        // list scrolls.
        r.TextButton("BtnReceive", "UI/Common/button_yellow", "받기", {225.f, -8.f}, {140.f, 72.f}, 28,
                     [panel, row] { panel->OnRowReceive(row); });
        r.TextButton("BtnAD", "UI/Common/button_blue", "광고 보고 받기", {225.f, -8.f}, {140.f, 72.f}, 20,
                     [panel, row] { panel->OnRowAD(row); });
        row->SetActive(false);
        panel->GiftNodes.push_back(row);
    }
    return panel;
}

} // namespace hero

// The upgrade popup's layout: the preview (pictures, level and three statistics before and
// after), the amount slider, the two tabs with their grids, the buttons; and the result panel.
#include "hub/UIUpgradePopup.h"

#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/RectMask.h"
#include "platform/engine/ScrollView.h"
#include "platform/engine/Slider.h"
#include "kit/LayoutBuilder.h"

namespace hero {

namespace {

const Color kInk = Color::FromBytes(60, 45, 35);
const Color kSoft = Color::FromBytes(120, 100, 80);

// A popup layer over the whole screen that takes every tap while it shows.
Node* Modal(Node* parent, const std::string& name) {
    // The dim is laid on the same node that is returned, so hiding that node hides the shade and
    // everything built on it in one step.
    LayoutBuilder layer = LayoutBuilder(parent).Fill(name);
    layer.Dim(0.6f);
    return layer.node();
}

// A scroll view of `rows` visible cell rows and five columns, shown at `scale`.
Node* Grid(Node* parent, const std::string& name, Vector2 pos, int rows, float scale, Node** content) {
    // The literal 5 has to stay equal to COLUMNS. With CELL at 73, the view is 5 * 73 + 10 = 375
    // wide, and three rows give 3 * 73 + 10 = 229 high.
    const Vector2 view{5 * UIUpgradePopup::CELL + 10.f, rows * UIUpgradePopup::CELL + 10.f};
    Image* frame = LayoutBuilder(parent).Picture(name, "", pos, view, Color::FromBytes(220, 210, 190)).image;
    // Only the frame is scaled, so cells, content height and markers inside keep working in
    // unscaled CELL units. At 1.35 the 375 wide view covers about 506 of the window's 680.
    frame->node->localScale = {scale, scale};
    Image* viewport = LayoutBuilder(frame->node).Picture("Viewport", "", {}, view, Color::FromBytes(220, 210, 190)).image;
    viewport->raycastTarget = true;
    viewport->node->AddComponent<RectMask>();
    Node* c = Node::Create("Content", viewport->node);
    // Anchors and pivot at the top left keep the first row in place when the content is made
    // taller, so extra rows extend downward.
    c->anchorMin = c->anchorMax = {0.f, 1.f};
    c->pivot = {0.f, 1.f};
    c->sizeDelta = view;
    auto* scroll = viewport->node->AddComponent<ScrollView>();
    scroll->content = c;
    // The columns already fit the width of the view, so the grid moves only vertically.
    scroll->horizontal = false;
    *content = c;
    // The frame is what a tab shows or hides, while cells go under the content node handed back
    // through `content`.
    return frame->node;
}

// The selection marker sits in the scrolled content and shares the cells' anchor, pivot and 68 by
// 68 size, so giving it a cell's position covers that cell exactly and it scrolls along. It starts
// hidden because nothing is selected yet.
Node* Marker(Node* root, const std::string& name) {
    Image* m = LayoutBuilder(root).Picture(name, "UI/Character/select_frame", {}, {68.f, 68.f}).image;
    m->node->anchorMin = m->node->anchorMax = {0.f, 1.f};
    m->node->pivot = {0.f, 1.f};
    m->node->SetActive(false);
    return m->node;
}

// Builds one line of the before and after table. The labels are not returned, so their names are
// the only way to reach them: prefix "Stat1" gives "Stat1Title", "Stat1Before" and "Stat1After".
// Level rows pass `title` as false because their caller adds a "LevelTitle" without a statistic
// icon.
void Row(Node* parent, const std::string& prefix, float y, int size, bool title) {
    if (title) {
        Label* t = LayoutBuilder(parent).Text(prefix + "Title", "", {-140.f, y}, {150.f, 40.f}, size, kInk,
                                   TextAnchor::MiddleLeft);
        // As a child of the title, the icon moves and hides together with it.
        LayoutBuilder(t->node).Picture("StatIcon", "", {-92.f, 0.f}, {30.f, 30.f});
    }
    LayoutBuilder(parent).Text(prefix + "Before", "", {20.f, y}, {110.f, 40.f}, size, kInk);
    Label* after = LayoutBuilder(parent).Text(prefix + "After", "", {160.f, y}, {110.f, 40.f}, size,
                                   Color::FromBytes(30, 150, 60));
    after->fontStyle = FontStyle::Bold;
}

} // namespace

// `index` only goes into the node's name. Every cell is created at the same origin, so whoever
// makes it must place it; at a CELL pitch of 73, the 68 wide slot leaves a gap of 5.
Node* UIUpgradePopup::BuildCell(Node* root, const std::string& prefix, int index) {
    Image* slot = LayoutBuilder(root).Picture(prefix + std::to_string(index), "UI/Character/slot_bg", {}, {68.f, 68.f}).image;
    Node* cell = slot->node;
    cell->anchorMin = cell->anchorMax = {0.f, 1.f};
    cell->pivot = {0.f, 1.f};
    Image* bg = LayoutBuilder(cell).Picture("ActiveBG", "UI/Character/slot_active", {}, {68.f, 68.f}).image;
    bg->raycastTarget = true;
    // The button is on "ActiveBG" and not on the slot, so switching that node off removes the
    // icon, the marks and the tap area together and leaves an empty frame.
    bg->node->AddComponent<Button>();
    Image* icon = LayoutBuilder(bg->node).Picture("Icon", "", {}, {56.f, 56.f}).image;
    Label* badge = LayoutBuilder(icon->node).Text("Badge", "", {-2.f, -20.f}, {56.f, 24.f}, 17, kInk,
                                   TextAnchor::MiddleRight);
    badge->fontStyle = FontStyle::Bold;
    Image* worn = LayoutBuilder(bg->node).Picture("Equip", "UI/Character/equip_badge", {-22.f, 22.f}, {22.f, 22.f}).image;
    worn->node->SetActive(false);
    // Like the worn mark, the value text starts hidden, so a cell shows it only after its user
    // turns it on.
    LayoutBuilder(bg->node).Text("Value", "", {0.f, -24.f}, {64.f, 20.f}, 16, kInk)->node->SetActive(false);
    return cell;
}

UIUpgradePopup* UIUpgradePopup::Build(Node* parent) {
    Node* root = Modal(parent, "UpgradePopup");
    auto* popup = root->AddComponent<UIUpgradePopup>();
    Image* window = LayoutBuilder(root).Window("PopupBG", "UI/Character/popup_large", {0.f, -20.f}, {680.f, 980.f}).image;
    Node* w = window->node;
    LayoutBuilder(w).Text("Title", "장비 강화", {0.f, 440.f}, {600.f, 56.f}, 34, kInk)->fontStyle = FontStyle::Bold;
    popup->TxtExplain = LayoutBuilder(w).Text("TxtExplain", "", {0.f, 395.f}, {600.f, 40.f}, 24, kSoft);

    // Preview: the piece and the means on the left, levels and statistics on the right.
    Image* pieceFrame = LayoutBuilder(w).Picture("EquipFrame", "UI/Character/slot_bg", {-240.f, 270.f}, {130.f, 130.f}).image;
    popup->EquipCurrentImg = LayoutBuilder(pieceFrame->node).Picture("EquipCurrentImg", "", {}, {112.f, 112.f}).image;
    Image* meansFrame = LayoutBuilder(w).Picture("ItemFrame", "UI/Character/slot_bg", {-240.f, 130.f}, {96.f, 96.f}).image;
    popup->ItemCurrentImg = LayoutBuilder(meansFrame->node).Picture("ItemCurrentImg", "", {}, {80.f, 80.f}).image;
    // The badge hangs under the picture just as it does under a grid cell's "Icon", so both can be
    // filled the same way.
    Label* meansBadge = LayoutBuilder(popup->ItemCurrentImg->node).Text("Badge", "", {6.f, -28.f}, {70.f, 26.f}, 18,
                                        Color::White(), TextAnchor::MiddleRight);
    meansBadge->fontStyle = FontStyle::Bold;

    Node* info = LayoutBuilder(w).Panel("BaseInfo", {100.f, 215.f}, {420.f, 260.f}).node();
    popup->BaseInfo = info;
    LayoutBuilder(info).Text("LevelTitle", "레벨", {-140.f, 90.f}, {150.f, 40.f}, 26, kInk, TextAnchor::MiddleLeft);
    Row(info, "Level", 90.f, 26, false);
    // The rows land at y 40, -10 and -60, continuing the 50 step down from the level row at 90.
    // The names run from Stat1 to Stat3, one for each slot of the three-element label arrays.
    for (int i = 0; i < 3; ++i)
        Row(info, "Stat" + std::to_string(i + 1), 40.f - 50.f * i, 24, true);
    // The "before" text ends at 20 + 55 = 75 and the "after" text begins at 160 - 55 = 105, so the
    // 30 wide arrow at 90 exactly fills the gap.
    LayoutBuilder(info).Picture("Icon", "UI/Common/arrow", {90.f, 90.f}, {30.f, 30.f});

    // Amount: the slider and what it costs or spends.
    Image* track = LayoutBuilder(w).Picture("ItemAmountSlider", "", {-50.f, 35.f}, {440.f, 34.f},
                                      Color::FromBytes(200, 190, 170)).image;
    track->raycastTarget = true;
    // The fill spans the full height of the track but starts with no width, held to the left edge;
    // the slider gets it through `fillRect`.
    Node* fill = Node::Create("Fill", track->node);
    fill->anchorMin = {0.f, 0.f};
    fill->anchorMax = {0.f, 1.f};
    fill->sizeDelta = {0.f, 0.f};
    fill->AddComponent<Image>()->color = Color::FromBytes(255, 190, 40);
    popup->ItemAmountSlider = track->node->AddComponent<Slider>();
    popup->ItemAmountSlider->fillRect = fill;
    popup->ItemAmountLabel = LayoutBuilder(w).Text("ItemAmountLabel", "0", {250.f, 35.f}, {140.f, 44.f}, 28, kInk,
                                             TextAnchor::MiddleLeft);
    popup->ItemAmountLabel->fontStyle = FontStyle::Bold;

    // Tabs, with the marker behind the active one.
    Image* marker = LayoutBuilder(w).Picture("BaseSelectEffect", "", {}, {292.f, 74.f}, Color::FromBytes(255, 200, 40)).image;
    // The marker is created before the tab buttons so that it is drawn behind them. At 292 by 74
    // against 280 by 64, it shows as a rim of 6 at the sides and 5 above and below.
    popup->BaseSelectEffect = marker->node;
    popup->BaseEquipBtn = LayoutBuilder(w).TextButton("BaseEquipBtn", "UI/Common/button_blue", "장비", {-160.f, -45.f},
                                                {280.f, 64.f}, 28, nullptr);
    popup->BaseItemBtn = LayoutBuilder(w).TextButton("BaseItemBtn", "UI/Common/button_blue", "강화 재료", {160.f, -45.f},
                                               {280.f, 64.f}, 28, nullptr);
    // The position can be copied directly because the marker and the tabs share one parent. It
    // starts at the materials tab.
    marker->node->anchoredPosition = popup->BaseItemBtn->node->anchoredPosition;

    // Grids: both tabs share the area; five columns scaled up for touch.
    popup->BaseEquip = Grid(w, "BaseEquip", {0.f, -240.f}, 3, 1.35f, &popup->EquipListRoot);
    // This grid lies exactly over the equipment grid and neither is hidden here, so the tab switch
    // must keep just one of them active.
    popup->BaseItem = Grid(w, "BaseItem", {0.f, -240.f}, 3, 1.35f, &popup->ItemListRoot);
    popup->EquipSelectEffect = Marker(popup->EquipListRoot, "EquipSelectEffect");
    popup->ItemSelectEffect = Marker(popup->ItemListRoot, "ItemSelectEffect");
    // The factories capture nothing, so they stay valid after Build returns and can make more
    // cells whenever a list outgrows its grid.
    popup->EquipNode = [](Node* r, int i) { return BuildCell(r, "EquipCell", i); };
    popup->ItemNode = [](Node* r, int i) { return BuildCell(r, "ItemCell", i); };

    // No handler is passed here, nor for the tabs and the upgrade button; they do nothing until
    // one is attached.
    popup->BtnClose = LayoutBuilder(w).TextButton("BtnUpgradeClose", "UI/Common/button_gray", "닫기", {-150.f, -435.f},
                                            {240.f, 70.f}, 30, nullptr);
    popup->BtnUpgrade = LayoutBuilder(w).TextButton("BtnUpgradeEquip", "UI/Common/button_yellow", "강화", {150.f, -435.f},
                                              {240.f, 70.f}, 30, nullptr);

    // The result panel: a window of its own, shown after the popup closes.
    Node* result = Modal(parent, "BaseResult");
    // The result layer is a sibling of the popup's root, not a child, so it can stay visible once
    // the popup is hidden.
    popup->BaseResult = result;
    Image* rw = LayoutBuilder(result).Window("PopupBG", "UI/Character/popup_large", {0.f, 0.f}, {600.f, 640.f}).image;
    LayoutBuilder(rw->node).Text("Title", "강화 성공!", {0.f, 260.f}, {520.f, 56.f}, 36, kInk)->fontStyle = FontStyle::Bold;
    Image* area = LayoutBuilder(rw->node).Picture("IconArea", "UI/Character/slot_bg", {0.f, 140.f}, {140.f, 140.f}).image;
    LayoutBuilder(area->node).Picture("Icon", "", {}, {120.f, 120.f});
    // This panel repeats the preview's name and its row names, so a lookup must start from the
    // result layer to avoid finding the wrong set.
    Node* rinfo = LayoutBuilder(rw->node).Panel("BaseInfo", {0.f, -60.f}, {520.f, 220.f}).node();
    LayoutBuilder(rinfo).Text("LevelTitle", "레벨", {-140.f, 80.f}, {150.f, 40.f}, 26, kInk, TextAnchor::MiddleLeft);
    Row(rinfo, "Level", 80.f, 26, false);
    for (int i = 0; i < 3; ++i)
        Row(rinfo, "Stat" + std::to_string(i + 1), 30.f - 50.f * i, 24, true);
    LayoutBuilder(rinfo).Picture("Arrow", "UI/Common/arrow", {90.f, 80.f}, {30.f, 30.f});
    Button* ok = LayoutBuilder(rw->node).TextButton("BtnResultClose", "UI/Common/button_yellow", "확인", {0.f, -250.f},
                                       {240.f, 76.f}, 30, nullptr);
    // The handler outlives this function, so it keeps its own copy of a node reference and checks
    // it on each tap; if the panel is gone, the tap does nothing.
    NodeRef resultRef(result);
    ok->onClick = [resultRef] {
        if (Node* r = resultRef.Get())
            r->SetActive(false);
    };
    return popup;
}

} // namespace hero

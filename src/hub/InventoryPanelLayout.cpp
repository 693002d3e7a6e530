// The inventory tab's layout, between the hub's top bar and tab bar: the preview hero with the
// worn pieces (top left), the item card with its buttons (top right), the page tabs, the grid
// (bottom left), the statistic totals (bottom right); the dismantling popups and the upgrade popup
// over everything.
#include "hub/InventoryPanel.h"

#include "hub/GuideManager.h"
#include "hub/UIItemInfo.h"
#include "hub/UIStateInfo.h"
#include "hub/UIUpgradePopup.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/RectMask.h"
#include "platform/engine/ScrollView.h"
#include "platform/engine/UINode.h"
#include "presentation/ObjectCharacter.h"
#include "kit/LayoutBuilder.h"
#include "tables/EquipDB.h"

namespace hero {

namespace {

const Color kInk = Color::FromBytes(60, 45, 35);
// Cells are laid out in unscaled units of 73 and enlarged by the viewport's localScale, so
// anything placed inside the grid keeps the plain numbers. The frame outside it has to multiply by
// this factor itself. A cell of 73 covers about 95 units of the tab.
constexpr float kGridScale = 1.3f;

// Page tabs, left to right: the three colour pages, the four kinds, the items.
const struct {
    // Serves as the tab's UINode ID and as the suffix of its node name, so the item page's tab is
    // called "InventoryTab-2". The values have to agree with the INVENTORY_TYPE constants of the
    // panel: -2 is the item page and 7 the page it starts with.
    int type;
    const char* label;
} kTabs[] = {{1, "피부"}, {2, "상의"}, {3, "하의"}, {4, "헤어"}, {5, "얼굴"}, {6, "모자"}, {7, "장식"}, {-2, "아이템"}};

// A popup layer over the whole screen that takes every tap while it shows.
Node* Modal(Node* parent, const std::string& name) {
    // The layer is returned active. The caller fills it and then switches it off, so that it does
    // not cover the tab before it is wanted.
    LayoutBuilder layer = LayoutBuilder(parent).Fill(name);
    layer.Dim(0.6f);
    return layer.node();
}

// Makes a button that hides `popup` and does not destroy it, so the panel's pointers into the
// popup stay usable for the next opening. `window` is only the parent the button is placed on;
// `popup` is the whole layer, so the dimming goes away with the window.
Button* CloseButton(Node* window, const std::string& name, Node* popup, Vector2 pos, const std::string& text) {
    Button* b = LayoutBuilder(window).TextButton(name, "UI/Common/button_gray", text, pos, {200.f, 76.f}, 30, nullptr);
    // The handler holds a NodeRef and not the raw pointer, and a tap does nothing when the
    // reference no longer yields a node.
    NodeRef ref(popup);
    b->onClick = [ref] {
        if (Node* p = ref.Get())
            p->SetActive(false);
    };
    return b;
}

} // namespace

// Creates the controller first and then builds the widgets from back to front, storing in the
// panel each one it has to reach later. The action buttons get a null handler here; only the two
// close buttons are given their behaviour. Text, icons and prices that depend on the selection
// start out empty.
InventoryPanel* InventoryPanel::Build(Node* root) {
    auto* panel = root->AddComponent<InventoryPanel>();
    panel->Root = root;

    // ---- preview hero and the worn pieces ----
    Image* stage = LayoutBuilder(root).Picture("InventoryCharacterArea", "UI/Character/panel_dark", {-180.f, 290.f},
                                      {340.f, 380.f}).image;
    LayoutBuilder(stage->node).Picture("Shadow", "UI/Title/shadow", {30.f, -155.f}, {200.f, 40.f});
    panel->InventoryCharacter = ObjectCharacter::CreateFigure(stage->node, "InventoryCharacter", {30.f, -160.f}, 1.35f);
    Node* strip = LayoutBuilder(stage->node).Panel("InventoryCharacterBase", {-134.f, 0.f}, {56.f, 360.f}).node();
    panel->InventoryCharacterBase = strip;
    // The slots go in by ascending kind, so kind `type` sits at index type - 1 of
    // InventoryCharacterCurrentEquips. Their heights run from 150 for kind 1 down to -150 for kind
    // 7, in steps of 50, which leaves 4 units between slots of 46.
    for (int type = 1; type <= 7; ++type) {
        Image* slot = LayoutBuilder(strip).Picture("Slot" + std::to_string(type), "UI/Character/slot_bg",
                                         {0.f, 150.f - 50.f * static_cast<float>(type - 1)}, {46.f, 46.f}).image;
        slot->raycastTarget = true;
        // The ID carries the kind, so a tapped slot can be told apart without searching the list.
        slot->node->AddComponent<UINode>()->ID = type;
        // Two pictures share the slot: a faint icon of the kind for an empty slot, and "Img" for
        // the worn piece, which stays hidden until there is something to show.
        LayoutBuilder(slot->node).Picture("Empty", UIItemInfo::KindIconPath(type), {}, {30.f, 30.f},
                                          Color(1.f, 1.f, 1.f, 0.45f));
        LayoutBuilder(slot->node).Picture("Img", "", {}, {40.f, 40.f}).image->node->SetActive(false);
        panel->InventoryCharacterCurrentEquips.push_back(slot->node);
    }

    // ---- item card and its actions ----
    panel->InventoryItemInfoRoot = UIItemInfo::Build(root, "InventoryItemInfoRoot", {180.f, 290.f}, {340.f, 380.f});
    Node* card = panel->InventoryItemInfoRoot->node;
    // The three buttons for pieces stand in one row: at 110 units apart and 104 wide, they leave
    // gaps of 6.
    auto action = [card](const char* name, const char* sprite, const char* text, float x) {
        return LayoutBuilder(card).TextButton(name, sprite, text, {x, -160.f}, {104.f, 52.f}, 24, nullptr, "Label");
    };
    panel->InventoryItemBtnSell = action("BtnSell", "UI/Common/button_gray", "분해", -110.f);
    panel->InventoryItemBtnUpgrade = action("BtnUpgrade", "UI/Common/button_blue", "강화", 0.f);
    panel->InventoryItemBtnEquip = action("BtnEquip", "UI/Common/button_yellow", TEXT_EQUIP, 110.f);
    Image* glow = LayoutBuilder(panel->InventoryItemBtnEquip->node).Picture("EffectArea", "Effect/hit_spark",
                                     {40.f, 22.f}, {30.f, 30.f}).image;
    // The spark lies on the equip button, and without this it could catch taps meant for the
    // button below it.
    glow->raycastTarget = false;
    // This button and BtnUse take the same place, across the middle of the row of three above.
    // Only one of them, or the row, can be shown at a time without overlapping.
    panel->InventoryItemBtnEquipOne = LayoutBuilder(card).TextButton("BtnEquipOne", "UI/Common/button_yellow", "착용",
                                                            {0.f, -160.f}, {200.f, 52.f}, 26, nullptr, "Label");
    panel->InventoryItemBtnUse = LayoutBuilder(card).TextButton("BtnUse", "UI/Common/button_yellow", "사용", {0.f, -160.f},
                                                       {200.f, 52.f}, 26, nullptr, "Label");
    // The guide has to exist before the panel is built: the marker is made and handed over only
    // here, and without a guide the button simply has none. It starts hidden.
    if (GuideManager* guide = GuideManager::Instance) {
        Image* dot = LayoutBuilder(panel->InventoryItemBtnSell->node).Picture("GuideCharacterEquipSell", "", {44.f, 26.f},
                                        {24.f, 24.f}, Color::FromBytes(240, 60, 50)).image;
        LayoutBuilder(dot->node).Text("Label", "!", {}, {24.f, 24.f}, 18, Color::White())->fontStyle = FontStyle::Bold;
        dot->node->SetActive(false);
        guide->GuideCharacterEquipSell = dot->node;
    }

    // ---- page tabs ----
    Node* tabs = LayoutBuilder(root).Panel("InventoryTabRoot", {0.f, 62.f}, {704.f, 60.f}).node();
    panel->InventoryTabRoot = tabs;
    const int tabCount = static_cast<int>(std::size(kTabs));
    for (int i = 0; i < tabCount; ++i) {
        // Eight tabs of 88 fill the bar's 704 exactly. The first centre is -352 + 44 = -308 and
        // the last -308 + 7 * 88 = 308. A ninth tab would need a narrower step.
        const float x = -352.f + 44.f + 88.f * static_cast<float>(i);
        // The button picture starts fully transparent (UIColorClear), so at first only the tab's
        // text is visible.
        Image* tab = LayoutBuilder(tabs).Picture(std::string("InventoryTab") + std::to_string(kTabs[i].type),
                                        "UI/Common/button_blue", {x, 0.f}, {84.f, 56.f}, InventoryPanel::UIColorClear).image;
        tab->raycastTarget = true;
        tab->node->AddComponent<UINode>()->ID = kTabs[i].type;
        Label* text = LayoutBuilder(tab->node).Text("Text", kTabs[i].label, {}, {84.f, 56.f}, 22, Color::White());
        text->fontStyle = FontStyle::Bold;
        panel->InventoryTabNodes.push_back(tab->node);
    }

    // ---- grid: four columns of 73, five rows in view, scaled up for touch ----
    const Vector2 view{COLUMNS * CELL + 10.f, MIN_ROWS * CELL + 10.f};
    // The frame is the scaled view plus a border: 302 * 1.3 + 16 = 408.6 wide and 375 * 1.3 + 12 =
    // 499.5 high. Its y is 25 less half that height, -224.75, which keeps the top edge at 25, just
    // under the tabs, even if the scale or the row count changes.
    Image* frame = LayoutBuilder(root).Picture("InventoryScrollFrame", "UI/Character/panel_dark",
                                      {-155.f, 25.f - view.y * kGridScale / 2.f - 6.f},
                                      {view.x * kGridScale + 16.f, view.y * kGridScale + 12.f}).image;
    Image* viewport = LayoutBuilder(frame->node).Picture("InventoryScroll", "", {}, view, Color(0.f, 0.f, 0.f, 0.f)).image;
    viewport->node->localScale = {kGridScale, kGridScale};
    // The viewport is invisible but still takes touches, so a drag that begins between two cells
    // can scroll as well.
    viewport->raycastTarget = true;
    viewport->node->AddComponent<RectMask>();
    Node* content = Node::Create("InventoryScrollRoot", viewport->node);
    // Anchored and pivoted at the top left, the content keeps its first row in place and grows
    // downwards when its height is raised for a longer page.
    content->anchorMin = content->anchorMax = {0.f, 1.f};
    content->pivot = {0.f, 1.f};
    content->sizeDelta = view;
    panel->InventoryScrollRoot = content;
    panel->InventoryScroll = viewport->node->AddComponent<ScrollView>();
    panel->InventoryScroll->content = content;
    panel->InventoryScroll->horizontal = false;
    // Cells come from the upgrade popup's builder, so both grids share one cell structure; a
    // change to BuildCell shows in both.
    panel->InventoryNode = [](Node* r, int i) { return UIUpgradePopup::BuildCell(r, "InventoryCell", i); };
    // The selection frame is a child of the content, so it scrolls with the cells, and it uses the
    // same top left origin as the content.
    Image* select = LayoutBuilder(content).Picture("InventorySelectEffect", "UI/Character/select_frame", {}, {68.f, 68.f}).image;
    select->node->anchorMin = select->node->anchorMax = {0.f, 1.f};
    select->node->pivot = {0.f, 1.f};
    select->node->SetActive(false);
    panel->InventorySelectEffect = select->node;

    // ---- totals ----
    panel->InventoryInfoState = UIStateInfo::Build(root, "InventoryInfoState", {205.f, -225.f}, {290.f, 500.f});

    // ---- dismantling and its result ----
    Node* sell = Modal(root, "SellPopup");
    panel->SellPopup = sell;
    Image* sw = LayoutBuilder(sell).Window("PopupBG", "UI/Character/popup_large", {0.f, 0.f}, {560.f, 520.f}).image;
    LayoutBuilder(sw->node).Text("Title", "장비 분해", {0.f, 200.f}, {480.f, 56.f}, 36, kInk)->fontStyle = FontStyle::Bold;
    Image* iconFrame = LayoutBuilder(sw->node).Picture("IconFrame", "UI/Character/slot_bg", {0.f, 80.f}, {140.f, 140.f}).image;
    panel->SellEquipIcon = LayoutBuilder(iconFrame->node).Picture("BeforeIcon", "", {}, {120.f, 120.f}).image;
    LayoutBuilder(sw->node).Text("AmountTitle", "획득 강화석", {-70.f, -35.f}, {200.f, 44.f}, 26, kInk,
                    TextAnchor::MiddleRight);
    LayoutBuilder(sw->node).Picture("AmountIcon", "UI/Common/icon_pt", {55.f, -35.f}, {40.f, 40.f});
    panel->SellTxtAmount = LayoutBuilder(sw->node).Text("Amount", "", {130.f, -35.f}, {100.f, 44.f}, 30, kInk,
                                           TextAnchor::MiddleLeft);
    panel->SellTxtAmount->fontStyle = FontStyle::Bold;
    // The confirm button has no text of its own, because the gold icon and the price label are
    // laid over it.
    panel->SellBtnConfirm = LayoutBuilder(sw->node).TextButton("BtnOK", "UI/Common/button_yellow", "", {120.f, -170.f},
                                                  {220.f, 80.f}, 30, nullptr, "Label");
    LayoutBuilder(panel->SellBtnConfirm->node).Picture("GoldIcon", "UI/Common/icon_gold", {-70.f, 0.f}, {38.f, 38.f});
    panel->SellTxtPrice = LayoutBuilder(panel->SellBtnConfirm->node).Text("Price", "", {20.f, 0.f}, {140.f, 60.f}, 30, kInk);
    panel->SellTxtPrice->fontStyle = FontStyle::Bold;
    CloseButton(sw->node, "BtnSellClose", sell, {-120.f, -170.f}, "취소");
    // Switched off only after its children are in place; the result popup below is handled the
    // same way.
    sell->SetActive(false);

    Node* done = Modal(root, "SellResultPopup");
    panel->SellResultPopup = done;
    Image* dw = LayoutBuilder(done).Window("PopupBG", "UI/Character/popup_large", {0.f, 0.f}, {560.f, 480.f}).image;
    Image* area = LayoutBuilder(dw->node).Picture("EquipIconArea", "UI/Character/slot_bg", {0.f, 100.f}, {140.f, 140.f}).image;
    panel->SellResultEquipIcon = LayoutBuilder(area->node).Picture("Icon", "", {}, {120.f, 120.f}).image;
    panel->SellResultLabel = LayoutBuilder(dw->node).Text("ResultLabel", "", {0.f, -40.f}, {480.f, 100.f}, 26, kInk);
    CloseButton(dw->node, "BtnSellResultClose", done, {0.f, -160.f}, "확인");
    done->SetActive(false);

    // ---- upgrade popup (and its result) over the whole tab ----
    panel->UpgradePopup = UIUpgradePopup::Build(root);
    return panel;
}

} // namespace hero

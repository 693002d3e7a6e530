// The box slots, the bonus slots, the switch between their two areas and the box popup.
// 720x1280 portrait units, positions relative to the parent's centre.
#include "hub/BoxSlotPanel.h"

#include <string>

#include "hub/GuideManager.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/UINode.h"
#include "kit/LayoutBuilder.h"

namespace hero {

namespace {

// BuildBoxSlot centres the row with the integer half of this count, which is exact only for an odd
// number. With an even count the whole row would sit half a step off centre.
constexpr int BOX_SLOT_COUNT = 5;
constexpr int BUFF_NODE_COUNT = 4; // the fire slot, then bonus slots 1 to 3
// Slots are 128 wide, so a step of 136 leaves 8 between neighbours. Five of them span 4 * 136 +
// 128 = 672 of the 720 units across.
constexpr float BOX_SLOT_STEP = 136.f;
// Slots here are 150 wide, so the gap is 18 and the four span 3 * 168 + 150 = 654.
constexpr float BUFF_SLOT_STEP = 168.f;

const Color kInk = Color::FromBytes(60, 45, 35);
const Color kSlotColour = Color::FromBytes(20, 28, 52, 170);
const Color kPill = Color::FromBytes(0, 0, 0, 150);

// Builds a red "!" badge for the guide and hands back its node, hidden, so that the caller can
// register it. Callers add it as the last child of a slot so that it draws over the rest.
Node* Marker(Node* parent, const std::string& name, Vector2 pos) {
    Image* dot = LayoutBuilder(parent).Picture(name, "", pos, {26.f, 26.f}, Color::FromBytes(240, 60, 50)).image;
    LayoutBuilder(dot->node).Text("Label", "!", {0.f, 0.f}, {26.f, 26.f}, 20, Color::White())->fontStyle =
        FontStyle::Bold;
    dot->node->SetActive(false);
    return dot->node;
}

// An invisible button over a whole rect (the slot itself is the button).
Button* Cover(Node* parent, const std::string& name, Vector2 pos, Vector2 size, std::function<void()> onClick) {
    Image* hit = LayoutBuilder(parent).Picture(name, "", pos, size, Color::Clear()).image;
    // The picture is fully transparent, so this flag, not its colour, is what makes the area take
    // touches.
    hit->raycastTarget = true;
    auto* b = hit->node->AddComponent<Button>();
    b->onClick = std::move(onClick);
    return b;
}

// Builds a dark rounded-off time display as a "TimeBG" node with an empty "Label" child. The names
// are the same wherever it is used, so a pill is told apart only by the parent it hangs under.
Node* TimePill(Node* parent, Vector2 pos, Vector2 size, int fontSize) {
    Image* bg = LayoutBuilder(parent).Picture("TimeBG", "", pos, size, kPill).image;
    LayoutBuilder(bg->node).Text("Label", "", {0.f, 0.f}, size, fontSize, Color::White());
    return bg->node;
}

// The two-way switch at the top right of an area; `current` is the area it sits in.
void AreaSwitch(BoxSlotPanel* panel, Node* area, bool boxArea) {
    // Each area holds its own copy of the switch. The tab of the area it sits in is named
    // "Tab...", the one leading away "BtnShow...", so a lookup by name has to know which area it
    // is in.
    Node* sw =
        LayoutBuilder(area).Panel(boxArea ? "BoxAreaSwitch" : "BuffAreaSwitch", {240.f, 108.f}, {200.f, 44.f}).node();
    // The colours are set once here and need no update later: the copy in the box area keeps the
    // box tab lit, the copy in the bonus area the other one.
    const Color on = Color::FromBytes(255, 205, 40), off = Color::FromBytes(40, 55, 95, 230);
    Image* boxTab = LayoutBuilder(sw)
                        .Picture(boxArea ? "TabBox" : "BtnShowBox", "", {-50.f, 0.f}, {98.f, 44.f}, boxArea ? on : off)
                        .image;
    LayoutBuilder(boxTab->node)
        .Text("Label", "상자", {0.f, 0.f}, {98.f, 44.f}, 24, boxArea ? kInk : Color::White())
        ->fontStyle = FontStyle::Bold;
    Image* buffTab =
        LayoutBuilder(sw)
            .Picture(boxArea ? "BtnShowBuff" : "TabBuff", "", {50.f, 0.f}, {98.f, 44.f}, boxArea ? off : on)
            .image;
    LayoutBuilder(buffTab->node)
        .Text("Label", "버프", {0.f, 0.f}, {98.f, 44.f}, 24, boxArea ? Color::White() : kInk)
        ->fontStyle = FontStyle::Bold;
    // Only the tab leading to the other area becomes a button; the lit tab has no handler.
    Image* other = boxArea ? buffTab : boxTab;
    other->raycastTarget = true;
    other->node->AddComponent<Button>()->onClick = [panel, boxArea] {
        if (boxArea)
            panel->ShowBuffArea();
        else
            panel->ShowBoxArea();
    };
}

void BuildBoxSlot(BoxSlotPanel* panel, Node* area, int slotNo, GuideManager* guide) {
    // Slot numbers start at 1, so slot 1 gets 136 * (1 - 1 - 2) = -272, slot 3 gets 0 and slot 5
    // gets 272.
    const float x = BOX_SLOT_STEP * static_cast<float>(slotNo - 1 - BOX_SLOT_COUNT / 2);
    Image* frame = LayoutBuilder(area)
                       .Picture("BoxSlot" + std::to_string(slotNo), "", {x, 0.f}, {128.f, 160.f}, kSlotColour)
                       .image;
    Node* n = frame->node;
    // The ID is the same one-based number that the button callbacks below capture; keep the two in
    // step.
    n->AddComponent<UINode>()->ID = slotNo;

    // The four state panels are children of this picture, not of the frame, so hiding the picture
    // hides whichever state is showing.
    Image* img = LayoutBuilder(n).Picture("Img", "UI/Box/box_1_1", {0.f, 24.f}, {92.f, 92.f}).image;
    Node* i = img->node;
    // The picture sits 24 above the frame's centre, so -24 brings a child back to 0 and the
    // 128x160 covers match the frame exactly.
    const Vector2 slotCentre{0.f, -24.f}; // the slot's centre seen from the picture

    // The state panels share one rectangle and are meant as alternatives. Their bottom row at -76
    // lands at 24 - 76 = -52 in the frame, above its lower edge at -80.
    Node* ready = LayoutBuilder(i).Panel("StateReady", {0.f, 0.f}, {92.f, 92.f}).node();
    LayoutBuilder(ready).Picture("HoursBG", "", {0.f, -76.f}, {112.f, 34.f}, kPill);
    LayoutBuilder(ready).Text("LabelTime", "", {0.f, -76.f}, {112.f, 34.f}, 24, Color::White());
    // Added after the pill and the label so that it lies over them and the whole slot takes the
    // tap.
    Cover(ready, "BtnOpen", slotCentre, {128.f, 160.f}, [panel, slotNo] { panel->SetBoxPopup(slotNo); });

    Node* open = LayoutBuilder(i).Panel("StateOpen", {0.f, 0.f}, {92.f, 92.f}).node();
    TimePill(open, {0.f, 46.f}, {124.f, 28.f}, 18);
    LayoutBuilder(open).Picture("PriceIcon", "UI/Common/icon_cash", {-30.f, -76.f}, {30.f, 30.f});
    LayoutBuilder(open)
        .Text("LabelPrice", "", {16.f, -76.f}, {70.f, 34.f}, 24, Color::FromBytes(120, 230, 255),
              TextAnchor::MiddleLeft)
        ->fontStyle = FontStyle::Bold;
    Cover(open, "BtnOpen", slotCentre, {128.f, 160.f}, [panel, slotNo] { panel->SetBoxPopup(slotNo); });

    // No cover here: only the button itself reacts, and it goes straight to OnSlotComplete without
    // the popup.
    Node* complete = LayoutBuilder(i).Panel("StateComplete", {0.f, 0.f}, {92.f, 92.f}).node();
    LayoutBuilder(complete).TextButton("BtnComplete", "UI/Common/button_yellow", "열기", {0.f, -76.f}, {116.f, 40.f},
                                       24, [panel, slotNo] { panel->OnSlotComplete(slotNo); });

    // This button is also called "BtnOpen", as in the ready and open states, so search for it from
    // the state panel and not from the slot.
    Node* ad = LayoutBuilder(i).Panel("StateAD", {0.f, 0.f}, {92.f, 92.f}).node();
    LayoutBuilder(ad).TextButton("BtnOpen", "UI/Common/button_blue", "▶ 광고", {0.f, -76.f}, {116.f, 40.f}, 22,
                                 [panel, slotNo] { panel->SetBoxPopup(slotNo); });

    // No state is chosen at build time. Until the panel picks one, a slot shows only its frame and
    // the default box picture.
    for (Node* g : {ready, open, complete, ad})
        g->SetActive(false);

    // This hangs on the frame instead of the picture, so it can be shown while the picture is
    // hidden.
    Node* empty = LayoutBuilder(n).Panel("Empty", {0.f, 0.f}, {128.f, 160.f}).node();
    LayoutBuilder(empty).Text("Label", "빈 슬롯", {0.f, 0.f}, {120.f, 40.f}, 22, Color::FromBytes(170, 180, 200));
    empty->SetActive(false);

    // Build calls this for slots 1 to 5 in order, so the markers are appended in slot order.
    // Without a guide no marker is made at all.
    if (guide)
        guide->GuideMainBox.push_back(Marker(n, "GuideMainBox", {54.f, 70.f}));
}

// Node k: 0 the fire slot, k >= 1 bonus slot k (slots 2 and 3 can be locked).
void BuildBuffSlot(BoxSlotPanel* panel, Node* area, int k, std::vector<Node*>& markers) {
    // The 1.5 is half of the last index, 3, and must change along with BUFF_NODE_COUNT. The nodes
    // land at -252, -84, 84 and 252.
    const float x = BUFF_SLOT_STEP * (static_cast<float>(k) - 1.5f);
    const std::string name = k == 0 ? "FireSlot" : "BuffSlot" + std::to_string(k);
    Image* frame =
        LayoutBuilder(area)
            .Picture(name, "", {x, 0.f}, {150.f, 160.f}, k == 0 ? Color::FromBytes(70, 28, 20, 180) : kSlotColour)
            .image;
    Node* n = frame->node;
    // The ID counts from 0 here, with 0 for the fire slot, unlike the box slots, which count from
    // 1.
    n->AddComponent<UINode>()->ID = k;
    LayoutBuilder(n).Text("Title", k == 0 ? "파이어" : "버프 " + std::to_string(k), {0.f, 62.f}, {140.f, 30.f}, 20,
                          Color::FromBytes(200, 210, 230));

    // The picture of a running bonus doubles as its button. The time pill is its child, so both
    // appear and vanish together.
    Image* img = LayoutBuilder(n).Picture("Img", "", {0.f, 4.f}, {84.f, 84.f}).image;
    img->raycastTarget = true;
    img->node->AddComponent<Button>()->onClick = [panel, k] { panel->OnBuffImg(k); };
    TimePill(img->node, {0.f, -60.f}, {140.f, 30.f}, 18);
    img->node->SetActive(false);

    // Left visible while the picture above starts hidden, so a freshly built slot reads as empty.
    Button* empty = LayoutBuilder(n).TextButton("EmptyBtn", "UI/Common/button_gray", "+", {0.f, -8.f}, {84.f, 84.f}, 44,
                                                [panel, k] { panel->OnBuffEmpty(k); });
    LayoutBuilder(empty->node)
        .Text("Hint", "비어있음", {0.f, -58.f}, {140.f, 28.f}, 18, Color::FromBytes(170, 180, 200));

    // Nodes 0 and 1 get no "Lock" child, so code looking for one must allow for its absence. The
    // lock covers the full 150x160 frame and is added after the picture and the empty button, so
    // while shown it takes their taps.
    if (k >= 2) {
        Image* lock =
            LayoutBuilder(n).Picture("Lock", "", {0.f, 0.f}, {150.f, 160.f}, Color::FromBytes(14, 16, 30, 238)).image;
        lock->raycastTarget = true;
        lock->node->AddComponent<Button>()->onClick = [panel, k] { panel->OnBuffLock(k); };
        LayoutBuilder(lock->node)
            .Text("Label", "잠김", {0.f, 0.f}, {140.f, 40.f}, 26, Color::FromBytes(200, 200, 210))
            ->fontStyle = FontStyle::Bold;
        lock->node->SetActive(false);
    }
    // Collected in a list instead of going to the guide directly, because Build registers them in
    // another order. Added after the lock so that it stays visible on a locked slot.
    markers.push_back(Marker(n, "GuideMainBuff", {62.f, 68.f}));
}

// Builds the popup once and reuses it for every slot: no slot number is captured here, so the
// panel has to remember which slot it was opened for.
void BuildPopup(BoxSlotPanel* panel, Node* canvas) {
    Node* base = LayoutBuilder(canvas).Fill("BoxPopupBase").node();
    panel->BoxPopupBase = base;
    // The dim layer comes first so that the popup is drawn on top of it.
    LayoutBuilder(base).Dim(0.55f);

    Image* bg = LayoutBuilder(base).Picture("PopupBG", "UI/Common/popup_bg", {0.f, 40.f}, {560.f, 640.f}).image;
    // Makes the popup's body take touches, so a tap beside its buttons does not fall through to
    // what lies behind.
    bg->raycastTarget = true;
    Node* p = bg->node;
    panel->BoxPopupName = LayoutBuilder(p).Text("Name", "", {0.f, 250.f}, {480.f, 60.f}, 40, kInk);
    panel->BoxPopupName->fontStyle = FontStyle::Bold;
    panel->BoxPopupImg = LayoutBuilder(p).Picture("Icon", "UI/Box/box_1_1", {0.f, 90.f}, {210.f, 210.f}).image;
    LayoutBuilder(p).TextButton("BtnClose", "UI/Common/button_gray", "X", {232.f, 272.f}, {64.f, 64.f}, 30,
                                [panel] { panel->SetOffBoxPopup(); });

    // The three bases fill the same rectangle, so only one should be active at a time. The panel
    // keeps a pointer to each for that choice.
    Node* ready = LayoutBuilder(p).Panel("BaseReady", {0.f, -150.f}, {520.f, 220.f}).node();
    LayoutBuilder(ready).Text("Caption", "여는 데 걸리는 시간", {0.f, 70.f}, {480.f, 40.f}, 26, kInk);
    LayoutBuilder(ready).Text("LabelTime", "", {0.f, 24.f}, {480.f, 50.f}, 36, kInk)->fontStyle = FontStyle::Bold;
    LayoutBuilder(ready).TextButton("BtnStart", "UI/Common/button_yellow", "열기 시작", {0.f, -64.f}, {300.f, 90.f}, 34,
                                    [panel] { panel->OnBoxPopupStart(); });
    panel->BoxPopupBaseReady = ready;

    Node* open = LayoutBuilder(p).Panel("BaseOpen", {0.f, -150.f}, {520.f, 220.f}).node();
    LayoutBuilder(open).Text("Caption", "남은 시간", {-110.f, 70.f}, {200.f, 40.f}, 26, kInk);
    TimePill(open, {80.f, 70.f}, {220.f, 44.f}, 26);
    Button* now = LayoutBuilder(open).TextButton("BtnOpen", "UI/Common/button_yellow", "바로 열기", {0.f, -40.f},
                                                 {300.f, 110.f}, 30, [panel] { panel->OnBoxPopupOpenCash(); });
    // The label moves up by 22 to make room for the price row at -24. It is found by the button's
    // name plus "Label", so renaming the button would leave the caption centred over the price.
    if (Node* l = now->node->Find("BtnOpenLabel"))
        l->anchoredPosition = {0.f, 22.f};
    LayoutBuilder(now->node).Picture("PriceIcon", "UI/Common/icon_cash", {-44.f, -24.f}, {38.f, 38.f});
    // The icon's right edge is at -44 + 19 = -25 and this box starts at 28 - 50 = -22, so the
    // left-aligned price begins 3 units after the icon whatever its length.
    LayoutBuilder(now->node)
        .Text("Price", "", {28.f, -24.f}, {100.f, 44.f}, 30, kInk, TextAnchor::MiddleLeft)
        ->fontStyle = FontStyle::Bold;
    panel->BoxPopupBaseOpen = open;

    Node* ad = LayoutBuilder(p).Panel("BaseAD", {0.f, -150.f}, {520.f, 220.f}).node();
    LayoutBuilder(ad).Text("Caption", "광고를 보고 바로 열어요", {0.f, 50.f}, {480.f, 40.f}, 26, kInk);
    LayoutBuilder(ad).TextButton("BtnOK", "UI/Common/button_blue", "광고 보기", {0.f, -50.f}, {300.f, 90.f}, 34,
                                 [panel] { panel->OnBoxPopupAD(); });
    panel->BoxPopupBaseAD = ad;

    for (Node* n : {ready, open, ad})
        n->SetActive(false);
    // The base is hidden last, with its three sections already off, so showing it again needs both
    // the base and one section switched on.
    base->SetActive(false);
}

} // namespace

// The frame makes BoxArea and BuffArea under BaseMain; the slots go inside them and the box popup
// over the whole canvas.
BoxSlotPanel* BoxSlotPanel::Build(Node* root) {
    // Expects the two areas to exist under `root` already. A missing area is skipped, slots and
    // switch included, while the popup is still built.
    auto* panel = root->AddComponent<BoxSlotPanel>();
    panel->Root = root;
    panel->BoxArea = root->Find("BoxArea");
    panel->BuffArea = root->Find("BuffArea");
    // Read once, so a guide created after this call gets none of the markers.
    GuideManager* guide = GuideManager::Instance;
    if (panel->BoxArea) {
        for (int slot = 1; slot <= BOX_SLOT_COUNT; ++slot)
            BuildBoxSlot(panel, panel->BoxArea, slot, guide);
        // Added after the slots so that the switch draws over them.
        AreaSwitch(panel, panel->BoxArea, true);
    }
    if (panel->BuffArea) {
        std::vector<Node*> markers;
        for (int k = 0; k < BUFF_NODE_COUNT; ++k)
            BuildBuffSlot(panel, panel->BuffArea, k, markers);
        // The guide lists the bonus slots first and the fire slot fourth.
        if (guide && !markers.empty()) {
            // Gives the order 1, 2, 3, 0, so among the entries added here bonus slot k is at k - 1
            // and the fire slot at 3.
            for (size_t k = 1; k < markers.size(); ++k)
                guide->GuideMainBuff.push_back(markers[k]);
            guide->GuideMainBuff.push_back(markers[0]);
        }
        AreaSwitch(panel, panel->BuffArea, false);
    }
    // The frame's area markers sit on the switch's other tab, above it.
    if (guide && guide->GuideMainBoxToBuff) {
        // The other tab's centre is at 240 + 50 = 290 and its right edge at 339, with the top at
        // 130, so the marker sits on its upper right corner. Moving the switch means moving this
        // too.
        guide->GuideMainBoxToBuff->anchoredPosition = {334.f, 126.f};
        guide->GuideMainBoxToBuff->SetAsLastSibling();
    }
    if (guide && guide->GuideMainBuffToBox) {
        // The same corner of the left tab: its centre is at 240 - 50 = 190 and its right edge at
        // 239.
        guide->GuideMainBuffToBox->anchoredPosition = {234.f, 126.f};
        guide->GuideMainBuffToBox->SetAsLastSibling();
    }
    // As a sibling of `root` the popup covers the whole canvas and is not hidden along with
    // `root`. A root without a parent carries the popup itself.
    BuildPopup(panel, root->parent() ? root->parent() : root);
    return panel;
}

} // namespace hero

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
#include "presentation/UIFactory.h"

namespace hero {

namespace {

const Color kInk = Color::FromBytes(60, 45, 35);
const Color kSoft = Color::FromBytes(120, 100, 80);

Node* Modal(Node* parent, const std::string& name) {
    Node* root = UIFactory::Stretch(parent, name);
    Image* dim = root->AddComponent<Image>();
    dim->color = Color(0.f, 0.f, 0.f, 0.6f);
    dim->raycastTarget = true;
    return root;
}

// A scroll view of `rows` visible cell rows and five columns, shown at `scale`.
Node* Grid(Node* parent, const std::string& name, Vector2 pos, int rows, float scale, Node** content) {
    const Vector2 view{5 * UIUpgradePopup::CELL + 10.f, rows * UIUpgradePopup::CELL + 10.f};
    Image* frame = UIFactory::Picture(parent, name, "", pos, view, Color::FromBytes(220, 210, 190));
    frame->node->localScale = {scale, scale};
    Image* viewport = UIFactory::Picture(frame->node, "Viewport", "", {}, view, Color::FromBytes(220, 210, 190));
    viewport->raycastTarget = true;
    viewport->node->AddComponent<RectMask>();
    Node* c = Node::Create("Content", viewport->node);
    c->anchorMin = c->anchorMax = {0.f, 1.f};
    c->pivot = {0.f, 1.f};
    c->sizeDelta = view;
    auto* scroll = viewport->node->AddComponent<ScrollView>();
    scroll->content = c;
    scroll->horizontal = false;
    *content = c;
    return frame->node;
}

Node* Marker(Node* root, const std::string& name) {
    Image* m = UIFactory::Picture(root, name, "UI/Character/select_frame", {}, {68.f, 68.f});
    m->node->anchorMin = m->node->anchorMax = {0.f, 1.f};
    m->node->pivot = {0.f, 1.f};
    m->node->SetActive(false);
    return m->node;
}

void Row(Node* parent, const std::string& prefix, float y, int size, bool title) {
    if (title) {
        Label* t = UIFactory::Text(parent, prefix + "Title", "", {-140.f, y}, {150.f, 40.f}, size, kInk,
                                   TextAnchor::MiddleLeft);
        UIFactory::Picture(t->node, "StatIcon", "", {-92.f, 0.f}, {30.f, 30.f});
    }
    UIFactory::Text(parent, prefix + "Before", "", {20.f, y}, {110.f, 40.f}, size, kInk);
    Label* after = UIFactory::Text(parent, prefix + "After", "", {160.f, y}, {110.f, 40.f}, size,
                                   Color::FromBytes(30, 150, 60));
    after->fontStyle = FontStyle::Bold;
}

} // namespace

Node* UIUpgradePopup::BuildCell(Node* root, const std::string& prefix, int index) {
    Image* slot = UIFactory::Picture(root, prefix + std::to_string(index), "UI/Character/slot_bg", {}, {68.f, 68.f});
    Node* cell = slot->node;
    cell->anchorMin = cell->anchorMax = {0.f, 1.f};
    cell->pivot = {0.f, 1.f};
    Image* bg = UIFactory::Picture(cell, "ActiveBG", "UI/Character/slot_active", {}, {68.f, 68.f});
    bg->raycastTarget = true;
    bg->node->AddComponent<Button>();
    Image* icon = UIFactory::Picture(bg->node, "Icon", "", {}, {56.f, 56.f});
    Label* badge = UIFactory::Text(icon->node, "Badge", "", {-2.f, -20.f}, {56.f, 24.f}, 17, kInk,
                                   TextAnchor::MiddleRight);
    badge->fontStyle = FontStyle::Bold;
    Image* worn = UIFactory::Picture(bg->node, "Equip", "UI/Character/equip_badge", {-22.f, 22.f}, {22.f, 22.f});
    worn->node->SetActive(false);
    UIFactory::Text(bg->node, "Value", "", {0.f, -24.f}, {64.f, 20.f}, 16, kInk)->node->SetActive(false);
    return cell;
}

UIUpgradePopup* UIUpgradePopup::Build(Node* parent) {
    Node* root = Modal(parent, "UpgradePopup");
    auto* popup = root->AddComponent<UIUpgradePopup>();
    Image* window = UIFactory::Picture(root, "PopupBG", "UI/Character/popup_large", {0.f, -20.f}, {680.f, 980.f});
    window->raycastTarget = true;
    Node* w = window->node;
    UIFactory::Text(w, "Title", "장비 강화", {0.f, 440.f}, {600.f, 56.f}, 34, kInk)->fontStyle = FontStyle::Bold;
    popup->TxtExplain = UIFactory::Text(w, "TxtExplain", "", {0.f, 395.f}, {600.f, 40.f}, 24, kSoft);

    // Preview: the piece and the means on the left, levels and statistics on the right.
    Image* pieceFrame = UIFactory::Picture(w, "EquipFrame", "UI/Character/slot_bg", {-240.f, 270.f}, {130.f, 130.f});
    popup->EquipCurrentImg = UIFactory::Picture(pieceFrame->node, "EquipCurrentImg", "", {}, {112.f, 112.f});
    Image* meansFrame = UIFactory::Picture(w, "ItemFrame", "UI/Character/slot_bg", {-240.f, 130.f}, {96.f, 96.f});
    popup->ItemCurrentImg = UIFactory::Picture(meansFrame->node, "ItemCurrentImg", "", {}, {80.f, 80.f});
    Label* meansBadge = UIFactory::Text(popup->ItemCurrentImg->node, "Badge", "", {6.f, -28.f}, {70.f, 26.f}, 18,
                                        Color::White(), TextAnchor::MiddleRight);
    meansBadge->fontStyle = FontStyle::Bold;

    Node* info = UIFactory::Box(w, "BaseInfo", {100.f, 215.f}, {420.f, 260.f});
    popup->BaseInfo = info;
    UIFactory::Text(info, "LevelTitle", "레벨", {-140.f, 90.f}, {150.f, 40.f}, 26, kInk, TextAnchor::MiddleLeft);
    Row(info, "Level", 90.f, 26, false);
    for (int i = 0; i < 3; ++i)
        Row(info, "Stat" + std::to_string(i + 1), 40.f - 50.f * i, 24, true);
    UIFactory::Picture(info, "Icon", "UI/Common/arrow", {90.f, 90.f}, {30.f, 30.f});

    // Amount: the slider and what it costs or spends.
    Image* track = UIFactory::Picture(w, "ItemAmountSlider", "", {-50.f, 35.f}, {440.f, 34.f},
                                      Color::FromBytes(200, 190, 170));
    track->raycastTarget = true;
    Node* fill = Node::Create("Fill", track->node);
    fill->anchorMin = {0.f, 0.f};
    fill->anchorMax = {0.f, 1.f};
    fill->sizeDelta = {0.f, 0.f};
    fill->AddComponent<Image>()->color = Color::FromBytes(255, 190, 40);
    popup->ItemAmountSlider = track->node->AddComponent<Slider>();
    popup->ItemAmountSlider->fillRect = fill;
    popup->ItemAmountLabel = UIFactory::Text(w, "ItemAmountLabel", "0", {250.f, 35.f}, {140.f, 44.f}, 28, kInk,
                                             TextAnchor::MiddleLeft);
    popup->ItemAmountLabel->fontStyle = FontStyle::Bold;

    // Tabs, with the marker behind the active one.
    Image* marker = UIFactory::Picture(w, "BaseSelectEffect", "", {}, {292.f, 74.f}, Color::FromBytes(255, 200, 40));
    popup->BaseSelectEffect = marker->node;
    popup->BaseEquipBtn = UIFactory::TextButton(w, "BaseEquipBtn", "UI/Common/button_blue", "장비", {-160.f, -45.f},
                                                {280.f, 64.f}, 28, nullptr);
    popup->BaseItemBtn = UIFactory::TextButton(w, "BaseItemBtn", "UI/Common/button_blue", "강화 재료", {160.f, -45.f},
                                               {280.f, 64.f}, 28, nullptr);
    marker->node->anchoredPosition = popup->BaseItemBtn->node->anchoredPosition;

    // Grids: both tabs share the area; five columns scaled up for touch.
    popup->BaseEquip = Grid(w, "BaseEquip", {0.f, -240.f}, 3, 1.35f, &popup->EquipListRoot);
    popup->BaseItem = Grid(w, "BaseItem", {0.f, -240.f}, 3, 1.35f, &popup->ItemListRoot);
    popup->EquipSelectEffect = Marker(popup->EquipListRoot, "EquipSelectEffect");
    popup->ItemSelectEffect = Marker(popup->ItemListRoot, "ItemSelectEffect");
    popup->EquipNode = [](Node* r, int i) { return BuildCell(r, "EquipCell", i); };
    popup->ItemNode = [](Node* r, int i) { return BuildCell(r, "ItemCell", i); };

    popup->BtnClose = UIFactory::TextButton(w, "BtnUpgradeClose", "UI/Common/button_gray", "닫기", {-150.f, -435.f},
                                            {240.f, 70.f}, 30, nullptr);
    popup->BtnUpgrade = UIFactory::TextButton(w, "BtnUpgradeEquip", "UI/Common/button_yellow", "강화", {150.f, -435.f},
                                              {240.f, 70.f}, 30, nullptr);

    // The result panel: a window of its own, shown after the popup closes.
    Node* result = Modal(parent, "BaseResult");
    popup->BaseResult = result;
    Image* rw = UIFactory::Picture(result, "PopupBG", "UI/Character/popup_large", {0.f, 0.f}, {600.f, 640.f});
    rw->raycastTarget = true;
    UIFactory::Text(rw->node, "Title", "강화 성공!", {0.f, 260.f}, {520.f, 56.f}, 36, kInk)->fontStyle = FontStyle::Bold;
    Image* area = UIFactory::Picture(rw->node, "IconArea", "UI/Character/slot_bg", {0.f, 140.f}, {140.f, 140.f});
    UIFactory::Picture(area->node, "Icon", "", {}, {120.f, 120.f});
    Node* rinfo = UIFactory::Box(rw->node, "BaseInfo", {0.f, -60.f}, {520.f, 220.f});
    UIFactory::Text(rinfo, "LevelTitle", "레벨", {-140.f, 80.f}, {150.f, 40.f}, 26, kInk, TextAnchor::MiddleLeft);
    Row(rinfo, "Level", 80.f, 26, false);
    for (int i = 0; i < 3; ++i)
        Row(rinfo, "Stat" + std::to_string(i + 1), 30.f - 50.f * i, 24, true);
    UIFactory::Picture(rinfo, "Arrow", "UI/Common/arrow", {90.f, 80.f}, {30.f, 30.f});
    Button* ok = UIFactory::TextButton(rw->node, "BtnResultClose", "UI/Common/button_yellow", "확인", {0.f, -250.f},
                                       {240.f, 76.f}, 30, nullptr);
    NodeRef resultRef(result);
    ok->onClick = [resultRef] {
        if (Node* r = resultRef.Get())
            r->SetActive(false);
    };
    return popup;
}

} // namespace hero

/*
 * Runs the popup that raises a piece's level with upgrade points or tickets. SetEquip or SetItem
 * collects the candidate pieces and means, then SetState builds one of the two grids. Cell taps go
 * through SetCurrentEquip and SetCurrentItem, which redraw the preview; the latter also sets the
 * slider's range. SetUpgrade sends the request, and its success handler compares the piece now in
 * EquipList with a copy taken before sending. Init has to run first, because it finds the labels
 * and wires the buttons and slider. The price list depends on both the selected piece and the
 * selected means, so it must be rebuilt when either changes.
 */
#include "hub/UIUpgradePopup.h"

#include <algorithm>
#include <cmath>

#include "hub/UIItemInfo.h"
#include "kit/NumberFormat.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Slider.h"
#include "platform/engine/UINode.h"
#include "platform/log/Log.h"
#include "protocol/NetworkManager.h"
#include "services/SoundManager.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"
#include "tables/ItemDB.h"

namespace hero {

namespace {

// A null root is handled like a missing child: a warning and null. The helpers below accept null,
// so a layout without some part still works with that part left out.
template <class T>
T* Get(Node* root, const std::string& path) {
    Node* n = root ? root->Find(path) : nullptr;
    if (!n) {
        Log::Warn("upgrade popup: no child " + path);
        return nullptr;
    }
    return n->GetComponent<T>();
}

template <class C>
void Shown(C* c, bool shown) {
    if (c)
        c->node->SetActive(shown);
}
// For a Node* this exact overload wins over the template, which would look for a `node` member.
inline void Shown(Node* n, bool shown) {
    if (n)
        n->SetActive(shown);
}

void Text(Label* l, std::string text) {
    if (l)
        l->SetText(std::move(text));
}

// The ID means different things in the two grids: the equipment id in the piece grid, the index
// into ItemCurrentList in the means grid. -1 marks an empty frame in both.
int CellID(Node* cell) {
    UINode* u = cell ? cell->GetComponent<UINode>() : nullptr;
    return u ? u->ID : -1;
}

void SetCellID(Node* cell, int id) {
    if (cell)
        cell->GetOrAddComponent<UINode>()->ID = id;
}

// Rows of the preview used by `count` statistics: one goes to the middle row, two or three fill
// the rows from the top.
std::vector<int> RowSlots(size_t count) {
    if (count == 1)
        return {1};
    std::vector<int> slots;
    // Statistics past the third get no slot. A count of 0 gives no slots, which leaves all preview
    // rows hidden.
    for (size_t i = 0; i < count && i < 3; ++i)
        slots.push_back(static_cast<int>(i));
    return slots;
}

// Column from the remainder, row from the integer division, which must happen before the cast to
// float or cells would slide down within a row. y is negative because rows run downward; cell
// COLUMNS starts the second row at (5, -CELL - 5).
Vector2 CellPosition(int i) {
    return {static_cast<float>(i % UIUpgradePopup::COLUMNS) * UIUpgradePopup::CELL + 5.f,
            -static_cast<float>(i / UIUpgradePopup::COLUMNS) * UIUpgradePopup::CELL - 5.f};
}

// Copies the cell's position, so the cell must be placed already; both grid builders call this
// after their loop. A null cell means the selection is not in the list, and the marker is hidden.
void MoveMarker(Node* marker, Node* cell) {
    if (!marker)
        return;
    if (!cell) {
        marker->SetActive(false);
        return;
    }
    marker->anchoredPosition = cell->anchoredPosition;
    marker->SetAsLastSibling();
    marker->SetActive(true);
}

} // namespace

// Entry k-1 of the result is the total price of k levels, so the list's size is the number of
// levels the points can pay for. With 100 points and steps costing 30, 40 and 50, `left` goes 70,
// 30, -20 and the list is {30, 70}. It is empty when even the first step is too dear.
std::vector<int> UIUpgradePopup::BuildPriceList(int actionPoint, int equipGrade, int equipLevel) {
    std::vector<int> list;
    const ConfigDB& config = ConfigDB::Instance();
    int64_t left = actionPoint;
    int64_t sum = 0;
    int64_t level = equipLevel;
    while (static_cast<int>(list.size()) < PRICE_LIST_MAX) {
        const int cost = config.GetUpgradeActionPoint(equipGrade, static_cast<int>(level));
        // A free step is free (the cap bounds the list); a negative cost is a broken table.
        if (cost < 0)
            break;
        left -= cost;
        if (left < 0)
            break;
        sum += cost;
        // `sum` cannot exceed actionPoint, because `left` is still at or above 0 here, so
        // narrowing it to int loses nothing.
        list.push_back(static_cast<int>(sum));
        ++level;
    }
    return list;
}

// Clears first, so that no piece or an unknown id leaves an empty list, and thus a slider range of
// 0, instead of the former piece's prices.
void UIUpgradePopup::setUpgradEquipPriceList(int actionPoint, int equipID, int equipLevel) {
    _current_item_pt_price_list.clear();
    if (equipID < 0)
        return;
    const EquipDB::EquipInfo* row = EquipDB::Instance().FindEquip(equipID);
    if (!row)
        return;
    _current_item_pt_price_list = BuildPriceList(actionPoint, row->equipGrade, equipLevel);
}

// Rounds up to whole rows: one candidate beyond a full row adds another row. A negative count is
// treated as 0. The 10 extra units cover the 5 that CellPosition leaves above the first row and as
// much below the last.
float UIUpgradePopup::GridHeight(int candidates, int minRows) {
    const int rows = std::max(minRows, (std::max(candidates, 0) + COLUMNS - 1) / COLUMNS);
    return static_cast<float>(rows) * CELL + 10.f;
}

void UIUpgradePopup::Init() {
    if (BaseInfo) {
        LevelTitle = Get<Label>(BaseInfo, "LevelTitle");
        LevelBefore = Get<Label>(BaseInfo, "LevelBefore");
        LevelAfter = Get<Label>(BaseInfo, "LevelAfter");
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i + 1);
            StatTitle[i] = Get<Label>(BaseInfo, "Stat" + n + "Title");
            StatBefore[i] = Get<Label>(BaseInfo, "Stat" + n + "Before");
            StatAfter[i] = Get<Label>(BaseInfo, "Stat" + n + "After");
        }
        InfoIcon = Get<Image>(BaseInfo, "Icon");
    }
    if (BaseResult) {
        ResultIcon = Get<Image>(BaseResult, "PopupBG/IconArea/Icon");
        ResultLevelBefore = Get<Label>(BaseResult, "PopupBG/BaseInfo/LevelBefore");
        ResultLevelAfter = Get<Label>(BaseResult, "PopupBG/BaseInfo/LevelAfter");
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i + 1);
            ResultStatTitle[i] = Get<Label>(BaseResult, "PopupBG/BaseInfo/Stat" + n + "Title");
            ResultStatBefore[i] = Get<Label>(BaseResult, "PopupBG/BaseInfo/Stat" + n + "Before");
            ResultStatAfter[i] = Get<Label>(BaseResult, "PopupBG/BaseInfo/Stat" + n + "After");
        }
    }
    if (BaseEquipBtn)
        BaseEquipBtn->onClick = [this] {
            kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
            SetState(STATE_EQUIP);
        };
    if (BaseItemBtn)
        BaseItemBtn->onClick = [this] {
            kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
            SetState(STATE_ITEM);
        };
    if (BtnUpgrade)
        BtnUpgrade->onClick = [this] {
            kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
            SetUpgrade();
        };
    if (BtnClose)
        BtnClose->onClick = [this] {
            kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
            SetOffPopup();
        };
    // Remembered once, so that SetCurrentEquip places each new picture from the same spot and not
    // from where the last one ended up.
    if (EquipCurrentImg)
        EquipCurrentImgPos = EquipCurrentImg->node->anchoredPosition;
    if (!ItemImgPt)
        ItemImgPt = Resources::LoadSprite("UI/Common/icon_pt");
    // Whole steps from 0, because the value is a count: levels when paying with points, tickets
    // otherwise. The maximum is set by SetCurrentItem.
    if (ItemAmountSlider) {
        ItemAmountSlider->minValue = 0;
        ItemAmountSlider->wholeNumbers = true;
        ItemAmountSlider->onValueChanged = [this](float v) { OnSlider(v); };
    }
    if (node)
        node->SetActive(false);
    Shown(BaseResult, false);
}

// Presents the player's points as an item whose amount is the current balance, so points can sit
// in the same list as the tickets. The balance is read at each call; a stored entry keeps the old
// one.
ItemList::ItemMember UIUpgradePopup::PointEntry() const {
    return ItemList::ItemMember(-1, ITEM_ID_UPGRADE_POINT, NetworkManager::Instance().UserData.actionPoint);
}

// Opens the popup from a piece: the piece is fixed first and the player picks the means. The
// candidates are the owned pieces of the same kind.
void UIUpgradePopup::SetEquip(const EquipList::EquipMember& _equip) {
    SetCurrentEquip(_equip);
    _current_type = EquipDB::Instance().GetEquip(_equip.equipID).equipType;
    EquipCurrentList.clear();
    for (const EquipList::EquipMember& e : EquipList::Instance().Equips)
        if (e.equipType() == _current_type)
            EquipCurrentList.push_back(e);
    ItemCurrentList.clear();
    ItemCurrentList.push_back(PointEntry());
    ItemDB& items = ItemDB::Instance();
    for (const ItemList::ItemMember& it : ItemList::Instance().Items) {
        const ItemDB::ItemInfo* row = items.Items.Find(it.itemID);
        // An itemInt of 0 marks a ticket for any kind, so it is offered beside the tickets of this
        // piece's own kind. Items without a table row are left out.
        if (row && (row->itemInt == 0 || row->itemInt == _current_type))
            ItemCurrentList.push_back(it);
    }
    // Starting with no means sets the slider to 0, so SetUpgrade does nothing until one is picked.
    // This also replaces the selection left from the previous opening.
    SetCurrentItem(ItemList::ItemMember(-1, ITEM_ID_NONE, 0));
    Shown(BaseResult, false);
    if (node)
        node->SetActive(true);
    SetState(STATE_ITEM);
}

// Opens the popup from a ticket: the means is fixed first and the player picks the piece. A ticket
// of kind 0, or one without a table row, lists every owned piece; another kind lists its own
// pieces alone.
void UIUpgradePopup::SetItem(const ItemList::ItemMember& _item) {
    SetCurrentEquip(EquipList::EquipMember(-1, -1, -1));
    const ItemDB::ItemInfo* ticket = ItemDB::Instance().Items.Find(_item.itemID);
    _current_type = ticket ? ticket->itemInt : 0;
    EquipCurrentList.clear();
    for (const EquipList::EquipMember& e : EquipList::Instance().Equips)
        if (_current_type == 0 || e.equipType() == _current_type)
            EquipCurrentList.push_back(e);
    ItemCurrentList.clear();
    ItemCurrentList.push_back(PointEntry());
    ItemDB& items = ItemDB::Instance();
    for (const ItemList::ItemMember& it : ItemList::Instance().Items) {
        const ItemDB::ItemInfo* row = items.Items.Find(it.itemID);
        if (row && row->itemInt == _current_type)
            ItemCurrentList.push_back(it);
    }
    // Comes after the piece was cleared, so the slider already spans the owned tickets while
    // SetInfo keeps the preview hidden until a piece is tapped.
    SetCurrentItem(_item);
    Shown(BaseResult, false);
    if (node)
        node->SetActive(true);
    SetState(STATE_EQUIP);
}

// Rebuilds the grid each time a tab is opened, which also puts the marker on the current
// selection. An unknown state changes nothing.
void UIUpgradePopup::SetState(int _state) {
    Button* tab = nullptr;
    if (_state == STATE_ITEM) {
        BuildItemGrid();
        Shown(BaseItem, true);
        Shown(BaseEquip, false);
        tab = BaseItemBtn;
        Text(TxtExplain, TEXT_SELECT_ITEM);
    } else if (_state == STATE_EQUIP) {
        BuildEquipGrid();
        Shown(BaseEquip, true);
        Shown(BaseItem, false);
        tab = BaseEquipBtn;
        Text(TxtExplain, TEXT_SELECT_EQUIP);
    } else {
        return;
    }
    if (BaseSelectEffect && tab) {
        BaseSelectEffect->anchoredPosition = tab->node->anchoredPosition;
        BaseSelectEffect->SetActive(true);
    }
}

// Adds cells up to `count` and does not remove any: cells are reused between openings, and the
// grid builders hide the surplus. If the factory returns null the loop stops, so the grid may hold
// fewer cells than asked for; the builders therefore loop over the cells that exist.
void UIUpgradePopup::Grow(std::vector<Node*>& cells, const CellFactory& make, Node* root, int count,
                          void (UIUpgradePopup::*onTap)(Node*)) {
    if (!make || !root)
        return;
    while (static_cast<int>(cells.size()) < count) {
        Node* cell = make(root, static_cast<int>(cells.size()));
        if (!cell)
            return;
        cell->localScale = {1.f, 1.f};
        cell->localRotation = 0.f;
        SetCellID(cell, -1);
        if (Node* bg = cell->Find("ActiveBG"))
            if (Button* b = bg->GetOrAddComponent<Button>()) {
                // The handler keeps a NodeRef and resolves it at tap time, so a tap whose cell no
                // longer resolves is dropped. The cell's ID is read at the tap too, which lets the
                // builders give a reused cell a new meaning without rewiring it.
                NodeRef ref(cell);
                b->onClick = [this, ref, onTap] {
                    if (Node* c = ref.Get())
                        (this->*onTap)(c);
                };
            }
        cells.push_back(cell);
    }
}

void UIUpgradePopup::BuildEquipGrid() {
    const int n = static_cast<int>(EquipCurrentList.size());
    if (EquipListRoot) {
        // Returns the list to its top, since the scroll offset of a former, longer list need not
        // fit this one.
        EquipListRoot->anchoredPosition.y = 0;
        EquipListRoot->sizeDelta.y = GridHeight(n, EQUIP_MIN_ROWS);
    }
    Grow(EquipNodes, EquipNode, EquipListRoot, std::max(n, MIN_CELLS), &UIUpgradePopup::OnEquipCell);
    const UserDatas& user = NetworkManager::Instance().UserData;
    EquipDB& db = EquipDB::Instance();
    Node* selected = nullptr;
    for (int i = 0; i < static_cast<int>(EquipNodes.size()); ++i) {
        Node* cell = EquipNodes[i];
        cell->anchoredPosition = CellPosition(i);
        // Ten frames always; longer lists show exactly their candidates.
        cell->SetActive(i < MIN_CELLS || i < n);
        Node* bg = cell->Find("ActiveBG");
        if (i >= n) {
            // A reused cell may still carry a piece from a longer list; the ID is reset along with
            // the picture so the two agree.
            SetCellID(cell, -1);
            Shown(bg, false);
            continue;
        }
        const EquipList::EquipMember& piece = EquipCurrentList[i];
        SetCellID(cell, piece.equipID);
        Shown(bg, true);
        UIItemInfo::PlaceSprite(Get<Image>(cell, "ActiveBG/Icon"), db.GetEquipImg(piece.equipID), {});
        if (Image* icon = Get<Image>(cell, "ActiveBG/Icon"); icon && icon->node->childCount() > 0)
            icon->node->GetChild(0)->SetActive(false);
        // The badge marks the piece worn in its own kind (a ticket for any kind opens kind 0).
        Shown(cell->Find("ActiveBG/Equip"), user.GetCurrentEquip(piece.equipType()) == piece.equipID);
        Shown(cell->Find("ActiveBG/Value"), false);
        if (piece.equipID == _current_equip.equipID)
            selected = cell;
    }
    MoveMarker(EquipSelectEffect, selected);
}

// No means hides the picture, points show their icon without a badge, and a ticket shows its icon
// with the levels one ticket gives: an itemLong of 5 reads "+5". The badge is the label on the
// image's first child, if there is one.
void UIUpgradePopup::ShowMeansPicture(Image* image, const ItemList::ItemMember& item) {
    if (!image)
        return;
    Label* badge = image->node->childCount() > 0 ? image->node->GetChild(0)->GetComponent<Label>() : nullptr;
    if (item.itemID == ITEM_ID_NONE) {
        image->node->SetActive(false);
        return;
    }
    if (item.itemID == ITEM_ID_UPGRADE_POINT) {
        UIItemInfo::PlaceSprite(image, ItemImgPt, image->node->anchoredPosition);
        Shown(badge, false);
        return;
    }
    UIItemInfo::PlaceSprite(image, ItemDB::Instance().GetItemIcon(item.itemID), image->node->anchoredPosition);
    Shown(badge, true);
    Text(badge, "+" + NumberFormat::Format(static_cast<int64_t>(ItemDB::Instance().GetItem(item.itemID).itemLong), "0"));
}

void UIUpgradePopup::BuildItemGrid() {
    const int n = static_cast<int>(ItemCurrentList.size());
    if (ItemListRoot) {
        ItemListRoot->anchoredPosition.y = 0;
        ItemListRoot->sizeDelta.y = GridHeight(n, ITEM_MIN_ROWS);
    }
    Grow(ItemNodes, ItemNode, ItemListRoot, std::max(n, MIN_CELLS), &UIUpgradePopup::OnItemCell);
    Node* selected = nullptr;
    for (int i = 0; i < static_cast<int>(ItemNodes.size()); ++i) {
        Node* cell = ItemNodes[i];
        cell->anchoredPosition = CellPosition(i);
        cell->SetActive(i < MIN_CELLS || i < n);
        Node* bg = cell->Find("ActiveBG");
        if (i >= n) {
            SetCellID(cell, -1);
            Shown(bg, false);
            continue;
        }
        // The index leads OnItemCell back to the entire entry with its amount. It holds only while
        // ItemCurrentList is unchanged, so a new list needs this grid built again.
        SetCellID(cell, i);
        Shown(bg, true);
        Image* icon = Get<Image>(cell, "ActiveBG/Icon");
        // ShowMeansPicture places the sprite relative to the icon's present position, so a reused
        // cell must start from zero again or the offset of its last picture would be added.
        if (icon)
            icon->node->anchoredPosition = {};
        ShowMeansPicture(icon, ItemCurrentList[i]);
        Shown(cell->Find("ActiveBG/Equip"), false);
        Shown(cell->Find("ActiveBG/Value"), false);
        if (ItemCurrentList[i].itemID == _current_item.itemID)
            selected = cell;
    }
    MoveMarker(ItemSelectEffect, selected);
}

// Looks the piece up in EquipList and not in the copies in EquipCurrentList, so the level used is
// the one owned now. A piece that is gone leaves the selection as it was.
void UIUpgradePopup::OnEquipCell(Node* cell) {
    kit::PlayEffect(&SoundManager::EFFECT_CLICK_INVENTORY);
    const EquipList::EquipMember* piece = EquipList::Instance().GetEquip(CellID(cell));
    if (!piece) {
        Log::Warn("upgrade popup: the selected piece is no longer owned");
        return;
    }
    SetCurrentEquip(*piece);
    // The prices depend on the piece's grade and level, so with points selected the list and
    // slider must be redone for the new piece, which puts the slider at its new maximum. A
    // ticket's range is just the amount owned, so there the slider stays where the player left it.
    if (_current_item.itemID == ITEM_ID_UPGRADE_POINT)
        SetCurrentItem(PointEntry());
    MoveMarker(EquipSelectEffect, cell);
}

void UIUpgradePopup::OnItemCell(Node* cell) {
    kit::PlayEffect(&SoundManager::EFFECT_CLICK_INVENTORY);
    const int index = CellID(cell);
    // Rejects the -1 of an empty frame as well as an index beyond the present list.
    if (index < 0 || index >= static_cast<int>(ItemCurrentList.size()))
        return;
    ItemList::ItemMember means = ItemCurrentList[index];
    // The list's entry holds the balance from when the popup opened; a new one carries the present
    // balance.
    if (means.itemID == ITEM_ID_UPGRADE_POINT)
        means = PointEntry();
    SetCurrentItem(means);
    MoveMarker(ItemSelectEffect, cell);
}

// SetInfo runs last because it reads _current_equip. Until SetCurrentItem runs, a price list for
// points still belongs to the former piece.
void UIUpgradePopup::SetCurrentEquip(const EquipList::EquipMember& _equip) {
    _current_equip = _equip;
    if (EquipCurrentImg) {
        if (_equip.equipID == -1)
            EquipCurrentImg->node->SetActive(false);
        else
            UIItemInfo::PlaceSprite(EquipCurrentImg, EquipDB::Instance().GetEquipImg(_equip.equipID), EquipCurrentImgPos);
    }
    SetInfo();
}

// Sets the slider's range from the means and starts it at the top. For points the top is the
// number of payable levels, for a ticket the amount owned (at least 0), for no means 0.
// SetCurrentEquip must come first, as the prices are worked out for _current_equip.
void UIUpgradePopup::SetCurrentItem(const ItemList::ItemMember& _item) {
    _current_item = _item;
    ShowMeansPicture(ItemCurrentImg, _item);
    float top = 0;
    if (_item.itemID == ITEM_ID_UPGRADE_POINT) {
        setUpgradEquipPriceList(NetworkManager::Instance().UserData.actionPoint, _current_equip.equipID,
                                _current_equip.level);
        top = static_cast<float>(_current_item_pt_price_list.size());
    } else if (_item.itemID != ITEM_ID_NONE) {
        _current_item_pt_price_list.clear();
        top = static_cast<float>(std::max(_item.amount, 0));
    } else {
        _current_item_pt_price_list.clear();
    }
    if (ItemAmountSlider) {
        ItemAmountSlider->maxValue = top;
        // Set without notifying, so that OnSlider does not play the slide sound for a change the
        // player did not make. The label and preview it would refresh are updated just below.
        ItemAmountSlider->SetValueWithoutNotify(top);
    }
    SetItemAmountLabel(ItemAmountSlider ? ItemAmountSlider->value() : 0);
    SetInfo();
}

void UIUpgradePopup::OnSlider(float value) {
    kit::PlayEffect(&SoundManager::EFFECT_SLIDE);
    SetItemAmountLabel(value);
    SetInfo();
}

// For points the text is the total price, not the slider's count: with prices {30, 70} a value of
// 2 reads "70". For tickets it is the count itself. Zero or less, or an empty price list, reads
// "0".
std::string UIUpgradePopup::GetAmountText(float value) const {
    const int n = static_cast<int>(value);
    if (_current_item.itemID != ITEM_ID_UPGRADE_POINT || n <= 0)
        return NumberFormat::Format(static_cast<int64_t>(std::max(n, 0)), "0");
    if (_current_item_pt_price_list.empty())
        return "0";
    // Keeps the index inside the list should the value exceed the number of priced levels.
    const size_t k = std::min(static_cast<size_t>(n), _current_item_pt_price_list.size());
    return NumberFormat::Format(static_cast<int64_t>(_current_item_pt_price_list[k - 1]), "0");
}

void UIUpgradePopup::SetItemAmountLabel(float value) { Text(ItemAmountLabel, GetAmountText(value)); }

// With points one slider step is one level; with tickets each step is worth itemLong levels, so 3
// tickets of 5 preview 15. Without a slider the result is 0.
int UIUpgradePopup::GetPreviewLevels() const {
    const float value = ItemAmountSlider ? ItemAmountSlider->value() : 0;
    if (_current_item.itemID == ITEM_ID_UPGRADE_POINT)
        return static_cast<int>(value);
    if (_current_item.itemID == ITEM_ID_NONE)
        return 0;
    const int64_t perTicket = ItemDB::Instance().GetItem(_current_item.itemID).itemLong;
    return static_cast<int>(static_cast<double>(value) * static_cast<double>(perTicket));
}

// Serves both the preview and the result. With `after` the right column shows that piece's real
// values; without it, the values are projected by `levels`, and the column stays hidden when that
// is 0. All rows are hidden first, because the next piece may have fewer statistics than the last.
void UIUpgradePopup::FillRows(const EquipList::EquipMember& before, const EquipList::EquipMember* after, int levels,
                              const std::array<Label*, 3>& titles, const std::array<Label*, 3>& befores,
                              const std::array<Label*, 3>& afters) {
    for (int i = 0; i < 3; ++i) {
        Shown(titles[i], false);
        Shown(befores[i], false);
        Shown(afters[i], false);
    }
    const std::vector<int> stats = UIItemInfo::GetStatRows(before.equipID);
    const std::vector<int> slots = RowSlots(stats.size());
    EquipDB& db = EquipDB::Instance();
    // slots[k] is the row for stats[k]; the two differ for a single statistic, which goes to the
    // middle row.
    for (size_t k = 0; k < slots.size(); ++k) {
        const int stat = stats[k];
        const int row = slots[k];
        const double now = UIItemInfo::GetStatValue(before.equipID, before.level, stat);
        if (Label* t = titles[row]) {
            t->node->SetActive(true);
            t->SetText(db.GetStatName(stat));
            if (t->node->childCount() > 0)
                if (Image* icon = t->node->GetChild(0)->GetComponent<Image>()) {
                    icon->sprite = db.GetStatIcon(stat);
                    icon->node->SetActive(icon->sprite != nullptr);
                }
        }
        if (Label* b = befores[row]) {
            b->node->SetActive(true);
            b->SetText(UIItemInfo::FormatStat(stat, now));
        }
        Label* a = afters[row];
        if (!a)
            continue;
        if (after) {
            a->node->SetActive(true);
            a->SetText(UIItemInfo::FormatStat(stat, UIItemInfo::GetStatValue(after->equipID, after->level, stat)));
        } else if (levels > 0) {
            a->node->SetActive(true);
            // The projection is linear: a value of 50 with a gain of 4 per level shows 62 after 3
            // levels.
            a->SetText(UIItemInfo::FormatStat(stat, now + UIItemInfo::GetStatGain(before.equipID, stat) * levels));
        }
    }
}

// Redraws the preview from the selected piece, the means and the slider, so it must run after any
// of them changes. With no piece everything is hidden, whatever the means.
void UIUpgradePopup::SetInfo() {
    if (_current_equip.equipID < 0) {
        Shown(EquipCurrentImg, false);
        for (Label* l : {LevelTitle, LevelBefore, LevelAfter})
            Shown(l, false);
        for (int i = 0; i < 3; ++i) {
            Shown(StatTitle[i], false);
            Shown(StatBefore[i], false);
            Shown(StatAfter[i], false);
        }
        Shown(InfoIcon, false);
        return;
    }
    Shown(LevelTitle, true);
    Shown(LevelBefore, true);
    Text(LevelBefore, NumberFormat::Format(static_cast<int64_t>(_current_equip.level), "0"));
    const int levels = _current_item.itemID == ITEM_ID_NONE ? 0 : GetPreviewLevels();
    FillRows(_current_equip, nullptr, levels, StatTitle, StatBefore, StatAfter);
    const bool preview = levels > 0;
    Shown(InfoIcon, preview);
    Shown(LevelAfter, preview);
    // Level 7 with 15 preview levels reads 22. The sum is taken in 64 bits so that it cannot
    // overflow an int.
    if (preview)
        Text(LevelAfter, NumberFormat::Format(static_cast<int64_t>(static_cast<int64_t>(_current_equip.level) + levels), "0"));
}

// Does nothing unless a piece, a means and an amount above 0 are all selected. The amount goes out
// as the slider's count: for points that is the number of levels, so with prices {30, 70} a value
// of 2 sends 2, not 70.
void UIUpgradePopup::SetUpgrade() {
    const int amount = ItemAmountSlider ? static_cast<int>(ItemAmountSlider->value()) : 0;
    if (amount <= 0 || _current_equip.equipID < 0 || _current_item.itemID == ITEM_ID_NONE)
        return;
    // Ownership is checked again because _current_equip is a copy and the list may have changed
    // since the tap.
    if (!EquipList::Instance().GetEquip(_current_equip.equipID)) {
        Log::Warn("upgrade popup: the selected piece is no longer owned");
        return;
    }
    // Piece, means and amount are copied into the handlers, so a different selection made while
    // the request is under way affects neither what is sent nor what the result compares.
    const EquipList::EquipMember before = _current_equip;
    const int itemID = _current_item.itemID;
    ScreenRequest::Options options;
    // Both an error and a transport failure show the text received.
    options.fail = ScreenRequest::Handling::Raw;
    request_.Send(
        itemID == ITEM_ID_UPGRADE_POINT ? "upgrade by points" : "upgrade by ticket",
        [before, itemID, amount](auto ok, auto err, auto fail) {
            NetworkManager& net = NetworkManager::Instance();
            if (itemID == ITEM_ID_UPGRADE_POINT)
                net.RequestUpgradeEquipPoint(before.equipID, amount, std::move(ok), std::move(err), std::move(fail));
            else
                net.RequestUpgradeEquipTicket(before.equipID, itemID, amount, std::move(ok), std::move(err),
                                              std::move(fail));
        },
        options,
        [this, before](const JsonValue&) {
            // _result_before must be set before SetResultPopup, which reads it. onUpgraded is
            // called last, when the result is up and the popup closed, and only if the piece is
            // still in EquipList.
            _result_before = before;
            SetResultPopup();
            SetOffPopup();
            if (const EquipList::EquipMember* now = EquipList::Instance().GetEquip(before.equipID))
                if (onUpgraded)
                    onUpgraded(*now);
        });
}

// Takes the new level from EquipList, so the list must hold the server's answer by the time this
// runs.
void UIUpgradePopup::SetResultPopup() {
    Shown(BaseResult, true);
    kit::PlayEffect(&SoundManager::EFFECT_UPGRADE);
    const EquipList::EquipMember* after = EquipList::Instance().GetEquip(_result_before.equipID);
    if (!after)
        Log::Warn("upgrade result: the answer no longer lists the piece");
    // If the piece is missing, the old record stands on both sides and the result shows no change
    // instead of blank rows.
    const EquipList::EquipMember shownAfter = after ? *after : _result_before;
    if (ResultIcon)
        UIItemInfo::PlaceSprite(ResultIcon, EquipDB::Instance().GetEquipImg(_result_before.equipID), {});
    Text(ResultLevelBefore, NumberFormat::Format(static_cast<int64_t>(_result_before.level), "0"));
    Text(ResultLevelAfter, NumberFormat::Format(static_cast<int64_t>(shownAfter.level), "0"));
    FillRows(_result_before, &shownAfter, 0, ResultStatTitle, ResultStatBefore, ResultStatAfter);
}

bool UIUpgradePopup::isOnPopup() const { return node && node->activeSelf(); }
bool UIUpgradePopup::isOnResult() const { return BaseResult && BaseResult->activeSelf(); }
// Hides the popup's own node and does not touch the result's flag; SetOffResult closes that
// separately, which lets the success handler raise the result first and then close the popup.
void UIUpgradePopup::SetOffPopup() {
    if (node)
        node->SetActive(false);
}
void UIUpgradePopup::SetOffResult() { Shown(BaseResult, false); }

} // namespace hero

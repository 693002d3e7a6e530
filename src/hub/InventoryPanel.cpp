/*
 * Runs the character tab: a grid of owned pieces, items or colours, a card for the selected entry,
 * a dressed preview and the action buttons. Choosing a page flows from SetInventoryType through
 * GetEntries into the grid, which selects an entry, fills the card and then refreshes buttons and
 * preview. The card is the shared selection: equipping, dismantling, upgrading and using all read
 * their target from it. Equip and dismantle share one request_, whose busy state blocks
 * conflicting actions, and after success the page is rebuilt from the updated state.
 */
#include "hub/InventoryPanel.h"

#include <algorithm>
#include <variant>

#include "hub/GuideManager.h"
#include "hub/HubRequests.h"
#include "hub/MainScene.h"
#include "hub/UIItemInfo.h"
#include "hub/UIStateInfo.h"
#include "hub/UIUpgradePopup.h"
#include "kit/NumberFormat.h"
#include "kit/PopupManager.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Resources.h"
#include "platform/engine/ScrollView.h"
#include "platform/engine/UINode.h"
#include "platform/log/Log.h"
#include "presentation/ObjectCharacter.h"
#include "protocol/NetworkManager.h"
#include "services/SoundManager.h"
#include "state/ItemList.h"
#include "state/UpgradeList.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"
#include "tables/ItemDB.h"
#include "tables/UpgradeDB.h"

namespace hero {

namespace {

// Widgets may be absent from a layout, so both overloads quietly skip null.
void Shown(Node* n, bool shown) {
    if (n)
        n->SetActive(shown);
}
template <class C>
void Shown(C* c, bool shown) {
    if (c)
        c->node->SetActive(shown);
}

// The same component carries an entry id on grid cells and a page type on tabs and worn slots. The
// value -1 does not prove a cell empty, since the first colour also has id -1; empty cells are
// told apart by their hidden ActiveBG.
int CellID(const Node* cell) {
    const UINode* u = cell ? cell->GetComponent<UINode>() : nullptr;
    return u ? u->ID : -1;
}

Image* CellIcon(Node* cell) {
    Node* n = cell ? cell->Find("ActiveBG/Icon") : nullptr;
    return n ? n->GetComponent<Image>() : nullptr;
}

// Only the first child is examined; a label placed further down is not found.
Label* FirstLabel(Node* n) {
    if (!n || n->childCount() == 0)
        return nullptr;
    return n->GetChild(0)->GetComponent<Label>();
}

bool IsColourPage(int type) {
    return type == EquipDB::EQUIP_TYPE_SKIN || type == EquipDB::EQUIP_TYPE_SHIRTS || type == EquipDB::EQUIP_TYPE_PANTS;
}

// The value in force of an account upgrade, as a whole number whatever kind its row holds.
int64_t UpgradeValueInForce(int upgradeID) {
    // Levels count from 1 but row values from 0, so level 3 reads GetValue(2). Level 0 has no
    // value in force and gives 0, and the cast drops any fraction: 2.7 becomes 2.
    const int level = UpgradeList::Instance().GetLevel(upgradeID);
    if (level <= 0)
        return 0;
    const UpgradeDB::UpgradeInfo* row = UpgradeDB::Instance().Upgrades.Find(upgradeID);
    if (!row)
        return 0;
    return std::visit([](auto v) { return static_cast<int64_t>(v); }, row->GetValue(level - 1));
}

void ShowError(int code, const std::string& message) {
    kit::ShowMessage(std::to_string(code) + " : " + message);
}

} // namespace

// ---------------------------------------------------------------- creation

void InventoryPanel::OnHubCreate() {
    InventoryTabBaseColor = Color::Parse("#5C6A8A").value_or(Color::Gray());
    // Slots are dereferenced without a check, so the list must hold no null nodes. Each slot's
    // type is read once here and captured, so its UINode must have its ID before this runs.
    for (Node* slot : InventoryCharacterCurrentEquips) {
        Button* b = slot->GetOrAddComponent<Button>();
        const int type = CellID(slot);
        b->onClick = [this, type] { OnWornSlot(type); };
    }
    // Cleared first so that a second creation does not append the colours twice.
    InventoryListColor.clear();
    for (int i = 1; i <= COLOR_COUNT; ++i)
        InventoryListColor.emplace_back(-1, -i, 0);
    // Looked up again by every hub: the resource cache keeps the pictures, and one emptied by an
    // engine reset must not leave these tables pointing at freed ones.
    for (int i = 1; i <= COLOR_COUNT; ++i) {
        InventoryColorIconsSkin[-i] = Resources::LoadSprite("UI/Character/Color/item_skin_" + std::to_string(i));
        InventoryColorIconsBody[-i] = Resources::LoadSprite("UI/Character/Color/item_color_" + std::to_string(i));
    }
    for (Node* tab : InventoryTabNodes) {
        Button* b = tab->GetOrAddComponent<Button>();
        const int type = CellID(tab);
        b->onClick = [this, type] {
            kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
            SetInventoryType(type);
        };
    }
    // Both equip buttons start the same request. Which of them is visible depends on the card, and
    // RequestEquip decides between wearing and taking off.
    if (InventoryItemBtnEquip)
        InventoryItemBtnEquip->onClick = [this] { RequestEquip(); };
    if (InventoryItemBtnEquipOne)
        InventoryItemBtnEquipOne->onClick = [this] { RequestEquip(); };
    if (InventoryItemBtnSell)
        InventoryItemBtnSell->onClick = [this] {
            kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
            OpenSellPopup();
        };
    if (InventoryItemBtnUpgrade)
        InventoryItemBtnUpgrade->onClick = [this] { OnUpgradeButton(); };
    if (InventoryItemBtnUse)
        InventoryItemBtnUse->onClick = [this] { OnUseButton(); };
    if (SellBtnConfirm)
        SellBtnConfirm->onClick = [this] { OnSellConfirm(); };
    // The icon's laid-out position is kept before any picture is placed, so each opening of the
    // popup can start from the same point.
    if (SellEquipIcon)
        SellIconPos = SellEquipIcon->node->anchoredPosition;
    Shown(SellPopup, false);
    Shown(SellResultPopup, false);
    if (UpgradePopup) {
        UpgradePopup->Init();
        // The popup reports an upgraded piece back here, so the card and, on the item page, the
        // ticket list follow it.
        UpgradePopup->onUpgraded = [this](const EquipList::EquipMember& e) { SetInventoryItemInfoAfterUpgrade(e); };
    }
    if (InventoryItemInfoRoot) {
        InventoryItemInfoRoot->Init();
        // The card starts out cleared; the first page shown fills it by selecting an entry.
        InventoryItemInfoRoot->SetClear();
    }
    if (InventoryInfoState)
        InventoryInfoState->Init();
}

void InventoryPanel::OnTabShown(TabEntry) {
    // The rebuild marker is no page: a panel left half-rebuilt starts again on the first page.
    const int remembered = InventoryCurrentType == INVENTORY_TYPE_REBUILD ? INVENTORY_TYPE_START : InventoryCurrentType;
    // The marker defeats the same-page early return in SetInventoryType, so the page is listed
    // again, and it also enables the fallback for an empty page.
    InventoryCurrentType = INVENTORY_TYPE_REBUILD;
    SetInventoryType(remembered);
    SetInventoryCharacterState();
    SetInventoryBtnState();
}

bool InventoryPanel::OnBackKey() {
    // One press closes one thing, in this order: upgrade popup, upgrade result, dismantle popup,
    // dismantle result. Returning true after the first hit stops the key from going further.
    if (UpgradePopup && UpgradePopup->isOnPopup()) {
        UpgradePopup->SetOffPopup();
        return true;
    }
    if (UpgradePopup && UpgradePopup->isOnResult()) {
        UpgradePopup->SetOffResult();
        return true;
    }
    for (Node* popup : {SellPopup, SellResultPopup})
        if (popup && popup->activeSelf()) {
            popup->SetActive(false);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- pages

std::vector<EquipList::EquipMember> InventoryPanel::GetEntries(int _type) {
    // The three colour pages share one list, so a colour's id alone does not say which page it
    // belongs to; the page type must travel with it.
    if (IsColourPage(_type))
        return InventoryListColor;
    // Items are repacked as pieces so that one grid can draw every page: the item id goes into
    // equipID and the held amount into level. Readers of this list must keep that meaning in mind.
    if (_type == INVENTORY_TYPE_ITEM) {
        InventoryItemList.clear();
        for (const ItemList::ItemMember& it : ItemList::Instance().Items)
            InventoryItemList.emplace_back(it.memberUID, it.itemID, it.amount);
        return InventoryItemList;
    }
    std::vector<EquipList::EquipMember> list;
    EquipDB& db = EquipDB::Instance();
    // A piece whose id has no table row is left out, since its page cannot be determined.
    for (const EquipList::EquipMember& e : EquipList::Instance().Equips)
        if (const EquipDB::EquipInfo* row = db.FindEquip(e.equipID); row && row->equipType == _type)
            list.push_back(e);
    return list;
}

void InventoryPanel::SetInventoryType(int _type) {
    // Tapping the tab already shown does nothing, which also keeps its scroll position and
    // selection. A caller that needs a fresh listing must set the rebuild marker first.
    if (_type == InventoryCurrentType)
        return;
    std::vector<EquipList::EquipMember> list = GetEntries(_type);
    // Entering or rebuilding on an empty page falls back to the skin colours, which are never empty.
    if (list.empty() && InventoryCurrentType == INVENTORY_TYPE_REBUILD) {
        _type = EquipDB::EQUIP_TYPE_SKIN;
        list = GetEntries(_type);
    }
    // The list and the type must change together, before the grid is drawn: the grid reads both to
    // choose icons, badges and the worn mark.
    InventoryCurrentList = std::move(list);
    InventoryCurrentType = _type;
    for (Node* tab : InventoryTabNodes) {
        const bool on = CellID(tab) == _type;
        if (Image* img = tab->GetComponent<Image>())
            img->color = on ? Color::White() : UIColorClear;
        if (Label* text = FirstLabel(tab))
            text->color = on ? Color::White() : InventoryTabBaseColor;
    }
    SetInventoryScroll();
    if (hub)
        hub->SetTutorialObj();
}

float InventoryPanel::GridHeight(int entries) {
    // Adding COLUMNS - 1 rounds the division up. If COLUMNS were 4, 9 entries would give 12 / 4 =
    // 3 rows and 8 would give 11 / 4 = 2. Short or empty pages are raised to MIN_ROWS.
    const int rows = std::max(MIN_ROWS, (std::max(entries, 0) + COLUMNS - 1) / COLUMNS);
    return static_cast<float>(rows) * CELL + 10.f;
}

void InventoryPanel::SetInventoryScroll() {
    const int n = static_cast<int>(InventoryCurrentList.size());
    if (InventoryScrollRoot) {
        // Every listing starts at the top, and movement left from the previous page is stopped
        // just below so it cannot shift the new one.
        InventoryScrollRoot->anchoredPosition.y = 0;
        InventoryScrollRoot->sizeDelta.y = GridHeight(n);
    }
    if (InventoryScroll)
        InventoryScroll->StopMovement();
    // Cells are made only when the pool is too small and are kept for later pages. With a pool of
    // 30, a page of 12 makes none and a page of 35 makes 5, provided MIN_CELLS is no larger. A
    // factory that returns null ends the loop, so the pool may stay shorter than the page.
    while (InventoryNode && InventoryScrollRoot && static_cast<int>(InventoryNodes.size()) < std::max(n, MIN_CELLS)) {
        Node* cell = InventoryNode(InventoryScrollRoot, static_cast<int>(InventoryNodes.size()));
        if (!cell)
            break;
        cell->localScale = {1.f, 1.f};
        cell->localRotation = 0.f;
        cell->GetOrAddComponent<UINode>()->ID = -1;
        if (Node* bg = cell->Find("ActiveBG")) {
            // The handler holds a NodeRef and looks the cell up at the tap, doing nothing when it
            // gets none. It passes the cell rather than an id, because a pooled cell shows
            // different entries over time.
            NodeRef ref(cell);
            bg->GetOrAddComponent<Button>()->onClick = [this, ref] {
                if (Node* c = ref.Get())
                    OnCellTap(c);
            };
        }
        InventoryNodes.push_back(cell);
    }
    if (InventorySelectEffect) {
        // Done after new cells are added, so that the marker comes after them among its siblings.
        // It stays hidden until a selected entry is found.
        InventorySelectEffect->SetAsLastSibling();
        InventorySelectEffect->SetActive(false);
    }
    SetInventoryScrollNodes();
    // An empty page returns before selecting, so the card keeps what it showed and buttons and
    // preview are not refreshed from here.
    if (n == 0)
        return;
    const int worn = NetworkManager::Instance().UserData.GetCurrentEquip(InventoryCurrentType);
    // The worn entry is selected when the page has one; otherwise index 0, the first entry,
    // stands.
    int index = 0;
    for (int i = 0; i < n; ++i)
        if (InventoryCurrentList[i].equipID == worn) {
            index = i;
            break;
        }
    // The pool can be shorter than the list when cell creation failed, so the index is checked
    // before use.
    if (index < static_cast<int>(InventoryNodes.size()))
        SetInventoryItemInfoRoot(InventoryNodes[index]);
    // Buttons and preview read the card, so they must follow the selection above.
    SetInventoryBtnState();
    SetInventoryCharacterState();
}

void InventoryPanel::SetInventoryScrollNodes() {
    const int n = static_cast<int>(InventoryCurrentList.size());
    const int type = InventoryCurrentType;
    const int worn = NetworkManager::Instance().UserData.GetCurrentEquip(type);
    const bool itemPage = type == INVENTORY_TYPE_ITEM;
    const int cardType = InventoryItemInfoRoot ? InventoryItemInfoRoot->GetCurrentType() : UIItemInfo::TYPE_NONE;
    const int cardID = InventoryItemInfoRoot ? InventoryItemInfoRoot->GetCurrentID() : -1;
    EquipDB& equips = EquipDB::Instance();
    ItemDB& items = ItemDB::Instance();
    // This always comes to the pool's size: with a pool of 30, both n = 8 and n = 40 give 30.
    // Cells left from a longer page are therefore visited and hidden, and the pool is never
    // overrun.
    const int count = std::min(std::max(n, static_cast<int>(InventoryNodes.size())), static_cast<int>(InventoryNodes.size()));
    for (int i = 0; i < count; ++i) {
        Node* cell = InventoryNodes[i];
        // Cells fill row by row, with y going negative downwards. If COLUMNS were 5, cell 7 would
        // land in column 2, row 1, at (2 * CELL + 5, -CELL - 5).
        cell->anchoredPosition = {CELL * static_cast<float>(i % COLUMNS) + 5.f,
                                  -CELL * static_cast<float>(i / COLUMNS) - 5.f};
        // Five rows always; longer pages show exactly their entries.
        const bool visible = i < SHOWN_CELLS || (n >= SHOWN_CELLS && i < n);
        cell->SetActive(visible);
        if (!visible)
            continue;
        UINode* id = cell->GetOrAddComponent<UINode>();
        Node* bg = cell->Find("ActiveBG");
        // A visible cell past the last entry remains as an empty frame. Hiding ActiveBG also takes
        // away its button, so OnCellTap is not reached with a leftover id.
        if (i >= n) {
            id->ID = -1;
            Shown(bg, false);
            continue;
        }
        const EquipList::EquipMember& entry = InventoryCurrentList[i];
        id->ID = entry.equipID;
        Shown(bg, true);
        Image* icon = CellIcon(cell);
        // The badge is the icon's first child, so a cell without an icon has no badge either.
        Label* badge = icon ? FirstLabel(icon->node) : nullptr;
        const Sprite* sprite = nullptr;
        if (type == EquipDB::EQUIP_TYPE_SKIN) {
            auto it = InventoryColorIconsSkin.find(entry.equipID);
            // A colour without an entry in the table yields a null sprite; find is used so that
            // the lookup does not insert one.
            sprite = it == InventoryColorIconsSkin.end() ? nullptr : it->second;
        } else if (IsColourPage(type)) {
            auto it = InventoryColorIconsBody.find(entry.equipID);
            sprite = it == InventoryColorIconsBody.end() ? nullptr : it->second;
        } else if (itemPage) {
            sprite = items.GetItemIcon(entry.equipID);
        } else {
            sprite = equips.GetEquipImg(entry.equipID);
        }
        UIItemInfo::PlaceSprite(icon, sprite, {});
        Shown(badge, itemPage);
        if (itemPage && badge) {
            // A ticket shows the levels it adds; other items how many are held.
            const ItemDB::ItemInfo* row = items.Items.Find(entry.equipID);
            if (row && row->itemType == ItemDB::ITEM_TYPE_UPGRADE)
                badge->SetText("+" + NumberFormat::Format(static_cast<int64_t>(row->itemLong), "0"));
            else
                badge->SetText("x" + NumberFormat::Format(static_cast<int64_t>(entry.level), "0"));
        }
        // Items are excluded explicitly, because an item id could equal a worn piece's id.
        Shown(cell->Find("ActiveBG/Equip"), !itemPage && entry.equipID == worn);
        Shown(cell->Find("ActiveBG/Value"), false);
        // Type and id must both match. Colour -3 exists on the skin, shirt and trouser pages
        // alike, so the id alone would mark a colour the card is not showing.
        if (InventorySelectEffect && type == cardType && cardID == entry.equipID) {
            InventorySelectEffect->anchoredPosition = cell->anchoredPosition;
            InventorySelectEffect->SetActive(true);
        }
    }
}

void InventoryPanel::OnCellTap(Node* cell) {
    const int id = CellID(cell);
    UIItemInfo* card = InventoryItemInfoRoot;
    // Tapping the selected entry does not refill the card, but buttons, preview and sound still
    // respond. The type is compared as well because colour ids repeat between pages.
    const bool same = card && card->GetCurrentType() == InventoryCurrentType && card->GetCurrentID() == id;
    if (!same)
        SetInventoryItemInfoRoot(cell);
    SetInventoryBtnState();
    SetInventoryCharacterState();
    kit::PlayEffect(&SoundManager::EFFECT_CLICK_INVENTORY);
}

void InventoryPanel::SetInventoryItemInfoRoot(Node* _node) {
    UIItemInfo* card = InventoryItemInfoRoot;
    if (!card || !_node)
        return;
    const int id = CellID(_node);
    // The card is filled from the live lists, not from the page's copy. An entry no longer held is
    // logged and skipped, leaving the card and the marker as they were.
    if (InventoryCurrentType == INVENTORY_TYPE_ITEM) {
        const ItemList::ItemMember* item = ItemList::Instance().GetItem(id);
        if (!item) {
            Log::Warn("inventory: item " + std::to_string(id) + " is not held");
            return;
        }
        card->SetItem(*item);
    } else if (IsColourPage(InventoryCurrentType)) {
        // The page type goes along with the id, since the id does not tell skin, shirt and
        // trousers apart.
        card->SetEquipColor(id, InventoryCurrentType);
    } else {
        const EquipList::EquipMember* piece = EquipList::Instance().GetEquip(id);
        if (!piece) {
            Log::Warn("inventory: piece " + std::to_string(id) + " is not owned");
            return;
        }
        card->SetEquip(*piece);
    }
    // Reached only after the card was filled, so the marker does not move to an entry the card
    // could not show.
    if (InventorySelectEffect) {
        InventorySelectEffect->anchoredPosition = _node->anchoredPosition;
        InventorySelectEffect->SetAsLastSibling();
        InventorySelectEffect->SetActive(true);
    }
}

void InventoryPanel::OnWornSlot(int type) {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    // Opening the slot's page also selects the worn piece, through SetInventoryScroll. If that
    // page is already open, only the sound plays.
    SetInventoryType(type);
}

// ---------------------------------------------------------------- card, preview, buttons

void InventoryPanel::SetInventoryBtnState() {
    const UIItemInfo* card = InventoryItemInfoRoot;
    const int t = card ? card->GetCurrentType() : UIItemInfo::TYPE_NONE;
    const int id = card ? card->GetCurrentID() : -1;
    const UserDatas& user = NetworkManager::Instance().UserData;
    // An item can only be used, and with no selection every button is hidden.
    if (t == UIItemInfo::TYPE_NONE || t == UIItemInfo::TYPE_ITEM) {
        Shown(InventoryItemBtnEquip, false);
        Shown(InventoryItemBtnEquipOne, false);
        Shown(InventoryItemBtnSell, false);
        Shown(InventoryItemBtnUpgrade, false);
        Shown(InventoryItemBtnUse, t == UIItemInfo::TYPE_ITEM);
        return;
    }
    if (IsColourPage(t)) {
        Shown(InventoryItemBtnEquip, false);
        Shown(InventoryItemBtnSell, false);
        Shown(InventoryItemBtnUpgrade, false);
        Shown(InventoryItemBtnUse, false);
        // A colour gets the single button, and only while it is not the one worn. The worn colour
        // has no button, so it can be replaced but not taken off here.
        Shown(InventoryItemBtnEquipOne, id != user.GetCurrentEquip(t));
        return;
    }
    // A cleared card has nothing to equip, dismantle or upgrade.
    const bool piece = t != UIItemInfo::TYPE_CLEARED && id >= 0;
    Shown(InventoryItemBtnEquip, piece);
    Shown(InventoryItemBtnSell, piece);
    Shown(InventoryItemBtnUpgrade, piece);
    Shown(InventoryItemBtnEquipOne, false);
    Shown(InventoryItemBtnUse, false);
    if (!piece || !InventoryItemBtnEquip)
        return;
    const bool worn = id == user.GetCurrentEquip(t);
    Node* btn = InventoryItemBtnEquip->node;
    if (Node* l = btn->Find("Label"))
        if (Label* label = l->GetComponent<Label>())
            label->SetText(worn ? TEXT_UNEQUIP : TEXT_EQUIP);
    // The same button both wears and takes off; the effect shows only when it offers to wear the
    // piece.
    Shown(btn->Find("EffectArea"), !worn);
}

void InventoryPanel::SetInventoryCharacterState() {
    const UserDatas& u = NetworkManager::Instance().UserData;
    const UIItemInfo* card = InventoryItemInfoRoot;
    const int t = card ? card->GetCurrentType() : UIItemInfo::TYPE_NONE;
    // The preview starts from what the profile wears and then replaces one part with the card's
    // entry. Selecting a hat tries it on without equipping it, while the other six parts stay as
    // worn.
    int skin = u.skinID, body = u.shirtsID, leg = u.pantsID, face = u.faceID, hair = u.hairID, hat = u.headID,
        deco = u.decoID;
    if (t >= 0 && card) {
        const int id = card->GetCurrentID();
        switch (t) {
        case EquipDB::EQUIP_TYPE_SKIN: skin = id; break;
        case EquipDB::EQUIP_TYPE_SHIRTS: body = id; break;
        case EquipDB::EQUIP_TYPE_PANTS: leg = id; break;
        case EquipDB::EQUIP_TYPE_HAIR: hair = id; break;
        case EquipDB::EQUIP_TYPE_FACE: face = id; break;
        case EquipDB::EQUIP_TYPE_HEAD: hat = id; break;
        case EquipDB::EQUIP_TYPE_DECO: deco = id; break;
        default: break;
        }
    }
    if (InventoryCharacter)
        InventoryCharacter->SetCharacter(skin, body, leg, face, hair, hat, deco);
    EquipDB& db = EquipDB::Instance();
    // Unlike the preview, these slots show only what is really worn. Each slot expects its
    // placeholder as child 0 and its picture as child 1, and just one of the two is visible when
    // both exist.
    for (Node* slot : InventoryCharacterCurrentEquips) {
        const int worn = u.GetCurrentEquip(CellID(slot));
        // A slot with nothing worn (a colour, or an id without a picture) keeps its placeholder.
        const Sprite* sprite = worn < 0 ? nullptr : db.GetEquipImg(worn);
        Node* placeholder = slot->childCount() > 0 ? slot->GetChild(0) : nullptr;
        Image* image = slot->childCount() > 1 ? slot->GetChild(1)->GetComponent<Image>() : nullptr;
        Shown(placeholder, sprite == nullptr);
        if (image) {
            if (sprite)
                UIItemInfo::PlaceSprite(image, sprite, {});
            else
                image->node->SetActive(false);
        }
    }
    if (InventoryInfoState && card)
        InventoryInfoState->SetState(*card);
}

const EquipList::EquipMember* InventoryPanel::SelectedPiece() const {
    const UIItemInfo* card = InventoryItemInfoRoot;
    // The piece is looked up afresh in the equipment list, and the result is null when it is no
    // longer owned. The pointer leads into shared state, so callers use it at once and keep only
    // the id for later steps.
    if (!card || !card->ShowsEquip())
        return nullptr;
    return EquipList::Instance().GetEquip(card->GetCurrentID());
}

// ---------------------------------------------------------------- equip

void InventoryPanel::RequestEquip() {
    const UIItemInfo* card = InventoryItemInfoRoot;
    // Ignoring taps while a request is out keeps a double tap from sending a second one, which
    // could reverse the first.
    if (!card || request_.busy())
        return;
    const int t = card->GetCurrentType();
    const int id = card->GetCurrentID();
    // Only a colour or a piece can be worn; a cleared card, an item or nothing does nothing.
    const bool colour = IsColourPage(t) && id < 0;
    if (!colour && (t < EquipDB::EQUIP_TYPE_SKIN || id < 0 || !SelectedPiece()))
        return;
    // Equipping what is already worn means taking it off. The decision, id and type are copied
    // into the callbacks, so a later change of selection does not alter this request.
    const bool unequip = id == NetworkManager::Instance().UserData.GetCurrentEquip(t);
    request_.Send(
        unequip ? "unequip" : "equip",
        [unequip, id, t](auto ok, auto err, auto fail) {
            NetworkManager& net = NetworkManager::Instance();
            // Taking off needs only the slot type, whereas wearing names the piece as well.
            if (unequip)
                net.RequestUnEquipItem(t, std::move(ok), std::move(err), std::move(fail));
            else
                net.RequestEquipItem(id, t, std::move(ok), std::move(err), std::move(fail));
        },
        HubRequests::EquipItem,
        [this, unequip](const JsonValue&) {
            // The answer's body is not read here; the page is drawn again from the profile. The
            // hub's own characters are dressed separately, as they lie outside this panel.
            Redraw();
            if (!unequip)
                kit::PlayEffect(&SoundManager::EFFECT_EQUIP);
            if (hub)
                hub->DressMainCharacters();
        },
        [](int code, const std::string& message) { ShowError(code, message); },
        // A tap that failed must not look ignored.
        [](const std::string& shown) { kit::ShowMessage(shown); });
}

void InventoryPanel::Redraw() {
    // The whole tab is rebuilt from the new profile; while another tab shows, entering it does.
    if (hub && hub->_current_state == MainScene::BtnStateCharacter) {
        hub->RedrawCurrentTab();
        return;
    }
    // With a hub showing another tab, nothing is drawn now. Without a hub there is no one to
    // redraw the tab, so the panel runs its own entry step.
    if (!hub)
        OnTabShown(TabEntry::Forced);
}

// ---------------------------------------------------------------- dismantling

int InventoryPanel::GetSellAmount(const EquipList::EquipMember& _equip) {
    const int grade = EquipDB::Instance().GetEquip(_equip.equipID).equipGrade;
    // The sum is made in 64 bits and then limited to int. A table amount of 2147483640 with a
    // bonus of 100 gives 2147483647 instead of wrapping to a negative number.
    const int64_t amount = static_cast<int64_t>(ConfigDB::Instance().GetEquipSellAmount(grade, _equip.level)) +
                           UpgradeValueInForce(UpgradeDB::UPGRADE_ID_EQUIP_DISASSEMBLE_ADD);
    return static_cast<int>(std::clamp<int64_t>(amount, INT32_MIN, INT32_MAX));
}

int64_t InventoryPanel::GetSellPrice(const EquipList::EquipMember& _equip) {
    // The price depends on grade and level alone; the dismantling upgrade raises the amount, not
    // this.
    const int grade = EquipDB::Instance().GetEquip(_equip.equipID).equipGrade;
    return ConfigDB::Instance().GetEquipSellPrice(grade, _equip.level);
}

void InventoryPanel::OpenSellPopup() {
    const EquipList::EquipMember* piece = SelectedPiece();
    // While an equip answer is outstanding the card may be about to change.
    if (!piece || request_.busy())
        return;
    // The id is remembered so that the later confirmation acts on the piece shown in this popup,
    // even if the card changes meanwhile.
    _sell_current_equip = piece->equipID;
    const Sprite* sprite = EquipDB::Instance().GetEquipImg(piece->equipID);
    UIItemInfo::PlaceSprite(SellEquipIcon, sprite, SellIconPos);
    // The result popup is filled now, while the piece is still owned; after the sale its level
    // could no longer be looked up.
    UIItemInfo::PlaceSprite(SellResultEquipIcon, sprite, {});
    const std::string amount = NumberFormat::Format(static_cast<int64_t>(GetSellAmount(*piece)), "0");
    if (SellTxtAmount)
        SellTxtAmount->SetText(amount);
    if (SellTxtPrice)
        SellTxtPrice->SetText(NumberFormat::Format(static_cast<int64_t>(GetSellPrice(*piece)), "0"));
    if (SellResultLabel) {
        std::string text = TEXT_SELL_RESULT;
        // TEXT_SELL_RESULT must contain {0}. Without it find returns npos and replace throws
        // std::out_of_range.
        text.replace(text.find("{0}"), 3, amount);
        SellResultLabel->SetText(text);
    }
    Shown(SellResultPopup, false);
    Shown(SellPopup, true);
}

void InventoryPanel::OnSellConfirm() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    // The id is -1 again after a completed sale, so another press asks nothing.
    if (_sell_current_equip < 0)
        return;
    // Nothing is sent yet: the request goes out only from the popup's callback, and without a
    // popup manager no sale happens.
    if (PopupManager* pm = PopupManager::Instance)
        pm->SetPopup(TEXT_SELL_CONFIRM, [this] { RequestSell(); }, false, TEXT_SELL_OK, TEXT_SELL_CANCEL);
}

void InventoryPanel::RequestSell() {
    const int id = _sell_current_equip;
    // Time has passed since the popup opened, so ownership is checked again before sending.
    if (id < 0 || !EquipList::Instance().GetEquip(id))
        return;
    // No refusal or failure callback is given, so both are reported as the SellEquip options say.
    // The popup then stays open with its id kept, ready for another try.
    request_.Send(
        "dismantle",
        [id](auto ok, auto err, auto fail) {
            NetworkManager::Instance().RequestSellEquip(id, std::move(ok), std::move(err), std::move(fail));
        },
        HubRequests::SellEquip,
        [this](const JsonValue&) {
            Shown(SellPopup, false);
            Shown(SellResultPopup, true);
            // The id and the card are cleared before the redraw, because both still name the piece
            // that is gone. The redraw then selects a remaining entry.
            _sell_current_equip = -1;
            if (InventoryItemInfoRoot)
                InventoryItemInfoRoot->SetClear();
            Redraw();
            if (GuideManager::Instance)
                GuideManager::Instance->SetGuide();
            kit::PlayEffect(&SoundManager::EFFECT_SELL_EQUIP);
        });
}

// ---------------------------------------------------------------- upgrade and use

void InventoryPanel::OnUpgradeButton() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    const EquipList::EquipMember* piece = SelectedPiece();
    // The upgrade popup does not open while an equip or dismantle answer is pending, since that
    // answer may change the piece.
    if (piece && UpgradePopup && !request_.busy())
        UpgradePopup->SetEquip(*piece);
}

void InventoryPanel::OnUseButton() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    const UIItemInfo* card = InventoryItemInfoRoot;
    if (!card || card->GetCurrentType() != UIItemInfo::TYPE_ITEM || !UpgradePopup || request_.busy())
        return;
    // The popup receives a temporary item built from the card, with -1 in the first place, not a
    // record from the item list. The card's piece record supplies the last value through its
    // level.
    UpgradePopup->SetItem(ItemList::ItemMember(-1, card->GetCurrentID(), card->_current_equip->level));
}

void InventoryPanel::SetInventoryItemInfoAfterUpgrade(const EquipList::EquipMember& _equip) {
    // The card takes the new level directly. On a piece page no new listing is needed, because the
    // grid draws no levels and a later selection reads the live list.
    if (InventoryItemInfoRoot)
        InventoryItemInfoRoot->SetEquip(_equip);
    if (InventoryCurrentType == INVENTORY_TYPE_ITEM) {
        // The ticket amounts changed: the item page is listed again.
        InventoryCurrentType = INVENTORY_TYPE_REBUILD;
        // Listing again also selects an entry, so the card moves from the upgraded piece back to
        // an item. If the last item was used up, the page is empty and the skin colours open
        // instead.
        SetInventoryType(INVENTORY_TYPE_ITEM);
    }
    // The upgraded piece may be worn: the totals and the buttons follow its new level.
    SetInventoryBtnState();
    SetInventoryCharacterState();
}

} // namespace hero

/*
 * Fills one reusable detail card with an equipment piece, a colour choice or an item, or blanks
 * it. Init has to run first, since it finds the child widgets and loads the shared kind icons.
 * Each setter stores a record whose ids tell the kind apart, then shows or hides the widgets
 * itself, because the previous card may have left them in another state. For a piece, the data
 * goes from the statistics that apply, through their values at the piece's level, to formatted
 * rows. Widgets that were not found are skipped.
 */
#include "hub/UIItemInfo.h"

#include <cmath>
#include <cstdlib>

#include "kit/NumberFormat.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Sprite.h"
#include "platform/log/Log.h"
#include "tables/EquipDB.h"
#include "tables/ItemDB.h"

namespace hero {

namespace {

// This order is also the priority: GetStatRows walks it and stops at the row limit, so later
// entries are the ones dropped.
constexpr int STAT_ORDER[] = {EquipDB::EQUIP_STAT_ATK,      EquipDB::EQUIP_STAT_DEF,     EquipDB::EQUIP_STAT_EVA,
                              EquipDB::EQUIP_STAT_CRI_RATE, EquipDB::EQUIP_STAT_CRI_ATK, EquipDB::EQUIP_STAT_SP};

// Brings integer and fractional columns to one type so that a single test against 0 serves all of
// them. An unknown statistic gives 0 and so gets no row.
double BaseValue(const EquipDB::EquipInfo& row, int stat) {
    switch (stat) {
    case EquipDB::EQUIP_STAT_ATK: return static_cast<double>(row.equipAttackPoint);
    case EquipDB::EQUIP_STAT_DEF: return row.equipDefencePoint;
    case EquipDB::EQUIP_STAT_EVA: return row.equipEvasionPoint;
    case EquipDB::EQUIP_STAT_CRI_RATE: return row.equipCriticalRatePoint;
    case EquipDB::EQUIP_STAT_CRI_ATK: return static_cast<double>(row.equipCriticalAttackPoint);
    case EquipDB::EQUIP_STAT_SP: return static_cast<double>(row.equipSuperPowerPoint);
    default: return 0;
    }
}

// A missing child is logged and gives null, which the helpers below accept, so a card with fewer
// parts still works. A child that exists but lacks the component is not logged.
template <class T>
T* ChildComponent(Node* root, const char* path) {
    Node* n = root ? root->Find(path) : nullptr;
    if (!n) {
        Log::Warn(std::string("item card: no child ") + path);
        return nullptr;
    }
    return n->GetComponent<T>();
}

// Looks at child 0 alone and does not search on. The name's icon, each row's icon and the
// picture's badge must therefore be the first child of their parent.
template <class T>
T* FirstChildComponent(Node* parent) {
    if (!parent || parent->childCount() == 0)
        return nullptr;
    return parent->GetChild(0)->GetComponent<T>();
}

// Two overloads with one name: a Node pointer picks this one, a component pointer the template,
// which switches the component's whole node and so its children too.
void SetShown(Node* n, bool shown) {
    if (n)
        n->SetActive(shown);
}
template <class C>
void SetShown(C* c, bool shown) {
    if (c)
        c->node->SetActive(shown);
}

void SetText(Label* label, std::string text) {
    if (label)
        label->SetText(std::move(text));
}

} // namespace

// The picture names do not follow the constants throughout: shirts use "body" and the head piece
// uses "hat".
std::string UIItemInfo::KindIconPath(int key) {
    switch (key) {
    case EquipDB::EQUIP_TYPE_SKIN: return "Hero/Equips/equip_type_skin";
    case EquipDB::EQUIP_TYPE_SHIRTS: return "Hero/Equips/equip_type_body";
    case EquipDB::EQUIP_TYPE_PANTS: return "Hero/Equips/equip_type_pants";
    case EquipDB::EQUIP_TYPE_HAIR: return "Hero/Equips/equip_type_hair";
    case EquipDB::EQUIP_TYPE_FACE: return "Hero/Equips/equip_type_face";
    case EquipDB::EQUIP_TYPE_HEAD: return "Hero/Equips/equip_type_hat";
    case EquipDB::EQUIP_TYPE_DECO: return "Hero/Equips/equip_type_deco";
    case TYPE_ITEM: return "Hero/Equips/equip_type_item";
    default: return "";
    }
}

void UIItemInfo::Init() {
    ItemInfoName = ChildComponent<Label>(node, "Name");
    // The icon hangs under the name label, so hiding the name hides the icon with it.
    ItemInfoNameIcon = ItemInfoName ? FirstChildComponent<Image>(ItemInfoName->node) : nullptr;
    ItemInfoLevel = ChildComponent<Label>(node, "Level");
    ItemInfoIcon = ChildComponent<Image>(node, "ItemIcon");
    ItemInfoStat1 = ChildComponent<Label>(node, "Stat1");
    ItemInfoStat2 = ChildComponent<Label>(node, "Stat2");
    ItemInfoStat3 = ChildComponent<Label>(node, "Stat3");
    ItemInfoExplain = ChildComponent<Label>(node, "Explain");
    ItemInfoSkinBG = node ? node->Find("SkinBG") : nullptr;
    ItemInfoSkin = ChildComponent<Image>(node, "SkinBG/SkinIcon");
    // From here GetCurrentType() gives -1 (cleared) and no longer TYPE_NONE, which is how callers
    // can tell an empty card from one that was not initialised.
    _current_equip = EquipList::EquipMember(-1, -1, -1);
    // The place set by the layout is remembered once, because each picture brings its own pivot
    // and has to be put back at this same point.
    if (ItemInfoIcon)
        _icon_pos = ItemInfoIcon->node->anchoredPosition;
    // Looked up again for every card: the resource cache keeps the pictures, and a cache that was
    // emptied (an engine reset) must not leave this table pointing at freed ones.
    for (int key : {1, 2, 3, 4, 5, 6, 7, TYPE_ITEM})
        ItemInfoIconImgs[key] = Resources::LoadSprite(KindIconPath(key));
}

void UIItemInfo::ShowNameIcon(int key) {
    SetShown(ItemInfoName, true);
    if (!ItemInfoNameIcon)
        return;
    // Uses find and not the index operator, which would add an empty entry to the map shared by
    // all cards. A key without a picture, such as the 0 passed for an unknown piece, hides the
    // icon and leaves the name visible.
    auto it = ItemInfoIconImgs.find(key);
    const Sprite* s = it == ItemInfoIconImgs.end() ? nullptr : it->second;
    ItemInfoNameIcon->sprite = s;
    ItemInfoNameIcon->node->SetActive(s != nullptr);
}

// An id missing from the table still becomes the current record, but the card then has an empty
// name and description and no statistic rows.
void UIItemInfo::SetEquip(const EquipList::EquipMember& _equip) {
    _current_equip = _equip;
    EquipDB& db = EquipDB::Instance();
    const EquipDB::EquipInfo* row = db.FindEquip(_equip.equipID);
    ShowNameIcon(row ? row->equipType : 0);
    SetShown(ItemInfoLevel, true);
    SetShown(ItemInfoExplain, true);
    SetShown(ItemInfoSkinBG, false);
    SetText(ItemInfoName, row ? row->equipName : "");
    SetText(ItemInfoExplain, row ? row->equipDesc : "");
    SetText(ItemInfoLevel, "Lv." + std::to_string(_equip.level));
    if (ItemInfoIcon) {
        PlaceSprite(ItemInfoIcon, db.GetEquipImg(_equip.equipID), _icon_pos);
        // The picture's first child is the badge that SetItem uses. It is hidden here so that an
        // item's "+n" does not stay on a piece.
        SetShown(FirstChildComponent<Label>(ItemInfoIcon->node), false);
    }
    // Which rows appear depends on the base values in the table, while the numbers in them are for
    // the piece's own level.
    ShowStats(GetStatRows(_equip.equipID), _equip);
}

// Label i shows stats[i], and labels past the end of the list are switched off. With two
// statistics the third label is hidden, so nothing from the last card remains.
void UIItemInfo::ShowStats(const std::vector<int>& stats, const EquipList::EquipMember& piece) {
    auto labels = StatLabels();
    EquipDB& db = EquipDB::Instance();
    for (size_t i = 0; i < labels.size(); ++i) {
        Label* row = labels[i];
        if (!row)
            continue;
        if (i >= stats.size()) {
            row->node->SetActive(false);
            continue;
        }
        const int stat = stats[i];
        row->node->SetActive(true);
        row->SetText(FormatStatRow(stat, GetStatValue(piece.equipID, piece.level, stat)));
        if (Image* icon = FirstChildComponent<Image>(row->node)) {
            icon->sprite = db.GetStatIcon(stat);
            // An image without a sprite would draw as a plain rectangle, so it is hidden instead.
            icon->node->SetActive(icon->sprite != nullptr);
        }
    }
}

void UIItemInfo::SetEquipColor(int _id, int _type) {
    // The colour id goes in the equipment id slot and the kind in the level slot. GetCurrentType
    // reads the kind back from there when the id is negative.
    _current_equip = EquipList::EquipMember(-1, _id, _type);
    ShowNameIcon(_type);
    SetShown(ItemInfoLevel, false);
    SetShown(ItemInfoExplain, false);
    // A colour is shown through the skin picture on its own background, so the normal picture
    // gives way to it.
    SetShown(ItemInfoIcon, false);
    for (Label* row : StatLabels())
        SetShown(row, false);
    SetShown(ItemInfoSkinBG, true);
    const char* prefix = _type == EquipDB::EQUIP_TYPE_SKIN     ? "피부색상 "
                         : _type == EquipDB::EQUIP_TYPE_SHIRTS ? "슈트 상의 "
                         : _type == EquipDB::EQUIP_TYPE_PANTS  ? "슈트 하의 "
                                                               : nullptr;
    // The guard keeps a null prefix out of the string concatenation. The sign of the id is dropped
    // for display, so -3 reads as 3, and widening to long long first keeps the smallest int from
    // overflowing in abs.
    if (prefix)
        SetText(ItemInfoName, prefix + std::to_string(std::abs(static_cast<long long>(_id))));
    if (ItemInfoSkin) {
        const Sprite* s = EquipDB::Instance().GetEquipAnimation(_type, _id, 1);
        ItemInfoSkin->sprite = s;
        ItemInfoSkin->node->SetActive(s != nullptr);
    }
}

void UIItemInfo::SetItem(const ItemList::ItemMember& _item) {
    // ITEM_MEMBER marks the record as an item, since an item id alone could be mistaken for an
    // equipment id. The amount takes the level slot.
    _current_equip = EquipList::EquipMember(ITEM_MEMBER, _item.itemID, _item.amount);
    ItemDB& items = ItemDB::Instance();
    const ItemDB::ItemInfo* row = items.Items.Find(_item.itemID);
    ShowNameIcon(TYPE_ITEM);
    SetShown(ItemInfoLevel, true);
    for (Label* row : StatLabels())
        SetShown(row, false);
    SetShown(ItemInfoExplain, false);
    SetShown(ItemInfoSkinBG, false);
    SetText(ItemInfoName, row ? row->itemName : "");
    Label* badge = ItemInfoIcon ? FirstChildComponent<Label>(ItemInfoIcon->node) : nullptr;
    if (ItemInfoIcon)
        PlaceSprite(ItemInfoIcon, items.GetItemIcon(_item.itemID), _icon_pos);
    // Shown again here because SetEquip hides it.
    SetShown(badge, true);
    // Every item shows how many are held; only a ticket has levels for the badge.
    SetText(ItemInfoLevel, "x" + std::to_string(_item.amount));
    // An upgrade item with itemLong 5 gets the badge "+5". Other items get an empty text, which
    // wipes the badge of the item shown before.
    if (row && row->itemType == ItemDB::ITEM_TYPE_UPGRADE)
        SetText(badge, "+" + std::to_string(row->itemLong));
    else
        SetText(badge, "");
}

// The widgets keep their old text and pictures and are just hidden; the next setter overwrites
// what it shows.
void UIItemInfo::SetClear() {
    _current_equip = EquipList::EquipMember(-1, -1, -1);
    SetShown(ItemInfoName, false);
    SetShown(ItemInfoLevel, false);
    SetShown(ItemInfoIcon, false);
    for (Label* row : StatLabels())
        SetShown(row, false);
    SetShown(ItemInfoExplain, false);
    SetShown(ItemInfoSkinBG, false);
}

int UIItemInfo::GetCurrentType() const {
    if (!_current_equip)
        return TYPE_NONE;
    // The order of the tests matters. A negative id is either the cleared record, whose level slot
    // gives -1, or a colour, whose level slot holds its kind: (-1, -3, 2) gives 2. Items come
    // next, before their id could be looked up as equipment.
    if (_current_equip->equipID < 0)
        return _current_equip->level;
    if (_current_equip->memberUID == ITEM_MEMBER)
        return TYPE_ITEM;
    return EquipDB::Instance().GetEquip(_current_equip->equipID).equipType;
}

bool UIItemInfo::ShowsEquip() const {
    // The id test rules out cleared cards and negative colour ids, the member test rules out
    // items, whose ids can be positive.
    return _current_equip && _current_equip->equipID > 0 && _current_equip->memberUID != ITEM_MEMBER;
}

// Returns an empty list for an unknown id. A piece with attack, evasion, critical attack and super
// power yields the first three, and super power is left out.
std::vector<int> UIItemInfo::GetStatRows(int equipID) {
    std::vector<int> rows;
    const EquipDB::EquipInfo* row = EquipDB::Instance().FindEquip(equipID);
    if (!row)
        return rows;
    for (int stat : STAT_ORDER) {
        if (BaseValue(*row, stat) != 0)
            rows.push_back(stat);
        if (static_cast<int>(rows.size()) == STAT_ROWS)
            break;
    }
    return rows;
}

bool UIItemInfo::IsIntegerStat(int stat) {
    return stat == EquipDB::EQUIP_STAT_ATK || stat == EquipDB::EQUIP_STAT_CRI_ATK || stat == EquipDB::EQUIP_STAT_SP;
}

// Builds a temporary piece with no member id, so any level can be asked for, a preview of the next
// one for example, without touching an owned piece. Integer statistics use the integer getter to
// avoid float rounding.
double UIItemInfo::GetStatValue(int equipID, int level, int stat) {
    EquipList::EquipMember piece(-1, equipID, level);
    return IsIntegerStat(stat) ? static_cast<double>(piece.GetCurrentStatL(stat))
                               : static_cast<double>(piece.GetCurrentStatF(stat));
}

// Reads the per-level column as it stands, without regard to a piece's current level. An unknown
// piece or statistic gives 0.
double UIItemInfo::GetStatGain(int equipID, int stat) {
    const EquipDB::EquipInfo* row = EquipDB::Instance().FindEquip(equipID);
    if (!row)
        return 0;
    switch (stat) {
    case EquipDB::EQUIP_STAT_ATK: return static_cast<double>(row->addAttackPointPerLevel);
    case EquipDB::EQUIP_STAT_DEF: return row->addDefencePointPerLevel;
    case EquipDB::EQUIP_STAT_EVA: return row->addEvasionPointPerLevel;
    case EquipDB::EQUIP_STAT_CRI_RATE: return row->addCriticalRatePointPerLevel;
    case EquipDB::EQUIP_STAT_CRI_ATK: return static_cast<double>(row->addCriticalAttackPointPerLevel);
    case EquipDB::EQUIP_STAT_SP: return static_cast<double>(row->addSuperPowerPointPerLevel);
    default: return 0;
    }
}

// Gives the bare number, without name or percent sign. Integer kinds are rounded to the nearest
// whole, so 2.5 becomes 3; the others keep at most two decimals.
std::string UIItemInfo::FormatStat(int stat, double value) {
    if (IsIntegerStat(stat))
        return NumberFormat::Format(static_cast<int64_t>(static_cast<int64_t>(std::llround(value))), "0");
    return NumberFormat::Format(static_cast<double>(value), "0.##");
}

std::string UIItemInfo::FormatStatRow(int stat, double value) {
    // One pattern serves both kinds, since "0.##" prints no decimals for a whole number. A
    // fractional statistic of 3.5 ends in "+3.5%", an integer one of 120 in "+120".
    std::string text = EquipDB::Instance().GetStatName(stat) + "+" + NumberFormat::Format(static_cast<double>(value), "0.##");
    if (!IsIntegerStat(stat))
        text += "%";
    return text;
}

void UIItemInfo::PlaceSprite(Image* image, const Sprite* sprite, Vector2 position) {
    if (!image)
        return;
    image->sprite = sprite;
    if (!sprite) {
        image->node->SetActive(false);
        return;
    }
    // The anchored position places the pivot, so the pivot has to be the sprite's own for pictures
    // of different shapes to line up on the same point.
    image->node->pivot = sprite->pivot;
    image->node->anchoredPosition = position;
    image->node->SetActive(true);
}

} // namespace hero

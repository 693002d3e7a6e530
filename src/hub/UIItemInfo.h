#pragma once
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Vector2.h"
#include "state/EquipList.h"
#include "state/ItemList.h"

namespace hero {

class Image;
class Label;
class Node;
struct Sprite;

// The detail card of one selected thing in the inventory or the shop: an equipment piece, a
// colour choice for skin or suit, or an item. What it shows is kept as an equipment record:
// nothing (-1, -1, -1), a piece (its record), a colour (-1, colour id, kind), an item (-2, item
// id, amount).
class UIItemInfo : public Behaviour {
public:
    static constexpr int TYPE_NONE = -99;
    static constexpr int TYPE_CLEARED = -1;
    static constexpr int TYPE_ITEM = -2;
    // Member id that marks an item record.
    static constexpr int64_t ITEM_MEMBER = -2;
    // At most this many statistic rows are shown for a piece.
    static constexpr int STAT_ROWS = 3;

    Label* ItemInfoName = nullptr;
    Image* ItemInfoNameIcon = nullptr;
    Label* ItemInfoLevel = nullptr;
    Image* ItemInfoIcon = nullptr;
    Label* ItemInfoStat1 = nullptr;
    Label* ItemInfoStat2 = nullptr;
    Label* ItemInfoStat3 = nullptr;
    Label* ItemInfoExplain = nullptr;
    Node* ItemInfoSkinBG = nullptr;
    Image* ItemInfoSkin = nullptr;
    Vector2 _icon_pos{};
    // Empty until Init: GetCurrentType() is then TYPE_NONE.
    std::optional<EquipList::EquipMember> _current_equip;
    // Kind icons by equipment kind, -2 for items; shared by every card (refreshed by Init).
    static inline std::map<int, const Sprite*> ItemInfoIconImgs;

    // Builds a card of `size` at `pos` under `parent` ("Name", "Level", "ItemIcon", "Stat1".."Stat3",
    // "Explain", "SkinBG/SkinIcon"); Init is the caller's (the hub calls it when it starts).
    static UIItemInfo* Build(Node* parent, const std::string& name, Vector2 pos, Vector2 size);

    // Finds the children by name, holds the empty record, remembers the picture position and
    // loads the kind icons once.
    void Init();
    void SetEquip(const EquipList::EquipMember& _equip);
    void SetEquipColor(int _id, int _type);
    void SetItem(const ItemList::ItemMember& _item);
    void SetClear();
    int GetCurrentType() const;

    // The selected id (equipment, colour or item id), -1 when nothing is shown.
    int GetCurrentID() const { return _current_equip ? _current_equip->equipID : -1; }
    // True when the card shows an owned or offered equipment piece (not a colour or an item).
    bool ShowsEquip() const;

    // The statistics of a piece whose level-1 value is not zero, in the fixed order attack,
    // defence, evasion, critical rate, critical damage, super power; at most the first three.
    static std::vector<int> GetStatRows(int equipID);
    // A statistic of a piece at a level, as a double (integer statistics are exact below 2^53).
    static double GetStatValue(int equipID, int level, int stat);
    // The gain of a statistic per level.
    static double GetStatGain(int equipID, int stat);
    // Whether a statistic is one of the integer kinds (attack, critical damage, super power).
    static bool IsIntegerStat(int stat);
    // "{0}" for an integer statistic, "{0:0.##}" for the others.
    static std::string FormatStat(int stat, double value);
    // The row text: name, "+", value, and "%" for defence, evasion and critical rate.
    static std::string FormatStatRow(int stat, double value);
    // Puts a sprite on an image so that the sprite's own pivot sits at `position`; hides the
    // image when there is no sprite (a plain rectangle would show instead).
    static void PlaceSprite(Image* image, const Sprite* sprite, Vector2 position);
    // Kind icon path (1..7 and -2), empty for another key.
    static std::string KindIconPath(int key);

private:
    void ShowStats(const std::vector<int>& stats, const EquipList::EquipMember& piece);
    std::array<Label*, STAT_ROWS> StatLabels() const { return {ItemInfoStat1, ItemInfoStat2, ItemInfoStat3}; }
    void ShowNameIcon(int key);
};

} // namespace hero

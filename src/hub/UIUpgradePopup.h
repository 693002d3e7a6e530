#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "kit/ScreenRequest.h"
#include "platform/engine/Vector2.h"
#include "state/EquipList.h"
#include "state/ItemList.h"

namespace hero {

class Button;
class Image;
class Label;
class Node;
class Slider;
struct Sprite;
struct AudioClip;
class SoundManager;

// The popup that raises the level of an owned piece, paid either with action points (any number
// of levels the points cover) or with upgrade tickets (each adds a fixed number of levels to
// pieces of one kind). Two tabs list the candidates; a preview shows the level and up to three
// statistics before and after; a result panel shows what the server gave.
class UIUpgradePopup : public Behaviour {
public:
    static constexpr int ITEM_ID_UPGRADE_POINT = -2;
    static constexpr int ITEM_ID_NONE = -1;
    static constexpr int STATE_EQUIP = 0;
    static constexpr int STATE_ITEM = 1;
    static constexpr float CELL = 73.f;
    static constexpr int COLUMNS = 5;
    static constexpr int MIN_CELLS = 10;
    static constexpr int EQUIP_MIN_ROWS = 3;
    static constexpr int ITEM_MIN_ROWS = 2;
    // No piece takes more levels than this in one upgrade, so the price list never grows past it
    // even when a configured step costs nothing.
    static constexpr int PRICE_LIST_MAX = 99;
    static constexpr const char* TEXT_SELECT_ITEM = "사용할 아이템을 선택해주세요.";
    static constexpr const char* TEXT_SELECT_EQUIP = "강화할 장비를 선택해주세요.";

    // Widgets, supplied by the scene's layout.
    Node* BaseEquip = nullptr;
    Node* BaseItem = nullptr;
    Node* BaseInfo = nullptr;
    Node* BaseSelectEffect = nullptr;
    Label* TxtExplain = nullptr;
    Button* BaseEquipBtn = nullptr;
    Button* BaseItemBtn = nullptr;
    Button* BtnUpgrade = nullptr;
    Button* BtnClose = nullptr;

    int _current_type = -1;
    Image* EquipCurrentImg = nullptr;
    Vector2 EquipCurrentImgPos{};
    Node* EquipListRoot = nullptr;
    // Makes one grid cell (an "ActiveBG" button with "Icon", "Equip" and "Value") under a root.
    using CellFactory = std::function<Node*(Node* root, int index)>;
    CellFactory EquipNode;
    std::vector<Node*> EquipNodes;
    Node* EquipSelectEffect = nullptr;
    std::vector<EquipList::EquipMember> EquipCurrentList;
    EquipList::EquipMember _current_equip{-1, -1, -1};

    Image* ItemCurrentImg = nullptr;
    const Sprite* ItemImgPt = nullptr;
    Node* ItemListRoot = nullptr;
    CellFactory ItemNode;
    std::vector<Node*> ItemNodes;
    Node* ItemSelectEffect = nullptr;
    std::vector<ItemList::ItemMember> ItemCurrentList;
    ItemList::ItemMember _current_item{-1, ITEM_ID_NONE, 0};
    std::vector<int> _current_item_pt_price_list;
    Slider* ItemAmountSlider = nullptr;
    Label* ItemAmountLabel = nullptr;

    Node* BaseResult = nullptr;

    // Preview texts, found in Init under BaseInfo.
    Label* LevelTitle = nullptr;
    Label* LevelBefore = nullptr;
    Label* LevelAfter = nullptr;
    std::array<Label*, 3> StatTitle{};
    std::array<Label*, 3> StatBefore{};
    std::array<Label*, 3> StatAfter{};
    Image* InfoIcon = nullptr;
    // Result texts, found in Init under BaseResult.
    Image* ResultIcon = nullptr;
    Label* ResultLevelBefore = nullptr;
    Label* ResultLevelAfter = nullptr;
    std::array<Label*, 3> ResultStatTitle{};
    std::array<Label*, 3> ResultStatBefore{};
    std::array<Label*, 3> ResultStatAfter{};

    // After a successful upgrade, with the player's updated record of the piece.
    std::function<void(const EquipList::EquipMember&)> onUpgraded;

    // Builds the popup and its result panel over `parent` (both hidden after Init); the widget
    // fields are set, the named texts are found by Init.
    static UIUpgradePopup* Build(Node* parent);
    // A grid cell (pivot top-left): a slot frame and "ActiveBG" (the tap area) with "Icon" (its first
    // child a badge label), "Equip" (the worn mark) and "Value". Shared with the inventory grid.
    static Node* BuildCell(Node* root, const std::string& prefix, int index);

    void Init();
    void SetEquip(const EquipList::EquipMember& _equip);
    void SetItem(const ItemList::ItemMember& _item);
    void SetState(int _state);
    void SetCurrentEquip(const EquipList::EquipMember& _equip);
    void SetCurrentItem(const ItemList::ItemMember& _item);
    void SetUpgrade();
    void SetResultPopup();
    void SetItemAmountLabel(float value);
    void SetInfo();
    void setUpgradEquipPriceList(int actionPoint, int equipID, int equipLevel);

    bool isOnPopup() const;
    // Whether an upgrade answer is outstanding.
    bool isRequesting() const { return request_.busy(); }
    bool isOnResult() const;
    void SetOffPopup();
    void SetOffResult();

    // The cumulative action-point prices of 1, 2, 3 ... further levels from `equipLevel`, as many
    // as `actionPoint` pays for. A free step is listed at no cost; a negative cost ends the list,
    // and so does PRICE_LIST_MAX entries.
    static std::vector<int> BuildPriceList(int actionPoint, int equipGrade, int equipLevel);
    // Height of a grid's content for `candidates` cells: whole rows, never fewer than `minRows`.
    static float GridHeight(int candidates, int minRows);
    // Levels the slider's value stands for with the selected means.
    int GetPreviewLevels() const;
    // The text SetItemAmountLabel shows.
    std::string GetAmountText(float value) const;

private:
    void BuildEquipGrid();
    void BuildItemGrid();
    void OnEquipCell(Node* cell);
    void OnItemCell(Node* cell);
    void OnSlider(float value);
    void ShowMeansPicture(Image* image, const ItemList::ItemMember& item);
    ItemList::ItemMember PointEntry() const;
    void FillRows(const EquipList::EquipMember& before, const EquipList::EquipMember* after, int levels,
                  const std::array<Label*, 3>& titles, const std::array<Label*, 3>& befores,
                  const std::array<Label*, 3>& afters);
    void Grow(std::vector<Node*>& cells, const CellFactory& make, Node* root, int count, void (UIUpgradePopup::*onTap)(Node*));

    EquipList::EquipMember _result_before{-1, -1, -1};
    ScreenRequest request_{this};
};

} // namespace hero

#pragma once
#include <functional>
#include <map>
#include <vector>

#include "hub/HubPanel.h"
#include "kit/ScreenRequest.h"
#include "platform/engine/Color.h"
#include "platform/engine/Vector2.h"
#include "state/EquipList.h"

namespace hero {

class Button;
class Image;
class Label;
class Node;
class ObjectCharacter;
class ScrollView;
class UIItemInfo;
class UIStateInfo;
class UIUpgradePopup;
struct Sprite;

// Controller of the inventory tab (BaseCharacter): one page of the player's belongings in a
// four-column grid (pieces of one kind, a colour page or the items), a preview hero wearing the
// selected entry, the worn pieces, the item card with its actions (equip or unequip, wear a
// colour, dismantle, upgrade, use an item) and the stat totals.
// Its layout is built by Build (in InventoryPanelLayout.cpp) under the root the hub frame made.
class InventoryPanel : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseCharacter";

    static constexpr int INVENTORY_TYPE_ITEM = -2;
    // Not a page: forces the next selection to rebuild.
    static constexpr int INVENTORY_TYPE_REBUILD = -1;
    static constexpr int INVENTORY_TYPE_START = 7;
    static constexpr int COLOR_COUNT = 16;
    static constexpr float CELL = 73.f;
    static constexpr int COLUMNS = 4;
    static constexpr int MIN_ROWS = 5;
    // Cells made before any page needs more, and cells a short page shows (5 rows of 4).
    static constexpr int MIN_CELLS = 24;
    static constexpr int SHOWN_CELLS = 20;

    static constexpr const char* TEXT_EQUIP = "장착";
    static constexpr const char* TEXT_UNEQUIP = "해제";
    static constexpr const char* TEXT_SELL_CONFIRM = "분해한 장비는 다시 사용할 수 없습니다. 계속 하시겠습니까?";
    static constexpr const char* TEXT_SELL_OK = "분해";
    static constexpr const char* TEXT_SELL_CANCEL = "취소";
    static constexpr const char* TEXT_SELL_RESULT = "장비를 분해하고 {0} 강화석을 획득하였습니다.";

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static InventoryPanel* Build(Node* root);

    Node* Root = nullptr;

    // ---- pages and grid ----
    int InventoryCurrentType = INVENTORY_TYPE_START;
    std::vector<EquipList::EquipMember> InventoryCurrentList;
    std::vector<EquipList::EquipMember> InventoryItemList;
    std::vector<EquipList::EquipMember> InventoryListColor;
    ScrollView* InventoryScroll = nullptr;
    Node* InventoryScrollRoot = nullptr;
    // Makes one grid cell under the content: "ActiveBG" (the button) with "Icon" (its first
    // child a small label), "Equip" and "Value".
    std::function<Node*(Node* root, int index)> InventoryNode;
    std::vector<Node*> InventoryNodes;
    Node* InventorySelectEffect = nullptr;
    Node* InventoryTabRoot = nullptr;
    std::vector<Node*> InventoryTabNodes;
    Color InventoryTabBaseColor = Color::White();
    static constexpr Color UIColorClear{1.f, 1.f, 1.f, 0.f};

    // ---- preview, worn pieces, card, stats ----
    Node* InventoryCharacterBase = nullptr;
    std::vector<Node*> InventoryCharacterCurrentEquips;
    ObjectCharacter* InventoryCharacter = nullptr;
    UIStateInfo* InventoryInfoState = nullptr;
    UIItemInfo* InventoryItemInfoRoot = nullptr;
    Button* InventoryItemBtnEquip = nullptr;
    Button* InventoryItemBtnEquipOne = nullptr;
    Button* InventoryItemBtnSell = nullptr;
    Button* InventoryItemBtnUpgrade = nullptr;
    Button* InventoryItemBtnUse = nullptr;
    UIUpgradePopup* UpgradePopup = nullptr;

    // ---- dismantling ----
    Node* SellPopup = nullptr;
    Image* SellEquipIcon = nullptr;
    Label* SellTxtAmount = nullptr;
    Label* SellTxtPrice = nullptr;
    Button* SellBtnConfirm = nullptr;
    Vector2 SellIconPos{};
    int _sell_current_equip = -1;
    Node* SellResultPopup = nullptr;
    Image* SellResultEquipIcon = nullptr;
    Label* SellResultLabel = nullptr;

    // Colour icons by colour id (-1..-16), shared by the hubs (refreshed when one is created).
    static inline std::map<int, const Sprite*> InventoryColorIconsSkin;
    static inline std::map<int, const Sprite*> InventoryColorIconsBody;

    // ---- operations ----
    void SetInventoryType(int _type);
    void SetInventoryScroll();
    void SetInventoryScrollNodes();
    void SetInventoryItemInfoRoot(Node* _node);
    void SetInventoryBtnState();
    void SetInventoryCharacterState();
    void RequestEquip();
    void OpenSellPopup();
    void RequestSell();
    void SetInventoryItemInfoAfterUpgrade(const EquipList::EquipMember& _equip);

    // The entries a page type lists (rebuilding the item entries for the item page).
    std::vector<EquipList::EquipMember> GetEntries(int _type);
    // Stones a dismantled piece returns (the tables' estimate; the server decides).
    static int GetSellAmount(const EquipList::EquipMember& _equip);
    static int64_t GetSellPrice(const EquipList::EquipMember& _equip);
    // Content height of the grid for a number of entries.
    static float GridHeight(int entries);
    // Whether an equip, unequip or dismantling answer is outstanding.
    bool isRequesting() const { return request_.busy(); }

    // ---- hub hooks ----
    void OnHubCreate() override;
    void OnTabShown(TabEntry entry) override;
    bool OnBackKey() override;

private:
    void OnCellTap(Node* cell);
    void OnWornSlot(int type);
    void OnUpgradeButton();
    void OnUseButton();
    void OnSellConfirm();
    void Redraw();
    // The card's selection when it shows an owned piece, else null.
    const EquipList::EquipMember* SelectedPiece() const;
    ScreenRequest request_{this};
};

} // namespace hero

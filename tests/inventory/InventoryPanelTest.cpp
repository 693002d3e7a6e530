// The inventory tab inside the hub, against a real hero-server: pages, selection, equipping,
// dismantling, upgrading, refusals and the back key, tapped as a player would.
#include "hub/InventoryPanel.h"
#include "hub/UIItemInfo.h"
#include "hub/UIUpgradePopup.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/ScrollView.h"
#include "platform/engine/Slider.h"
#include "platform/engine/UINode.h"
#include "presentation/ObjectCharacter.h"
#include "state/EquipList.h"
#include "state/ItemList.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"
#include "tests/hub/HubFixture.h"

namespace hero::test {
namespace {

// The stand-in account owns hair 7, face 28, headgear 39 and 138, decoration 11 (all worn but 138),
// and tickets 101 (any kind, +1) x3, 114 (hair, +2) x2, 116 (headgear, +2) x1.
class InventoryTab : public HubFixture {
protected:
    void Enter() {
        LoginAndOpenHub();
        panel = hub->mInventoryPanel;
        ASSERT_NE(panel, nullptr);
        Tap("BtnStateCharacter");
        ASSERT_TRUE(Shown("BaseCharacter"));
    }
    UserDatas& user() { return NetworkManager::Instance().UserData; }
    UIItemInfo& card() { return *panel->InventoryItemInfoRoot; }
    // The grid cell showing an id on the current page.
    std::string CellOf(int id) {
        for (Node* c : panel->InventoryNodes)
            if (c->activeSelf() && c->GetComponent<UINode>()->ID == id && c->Find("ActiveBG")->activeSelf())
                return c->name;
        return "";
    }
    int VisibleCells() {
        int n = 0;
        for (Node* c : panel->InventoryNodes)
            n += c->activeSelf();
        return n;
    }
    bool AwaitIdle() {
        return StepUntil([this] { return !panel->isRequesting() && !panel->UpgradePopup->isRequesting(); });
    }
    const EquipList::EquipMember* Owned(int id) { return EquipList::Instance().GetEquip(id); }
    static std::string Of(Label* l) { return l ? l->text() : "<none>"; }
    std::string EquipLabel() {
        return Of(panel->InventoryItemBtnEquip->node->Find("Label")->GetComponent<Label>());
    }
    bool EquipGlow() { return panel->InventoryItemBtnEquip->node->Find("EffectArea")->activeSelf(); }

    InventoryPanel* panel = nullptr;
};

TEST_F(InventoryTab, EnteringShowsTheDecorationsWithTheWornOneSelected) {
    Enter();
    EXPECT_EQ(panel->InventoryCurrentType, EquipDB::EQUIP_TYPE_DECO);
    EXPECT_EQ(card().GetCurrentID(), 11);
    EXPECT_TRUE(Shown("InventorySelectEffect"));
    EXPECT_EQ(VisibleCells(), InventoryPanel::SHOWN_CELLS);
    EXPECT_FLOAT_EQ(panel->InventoryScrollRoot->sizeDelta.y, 5 * 73.f + 10);
    EXPECT_EQ(EquipLabel(), "해제");
    EXPECT_FALSE(EquipGlow());
    EXPECT_TRUE(Shown("BtnSell"));
    EXPECT_FALSE(Shown("BtnEquipOne"));
    // The selected tab is drawn, the others are clear with the base text colour.
    for (Node* tab : panel->InventoryTabNodes) {
        const bool on = tab->GetComponent<UINode>()->ID == EquipDB::EQUIP_TYPE_DECO;
        EXPECT_EQ(tab->GetComponent<Image>()->color.a, on ? 1.f : 0.f) << tab->name;
    }
    // The worn-pieces strip: colours keep their placeholder, pieces show their picture.
    for (Node* slot : panel->InventoryCharacterCurrentEquips) {
        const int type = slot->GetComponent<UINode>()->ID;
        EXPECT_EQ(slot->GetChild(0)->activeSelf(), type <= 3) << "slot " << type;
        EXPECT_EQ(slot->GetChild(1)->activeSelf(), type > 3) << "slot " << type;
    }
}

TEST_F(InventoryTab, EmptyRememberedPageFallsBackToSkinColours) {
    Enter();
    Tap("BtnStateMain");
    // A page kind that lists nothing, as after dismantling the last piece of a kind.
    panel->InventoryCurrentType = 0;
    Tap("BtnStateCharacter");
    EXPECT_EQ(panel->InventoryCurrentType, EquipDB::EQUIP_TYPE_SKIN);
    EXPECT_EQ(panel->InventoryCurrentList.size(), 16u);
    EXPECT_EQ(card().GetCurrentType(), EquipDB::EQUIP_TYPE_SKIN);
    EXPECT_EQ(card().GetCurrentID(), user().skinID);
    // The worn colour cannot be taken off.
    EXPECT_FALSE(Shown("BtnEquipOne"));
    EXPECT_FALSE(Shown("BtnEquip"));
    EXPECT_EQ(Of(card().ItemInfoName), "피부색상 1");
    for (Node* tab : panel->InventoryTabNodes)
        EXPECT_EQ(tab->GetComponent<Image>()->color.a, tab->GetComponent<UINode>()->ID == 1 ? 1.f : 0.f) << tab->name;
}

TEST_F(InventoryTab, GridShowsFiveRowsOrExactlyItsEntries) {
    Enter();
    // The client's list as an answer would leave it: 21 hair pieces (the tables get one more hair
    // row for it), then none at all.
    EquipDB::EquipInfo extra = EquipDB::Instance().GetEquip(7);
    extra.equipID = 9001;
    ASSERT_TRUE(EquipDB::Instance().Equips.Add(extra.equipID, extra));
    std::string owned = "[";
    int n = 0;
    for (const auto& [id, row] : EquipDB::Instance().Equips)
        if (row.equipType == EquipDB::EQUIP_TYPE_HAIR && n < 21)
            owned += std::string(n++ ? "," : "") + "{\"equipID\":" + std::to_string(id) + ",\"level\":1}";
    ASSERT_EQ(n, 21);
    ASSERT_FALSE(EquipList::Instance().InitList(JsonValue::Parse(owned + "]").value()));
    Tap("InventoryTab4");
    EXPECT_EQ(VisibleCells(), 21);
    EXPECT_EQ(panel->InventoryNodes.size(), 24u);
    EXPECT_FLOAT_EQ(panel->InventoryScrollRoot->sizeDelta.y, 6 * 73.f + 10);

    const int shownID = card().GetCurrentID();
    ASSERT_FALSE(EquipList::Instance().InitList(JsonValue::Parse("[]").value()));
    Tap("InventoryTab5");
    EXPECT_EQ(panel->InventoryCurrentType, EquipDB::EQUIP_TYPE_FACE) << "an empty page is kept when chosen";
    EXPECT_EQ(VisibleCells(), InventoryPanel::SHOWN_CELLS);
    EXPECT_EQ(CellOf(shownID), "");
    EXPECT_FALSE(Shown("InventorySelectEffect"));
    EXPECT_EQ(card().GetCurrentID(), shownID) << "the card keeps what it showed";
    EXPECT_FLOAT_EQ(panel->InventoryScrollRoot->sizeDelta.y, 5 * 73.f + 10);
}

TEST_F(InventoryTab, TheWheelOverTheGridScrollsItAsADragWould) {
    Enter();
    EquipDB::EquipInfo extra = EquipDB::Instance().GetEquip(7);
    extra.equipID = 9001;
    ASSERT_TRUE(EquipDB::Instance().Equips.Add(extra.equipID, extra));
    std::string owned = "[";
    int n = 0;
    for (const auto& [id, row] : EquipDB::Instance().Equips)
        if (row.equipType == EquipDB::EQUIP_TYPE_HAIR && n < 21)
            owned += std::string(n++ ? "," : "") + "{\"equipID\":" + std::to_string(id) + ",\"level\":1}";
    ASSERT_FALSE(EquipList::Instance().InitList(JsonValue::Parse(owned + "]").value()));
    Tap("InventoryTab4");
    Node* content = panel->InventoryScrollRoot;
    const float range = content->sizeDelta.y - panel->InventoryScroll->node->GetSize().y;
    ASSERT_GT(range, 0.f) << "six rows are more than the view shows";
    // Over a cell (a button): the wheel still reaches the grid's scroll view.
    const Vector2 overCell = panel->InventoryNodes[5]->GetScreenRect().Center();
    backend.QueueWheel(overCell, {0.f, -5.f});
    Frames(2);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, range) << "down to the last row, no further";
    backend.QueueWheel(overCell, {0.f, 5.f});
    Frames(2);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0.f);
}

TEST_F(InventoryTab, WearAColourAndEquipAndTakeOffAPiece) {
    Enter();
    // A colour: skin colour 5 is worn after one tap on its cell and one on the wear button.
    Tap("InventoryTab1");
    Tap(CellOf(-5));
    ASSERT_TRUE(Shown("BtnEquipOne"));
    Tap("BtnEquipOne");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(user().skinID, -5);
    EXPECT_FALSE(Shown("BtnEquipOne"));

    // A piece: headgear 138 replaces 39; the hub's small figure is dressed again.
    Tap("InventoryTab6");
    EXPECT_EQ(card().GetCurrentID(), 39);
    Tap(CellOf(138));
    EXPECT_EQ(EquipLabel(), "장착");
    EXPECT_TRUE(EquipGlow());
    EXPECT_EQ(panel->InventoryCharacter->hat_id, 138) << "the preview wears the selected piece";
    Tap("BtnEquip");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(user().headID, 138);
    EXPECT_EQ(Requests("protocolMemberDataEquipU"), 2) << "the colour, then the piece";
    EXPECT_EQ(hub->MainIconCharacter->hat_id, 138);
    EXPECT_EQ(card().GetCurrentID(), 138) << "the rebuilt page selects the worn piece";
    EXPECT_EQ(EquipLabel(), "해제");

    // Taking it off sends the kind only; the slot shows its placeholder again.
    Tap("BtnEquip");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(Requests("protocolMemberDataUnEquipU"), 1);
    EXPECT_LE(user().headID, 0);
    EXPECT_EQ(hub->MainIconCharacter->hat_id, user().headID);
    Node* slot = panel->InventoryCharacterCurrentEquips[EquipDB::EQUIP_TYPE_HEAD - 1];
    EXPECT_TRUE(slot->GetChild(0)->activeSelf());
    EXPECT_FALSE(slot->GetChild(1)->activeSelf());

    // What the server kept: a fresh login sees the same look.
    NetworkManager::Instance().UserData = UserDatas{};
    bool done = false;
    NetworkManager::Instance().Login(NetworkManager::ACCOUNT_TYPE_DEVICE, DEVICE, [&](const JsonValue&) { done = true; },
                                     [&](int, const std::string&) { done = true; },
                                     [&](const std::string&) { done = true; });
    ASSERT_TRUE(StepUntil([&] { return done; }));
    EXPECT_EQ(user().skinID, -5);
    EXPECT_LE(user().headID, 0);
}

TEST_F(InventoryTab, RefusedEquipShowsCodeAndMessage) {
    Enter();
    // The client believes it owns headgear 2, which the server never gave.
    std::string owned = "[";
    for (const auto& e : EquipList::Instance().Equips)
        owned += "{\"equipID\":" + std::to_string(e.equipID) + ",\"level\":" + std::to_string(e.level) + "},";
    ASSERT_FALSE(EquipList::Instance().InitList(JsonValue::Parse(owned + "{\"equipID\":2,\"level\":1}]").value()));
    Tap("InventoryTab7");
    Tap("InventoryTab6");
    Tap(CellOf(2));
    Tap("BtnEquip");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(PopupText(), "0 : 보유하지 않은 장비입니다.");
    EXPECT_EQ(user().headID, 39);
}

TEST_F(InventoryTab, DismantleWithConfirmationCreditsTheStones) {
    Enter();
    Tap("InventoryTab6");
    Tap(CellOf(138));
    const EquipList::EquipMember piece = *Owned(138);
    const int amount = InventoryPanel::GetSellAmount(piece);
    const int64_t price = InventoryPanel::GetSellPrice(piece);
    const int64_t gold = user().gold;
    const int stones = user().actionPoint;
    Tap("BtnSell");
    ASSERT_TRUE(Shown("SellPopup"));
    EXPECT_EQ(Of(panel->SellTxtAmount), std::to_string(amount));
    EXPECT_EQ(Of(panel->SellTxtPrice), std::to_string(price));
    Tap("BtnOK");
    EXPECT_EQ(PopupText(), "분해한 장비는 다시 사용할 수 없습니다. 계속 하시겠습니까?");
    EXPECT_EQ(Text("PopupOKLabel"), "분해");
    EXPECT_EQ(Requests("protocolMemberDataEquipD"), 0) << "nothing is sent before the confirmation";
    Tap("PopupOkButton");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(Requests("protocolMemberDataEquipD"), 1);
    EXPECT_FALSE(Shown("SellPopup"));
    ASSERT_TRUE(Shown("SellResultPopup"));
    EXPECT_EQ(Of(panel->SellResultLabel), "장비를 분해하고 " + std::to_string(amount) + " 강화석을 획득하였습니다.");
    EXPECT_EQ(user().gold, gold - price);
    EXPECT_EQ(user().actionPoint, stones + amount);
    EXPECT_EQ(Owned(138), nullptr);
    EXPECT_EQ(panel->InventoryCurrentType, EquipDB::EQUIP_TYPE_HEAD);
    EXPECT_EQ(card().GetCurrentID(), 39);
    Tap("BtnSellResultClose");
    EXPECT_FALSE(Shown("SellResultPopup"));

    // The worn piece is refused with the server's message; the popups stay.
    Tap("BtnSell");
    Tap("BtnOK");
    Tap("PopupOkButton");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(PopupText(), "장착 중인 장비는 분해할 수 없습니다.");
    EXPECT_TRUE(Shown("SellPopup"));
    EXPECT_NE(Owned(39), nullptr);
}

TEST_F(InventoryTab, ClearedCardButtonsDoNothing) {
    Enter();
    card().SetClear();
    panel->SetInventoryBtnState();
    for (const char* b : {"BtnEquip", "BtnSell", "BtnUpgrade", "BtnEquipOne", "BtnUse"})
        EXPECT_FALSE(Shown(b)) << b;
    panel->RequestEquip();
    panel->OpenSellPopup();
    panel->_sell_current_equip = -1;
    panel->RequestSell();
    Frames(5);
    EXPECT_FALSE(panel->isRequesting());
    EXPECT_FALSE(Shown("SellPopup"));
    EXPECT_EQ(Requests("protocolMemberDataEquipU") + Requests("protocolMemberDataUnEquipU") +
                  Requests("protocolMemberDataEquipD"),
              0);
    // A cell whose piece the collection no longer holds leaves the card as it was.
    Tap("InventoryTab6");
    const int before = card().GetCurrentID();
    ASSERT_FALSE(EquipList::Instance().InitList(JsonValue::Parse("[]").value()));
    Tap(CellOf(138));
    EXPECT_EQ(card().GetCurrentID(), before);
}

TEST_F(InventoryTab, UpgradeByPointsThenByTicket) {
    Enter();
    Tap("InventoryTab6");
    Tap(CellOf(138));
    Tap("BtnUpgrade");
    ASSERT_TRUE(Shown("UpgradePopup"));
    // Points: the slider starts at the most levels the points pay for.
    Tap("ItemCell0");
    UIUpgradePopup* popup = panel->UpgradePopup;
    const int points = user().actionPoint;
    const std::vector<int> prices = UIUpgradePopup::BuildPriceList(points, 2, 1);
    ASSERT_FALSE(prices.empty());
    EXPECT_FLOAT_EQ(popup->ItemAmountSlider->value(), static_cast<float>(prices.size()));
    popup->ItemAmountSlider->SetValue(2);
    EXPECT_EQ(Of(popup->ItemAmountLabel), std::to_string(prices[1]));
    Tap("BtnUpgradeEquip");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(Requests("protocolMemberDataUpgradeEquipUActionPoint"), 1);
    EXPECT_FALSE(Shown("UpgradePopup"));
    ASSERT_TRUE(Shown("BaseResult"));
    EXPECT_EQ(Owned(138)->level, 3);
    EXPECT_EQ(user().actionPoint, points - prices[1]);
    EXPECT_EQ(Of(card().ItemInfoLevel), "Lv.3") << "the card shows the upgraded piece";
    Back();
    EXPECT_FALSE(Shown("BaseResult"));

    // A ticket from the item page: headgear ticket 116 (+2 levels) opens on the equipment tab.
    Tap("InventoryTab-2");
    EXPECT_EQ(card().GetCurrentType(), UIItemInfo::TYPE_ITEM);
    Tap(CellOf(116));
    ASSERT_TRUE(Shown("BtnUse"));
    Tap("BtnUse");
    ASSERT_TRUE(Shown("BaseEquip"));
    EXPECT_EQ(popup->_current_type, EquipDB::EQUIP_TYPE_HEAD);
    // Upgrading without a piece does nothing.
    Tap("BtnUpgradeEquip");
    EXPECT_EQ(Requests("protocolMemberDataUpgradeEquipUTicket"), 0);
    for (Node* c : popup->EquipNodes)
        if (c->GetComponent<UINode>()->ID == 138)
            Tap(c->name);
    EXPECT_EQ(popup->GetPreviewLevels(), 2);
    Tap("BtnUpgradeEquip");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(Requests("protocolMemberDataUpgradeEquipUTicket"), 1);
    EXPECT_EQ(Owned(138)->level, 5);
    EXPECT_EQ(ItemList::Instance().GetItem(116), nullptr) << "the only ticket was spent";
    // The item page is listed again without the spent ticket.
    EXPECT_EQ(panel->InventoryCurrentType, InventoryPanel::INVENTORY_TYPE_ITEM);
    EXPECT_EQ(CellOf(116), "");
}

TEST_F(InventoryTab, AFreeStepIsOfferedAndSent) {
    Enter();
    // Piece 138 is grade 2; a config that makes that grade's step free.
    ConfigDB& config = ConfigDB::Instance();
    ConfigDB::ConfigMember free = config.GetConfig(ConfigDB::CONFIG_ID_ACTIONPOINT_EQUIP_GRADE_1 + 1);
    free.configInt = 0;
    config.Configs.Set(ConfigDB::CONFIG_ID_ACTIONPOINT_EQUIP_GRADE_1 + 1, free);
    ASSERT_EQ(config.GetUpgradeActionPoint(2, 1), 0);
    Tap("InventoryTab6");
    Tap(CellOf(138));
    Tap("BtnUpgrade");
    Tap("ItemCell0");
    UIUpgradePopup* popup = panel->UpgradePopup;
    EXPECT_FLOAT_EQ(popup->ItemAmountSlider->value(), static_cast<float>(UIUpgradePopup::PRICE_LIST_MAX));
    popup->ItemAmountSlider->SetValue(1);
    EXPECT_EQ(Of(popup->ItemAmountLabel), "0") << "a free level costs nothing";
    EXPECT_EQ(popup->GetPreviewLevels(), 1);
    Tap("BtnUpgradeEquip");
    ASSERT_TRUE(AwaitIdle());
    // The server charges by its own table; the level it grants is what the card shows.
    EXPECT_EQ(Requests("protocolMemberDataUpgradeEquipUActionPoint"), 1);
    EXPECT_EQ(Owned(138)->level, 2);
}

TEST_F(InventoryTab, RefusedUpgradeKeepsThePopupWithTheMessage) {
    Enter();
    Tap("InventoryTab6");
    Tap(CellOf(138));
    Tap("BtnUpgrade");
    // Ticket 114 is for hair; the server says so and the popup keeps its selection.
    UIUpgradePopup* popup = panel->UpgradePopup;
    popup->SetCurrentItem(ItemList::ItemMember(1, 114, 2));
    Tap("BtnUpgradeEquip");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(PopupText(), "이 장비에는 사용할 수 없는 강화권입니다.");
    EXPECT_TRUE(Shown("UpgradePopup"));
    EXPECT_EQ(popup->_current_equip.equipID, 138);
    EXPECT_EQ(Owned(138)->level, 1);
}

TEST_F(InventoryTab, FailedAnswersChangeNothing) {
    Enter();
    Tap("InventoryTab6");
    Tap(CellOf(138));
    // An equip whose answer is lost says so (the tap must not look ignored); a second press may
    // try again.
    server->SetFault({"protocolMemberDataEquipU", heroserver::FaultKind::Garbage, 0, 1});
    Tap("BtnEquip");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(PopupText(), ScreenRequest::TEXT_RETRY);
    Tap("PopupOkButton");
    EXPECT_EQ(user().headID, 39);
    EXPECT_EQ(EquipLabel(), "장착");
    // An upgrade whose answer is lost shows the failure and keeps the popup with its choice.
    Tap("BtnUpgrade");
    Tap("ItemCell0");
    server->SetFault({"protocolMemberDataUpgradeEquipUActionPoint", heroserver::FaultKind::Http500, 0, 1});
    Tap("BtnUpgradeEquip");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(PopupText(), ScreenRequest::TEXT_RETRY) << "never the transport's own words";
    EXPECT_TRUE(Shown("UpgradePopup"));
    EXPECT_FALSE(Shown("BaseResult"));
    EXPECT_EQ(Owned(138)->level, 1);
    EXPECT_EQ(panel->UpgradePopup->_current_equip.equipID, 138);
}

TEST_F(InventoryTab, BackKeyClosesTheInventoryPopupsFirst) {
    Enter();
    Tap("InventoryTab6");
    Tap(CellOf(138));
    Tap("BtnUpgrade");
    Back();
    EXPECT_FALSE(Shown("UpgradePopup"));
    EXPECT_TRUE(Shown("BaseCharacter"));
    Tap("BtnSell");
    Back();
    EXPECT_FALSE(Shown("SellPopup"));
    EXPECT_TRUE(Shown("BaseCharacter"));
    Back();
    EXPECT_TRUE(Shown("BaseMain"));
}

TEST_F(InventoryTab, ItemPageHasNoWornMarksAndPreselectsTheFirstItem) {
    Enter();
    Tap("InventoryTab-2");
    ASSERT_FALSE(ItemList::Instance().Items.empty());
    EXPECT_EQ(card().GetCurrentID(), ItemList::Instance().Items.front().itemID);
    for (Node* c : panel->InventoryNodes)
        EXPECT_FALSE(c->Find("ActiveBG/Equip")->activeSelf()) << c->name;
    EXPECT_TRUE(Shown("BtnUse"));
    EXPECT_FALSE(Shown("BtnEquip"));
}

} // namespace
} // namespace hero::test

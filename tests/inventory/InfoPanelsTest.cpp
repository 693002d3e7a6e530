// The item card, the statistic totals and the upgrade popup as widgets, over small tables written
// in each test.
#include "hub/UIItemInfo.h"
#include "hub/UIStateInfo.h"
#include "hub/UIUpgradePopup.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Slider.h"
#include "platform/engine/UINode.h"
#include "tests/inventory/InventoryFixture.h"

namespace hero::test {
namespace {

class InfoPanels : public InventoryFixture {
protected:
    void SetUp() override {
        InventoryFixture::SetUp();
        // Grade 2 steps cost 2 points below level 10.
        Config(10, {1, 2, 3, 4, 5});
        Equips(Equip(7, 4, 2, "\"equipAttackPoint\":10,\"addAttackPointPerLevel\":5") + "," +
               Equip(8, 4, 2, "\"equipAttackPoint\":30,\"equipDefencePoint\":1.5,\"addDefencePointPerLevel\":0.25") +
               "," + Equip(9, 5, 1, "\"equipEvasionPoint\":2,\"addEvasionPointPerLevel\":0.5") + "," +
               // Same id as ticket 101: an item card must never count as this piece.
               Equip(101, 6, 3, "\"equipAttackPoint\":1000"));
        Items(Item(101, 1, 4, 2) + "," + Item(102, 1, 0, 1) + "," + Item(103, 1, 5, 1) + "," + Item(104, 0, 0, 0));
        Owned({{7, 3}, {8, 1}, {9, 1}});
        Held({{101, 3}, {102, 5}, {103, 1}, {104, 2}});
        Profile("\"attackPoint\":10,\"defencePoint\":1,\"evasionPoint\":1,\"criticalRatePoint\":5,"
                "\"criticalAttackPoint\":20,\"superPowerPoint\":10,\"actionPoint\":7,"
                "\"skinID\":-2,\"shirtsID\":-3,\"pantsID\":-1,\"hairID\":7,\"faceID\":-1,\"headID\":0,\"decoID\":0");
    }
    UIItemInfo* Card() {
        UIItemInfo* card = UIItemInfo::Build(nullptr, "Card", {}, {340.f, 380.f});
        card->Init();
        return card;
    }
    static std::string Txt(Node* root, const std::string& path) {
        Node* n = root->Find(path);
        Label* l = n ? n->GetComponent<Label>() : nullptr;
        return l ? l->text() : "<none " + path + ">";
    }
    static bool On(Node* root, const std::string& path) {
        Node* n = root->Find(path);
        return n && n->activeSelf();
    }
};

TEST_F(InfoPanels, CardKindsAndTexts) {
    UIItemInfo bare;
    EXPECT_EQ(bare.GetCurrentType(), UIItemInfo::TYPE_NONE);

    UIItemInfo* card = Card();
    Node* n = card->node;
    EXPECT_EQ(card->GetCurrentType(), UIItemInfo::TYPE_CLEARED);

    card->SetEquip(EquipList::EquipMember(1, 8, 3));
    EXPECT_EQ(card->GetCurrentType(), 4);
    EXPECT_EQ(Txt(n, "Name"), "장비8");
    EXPECT_EQ(Txt(n, "Level"), "Lv.3");
    EXPECT_EQ(Txt(n, "Stat1"), "공격력+30");
    EXPECT_EQ(Txt(n, "Stat2"), "저항력+2%");
    EXPECT_FALSE(On(n, "Stat3"));
    EXPECT_FALSE(On(n, "SkinBG"));
    EXPECT_FALSE(On(n, "ItemIcon/Badge"));

    card->SetEquipColor(-7, 2);
    EXPECT_EQ(card->GetCurrentType(), 2);
    EXPECT_EQ(card->GetCurrentID(), -7);
    EXPECT_EQ(Txt(n, "Name"), "슈트 상의 7");
    EXPECT_TRUE(On(n, "SkinBG"));
    EXPECT_FALSE(On(n, "Level"));
    EXPECT_FALSE(On(n, "Stat1"));

    card->SetItem(ItemList::ItemMember(1, 101, 3));
    EXPECT_EQ(card->GetCurrentType(), UIItemInfo::TYPE_ITEM);
    EXPECT_EQ(Txt(n, "Name"), "아이템101");
    EXPECT_EQ(Txt(n, "Level"), "x3");
    EXPECT_EQ(Txt(n, "ItemIcon/Badge"), "+2");
    EXPECT_FALSE(card->ShowsEquip());
    // A quest item keeps no stale ticket badge.
    card->SetItem(ItemList::ItemMember(1, 104, 2));
    EXPECT_EQ(Txt(n, "ItemIcon/Badge"), "");
    EXPECT_EQ(Txt(n, "Level"), "x2");

    card->SetClear();
    EXPECT_EQ(card->GetCurrentType(), UIItemInfo::TYPE_CLEARED);
    for (const char* hidden : {"Name", "Level", "ItemIcon", "Stat1", "Explain", "SkinBG"})
        EXPECT_FALSE(On(n, hidden)) << hidden;
}

TEST_F(InfoPanels, ServerTextsAreShownAsSent) {
    Equips(R"({"equipID":60,"equipType":4,"equipGrade":1,"equipName":"<color=red>빨강</color>",)"
           R"("equipDesc":"<size=90>큰</size>"})");
    UIItemInfo* card = Card();
    card->SetEquip(EquipList::EquipMember(1, 60, 1));
    EXPECT_EQ(card->ItemInfoName->GetPlainText(), "<color=red>빨강</color>");
    EXPECT_EQ(card->ItemInfoExplain->GetPlainText(), "<size=90>큰</size>");
}

TEST_F(InfoPanels, TotalsAndDifferences) {
    UIItemInfo* card = Card();
    UIStateInfo* stats = UIStateInfo::Build(nullptr, "Stats", {}, {290.f, 500.f});
    stats->Init();
    auto line = [&](int stat) {
        for (const auto& l : UIStateInfo::GetStatLines(*card))
            if (l.stat == stat)
                return l;
        return UIStateInfo::StatLine{};
    };
    // Worn: hair 7 at level 3 (attack 10 + 2 x 5). Colours and empty slots add nothing.
    card->SetEquip(EquipList::EquipMember(1, 7, 3));
    stats->SetState(*card);
    EXPECT_DOUBLE_EQ(line(EquipDB::EQUIP_STAT_ATK).total, 30);
    EXPECT_EQ(stats->InfoStatAtk->text(), "30");
    EXPECT_EQ(stats->InfoStatCriRate->text(), "5");
    for (const auto& l : UIStateInfo::GetStatLines(*card))
        EXPECT_EQ(l.difference, 0) << "the worn piece changes nothing, stat " << l.stat;
    EXPECT_FALSE(stats->InfoStatAtk->node->GetChild(0)->activeSelf());

    // The other hair: attack 30 against 20, defence 1.5 against 0.
    card->SetEquip(EquipList::EquipMember(1, 8, 1));
    stats->SetState(*card);
    Label* atkDiff = stats->InfoStatAtk->node->GetChild(0)->GetComponent<Label>();
    Label* defDiff = stats->InfoStatDef->node->GetChild(0)->GetComponent<Label>();
    EXPECT_TRUE(atkDiff->node->activeSelf());
    EXPECT_EQ(atkDiff->text(), "+10");
    EXPECT_EQ(defDiff->text(), "+1.5");
    EXPECT_GT(atkDiff->color.g, atkDiff->color.r);
    EXPECT_FALSE(stats->InfoStatEva->node->GetChild(0)->activeSelf());

    // Back to the worn hair from a weaker card: the loss is red with its minus sign.
    Owned({{7, 3}, {8, 1}, {9, 1}});
    Profile("\"attackPoint\":10,\"hairID\":8,\"skinID\":-1,\"faceID\":-1");
    card->SetEquip(EquipList::EquipMember(1, 7, 1));
    stats->SetState(*card);
    EXPECT_EQ(atkDiff->text(), "-20");
    EXPECT_GT(atkDiff->color.r, atkDiff->color.g);
    EXPECT_EQ(defDiff->text(), "-1.5");

    // An item card whose id is also an equipment id, and a colour card: no piece, no difference.
    card->SetItem(ItemList::ItemMember(1, 101, 3));
    for (const auto& l : UIStateInfo::GetStatLines(*card))
        EXPECT_EQ(l.difference, 0) << "item card, stat " << l.stat;
    card->SetEquipColor(-4, 1);
    for (const auto& l : UIStateInfo::GetStatLines(*card))
        EXPECT_EQ(l.difference, 0) << "colour card, stat " << l.stat;
    // A worn id the collection lacks adds nothing to the totals.
    Profile("\"attackPoint\":10,\"hairID\":55");
    EXPECT_DOUBLE_EQ(line(EquipDB::EQUIP_STAT_ATK).total, 10);
}

class UpgradePopupWidgets : public InfoPanels {
protected:
    void SetUp() override {
        InfoPanels::SetUp();
        popup = UIUpgradePopup::Build(nullptr);
        popup->Init();
    }
    float SliderMax() const { return popup->ItemAmountSlider->maxValue; }
    float SliderValue() const { return popup->ItemAmountSlider->value(); }
    std::string Label(Label* l) const { return l && l->node->activeSelf() ? l->text() : "<hidden>"; }
    UIUpgradePopup* popup = nullptr;
};

TEST_F(UpgradePopupWidgets, ActionPointsSliderAndPreview) {
    struct Case {
        const char* what;
        int points, level;
        float slider;       // the slider's maximum and starting value
        const char* label;  // total cost at the start
        const char* after;  // level after at the start
    } cases[] = {
        {"fewer points than one step", 1, 3, 0, "0", "<hidden>"},
        {"exactly three steps", 6, 3, 3, "6", "6"},
        {"the step doubles from level 10", 9, 8, 3, "8", "11"},
    };
    for (const Case& c : cases) {
        Profile("\"actionPoint\":" + std::to_string(c.points) + ",\"hairID\":7");
        popup->SetEquip(EquipList::EquipMember(1, 7, c.level));
        popup->SetCurrentItem(ItemList::ItemMember(-1, UIUpgradePopup::ITEM_ID_UPGRADE_POINT, c.points));
        EXPECT_FLOAT_EQ(SliderMax(), c.slider) << c.what;
        EXPECT_FLOAT_EQ(SliderValue(), c.slider) << c.what;
        EXPECT_EQ(popup->ItemAmountLabel->text(), c.label) << c.what;
        EXPECT_EQ(Label(popup->LevelAfter), c.after) << c.what;
    }
    // Moving the slider prices fewer levels: one level from 3 costs 2 and adds 5 attack.
    Profile("\"actionPoint\":6,\"hairID\":7");
    popup->SetEquip(EquipList::EquipMember(1, 7, 3));
    popup->SetCurrentItem(ItemList::ItemMember(-1, UIUpgradePopup::ITEM_ID_UPGRADE_POINT, 6));
    popup->ItemAmountSlider->SetValue(1);
    EXPECT_EQ(popup->ItemAmountLabel->text(), "2");
    EXPECT_EQ(Label(popup->LevelAfter), "4");
    EXPECT_EQ(Label(popup->StatBefore[1]), "20");
    EXPECT_EQ(Label(popup->StatAfter[1]), "25");
    EXPECT_EQ(Label(popup->StatTitle[1]), "공격력");
    EXPECT_FALSE(popup->StatTitle[0]->node->activeSelf()) << "one statistic sits in the middle row";
}

TEST_F(UpgradePopupWidgets, TicketsSpendWholeTicketsForTheirLevels) {
    // Ticket 101 adds 2 levels to hair; three held.
    popup->SetEquip(EquipList::EquipMember(1, 8, 1));
    popup->SetCurrentItem(ItemList::ItemMember(1, 101, 3));
    EXPECT_FLOAT_EQ(SliderMax(), 3);
    EXPECT_FLOAT_EQ(SliderValue(), 3);
    EXPECT_EQ(popup->ItemAmountLabel->text(), "3");
    EXPECT_EQ(popup->GetPreviewLevels(), 6);
    EXPECT_EQ(Label(popup->LevelAfter), "7");
    // Two statistics fill the rows from the top; defence grows 0.25 a level.
    EXPECT_EQ(Label(popup->StatTitle[0]), "공격력");
    EXPECT_EQ(Label(popup->StatTitle[1]), "저항력");
    EXPECT_EQ(Label(popup->StatAfter[1]), "3");
    popup->ItemAmountSlider->SetValue(1);
    EXPECT_EQ(Label(popup->LevelAfter), "3");
    EXPECT_EQ(Label(popup->StatAfter[1]), "2");
    popup->ItemAmountSlider->SetValue(0);
    EXPECT_EQ(Label(popup->LevelAfter), "<hidden>");
    EXPECT_FALSE(popup->InfoIcon->node->activeSelf());
}

TEST_F(UpgradePopupWidgets, CandidatesByHowThePopupOpens) {
    auto means = [&] {
        std::vector<int> ids;
        for (const auto& m : popup->ItemCurrentList)
            ids.push_back(m.itemID);
        return ids;
    };
    auto pieces = [&] {
        std::vector<int> ids;
        for (const auto& e : popup->EquipCurrentList)
            ids.push_back(e.equipID);
        return ids;
    };
    // With a hair piece: hair pieces; points first, then tickets for hair or for any kind (and, as
    // the rule reads, any item whose kind field is 0).
    popup->SetEquip(EquipList::EquipMember(1, 7, 3));
    EXPECT_EQ(pieces(), (std::vector<int>{7, 8}));
    EXPECT_EQ(means(), (std::vector<int>{-2, 101, 102, 104}));
    EXPECT_TRUE(popup->BaseItem->activeSelf());
    EXPECT_EQ(popup->TxtExplain->text(), "사용할 아이템을 선택해주세요.");
    EXPECT_EQ(popup->_current_item.itemID, UIUpgradePopup::ITEM_ID_NONE);
    // With a ticket for any kind: every piece, and only tickets for any kind.
    popup->SetItem(ItemList::ItemMember(-1, 102, 5));
    EXPECT_EQ(pieces(), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(means(), (std::vector<int>{-2, 102, 104}));
    EXPECT_TRUE(popup->BaseEquip->activeSelf());
    EXPECT_EQ(popup->TxtExplain->text(), "강화할 장비를 선택해주세요.");
    EXPECT_EQ(popup->_current_equip.equipID, -1);
    EXPECT_FALSE(popup->LevelTitle->node->activeSelf());
}

TEST_F(UpgradePopupWidgets, GuardsAgainstMissingPiecesAndEmptyChoices) {
    popup->SetEquip(EquipList::EquipMember(1, 7, 3));
    // Nothing selected as means: the button sends nothing.
    popup->SetUpgrade();
    EXPECT_FALSE(popup->isRequesting());
    // Points that pay for nothing: the slider stays at 0 and the button sends nothing.
    Profile("\"actionPoint\":0");
    popup->SetCurrentItem(ItemList::ItemMember(-1, UIUpgradePopup::ITEM_ID_UPGRADE_POINT, 0));
    EXPECT_FLOAT_EQ(SliderMax(), 0);
    EXPECT_EQ(popup->ItemAmountLabel->text(), "0");
    popup->SetUpgrade();
    EXPECT_FALSE(popup->isRequesting());

    // The answer of another screen took piece 8 away: its cell selects nothing.
    Node* cell = nullptr;
    popup->SetState(UIUpgradePopup::STATE_EQUIP);
    for (Node* c : popup->EquipNodes)
        if (c->GetComponent<UINode>()->ID == 8)
            cell = c;
    ASSERT_NE(cell, nullptr);
    Owned({{7, 3}});
    cell->Find("ActiveBG")->GetComponent<Button>()->Click();
    EXPECT_EQ(popup->_current_equip.equipID, 7);

    // Sixteen pieces fill four rows of five, all inside the content.
    std::string equips;
    for (int id = 200; id < 216; ++id)
        equips += (equips.empty() ? "" : ",") + Equip(id, 4, 1, "\"equipAttackPoint\":1");
    Equips(equips + "," + Equip(7, 4, 2, "\"equipAttackPoint\":10"));
    std::string owned = "[";
    for (int id = 200; id < 216; ++id)
        owned += std::string(id > 200 ? "," : "") + "{\"equipID\":" + std::to_string(id) + ",\"level\":1}";
    ASSERT_FALSE(EquipList::Instance().InitList(Parse(owned + ",{\"equipID\":7,\"level\":1}]")).has_value());
    popup->SetEquip(EquipList::EquipMember(1, 7, 1));
    popup->SetState(UIUpgradePopup::STATE_EQUIP);
    EXPECT_FLOAT_EQ(popup->EquipListRoot->sizeDelta.y, 4 * 73.f + 10);
    int shown = 0;
    for (Node* c : popup->EquipNodes)
        shown += c->activeSelf() && c->Find("ActiveBG")->activeSelf();
    EXPECT_EQ(shown, 17);
}

} // namespace
} // namespace hero::test

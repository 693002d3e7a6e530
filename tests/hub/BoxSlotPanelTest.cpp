// The box slots, the bonus slots and the box reward presentation in the hub, against a real
// hero-server. Time moves by stepping the clocks (the client's server-clock offset and the
// server's own clock), never by sleeping.
#include "HubFixture.h"

#include <chrono>
#include <set>

#include "clock/ServerClock.h"
#include "hub/BoxRewardManager.h"
#include "platform/engine/LayoutCheck.h"
#include "platform/text/Utf8.h"
#include "hub/BoxSlotPanel.h"
#include "hub/BoxSlotRules.h"
#include "kit/NumberFormat.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Random.h"
#include "presentation/UIProductMoveEffect.h"
#include "services/AdManager.h"
#include "state/BoxList.h"
#include "state/BuffList.h"
#include "state/EquipList.h"
#include "tables/BoxDB.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"

namespace hero::test {
namespace {

class BoxSlotPanelTest : public HubFixture {
protected:
    void SetUp() override {
        HubFixture::SetUp();
        Random::InitState(5);
        AdManager::getInstance().init();
        AdManager::getInstance().setCallBackFunction(
            [](const std::string& text) {
                if (PopupManager* pm = PopupManager::Instance)
                    pm->SetPopup(text, nullptr, false, "", "");
            },
            [] {});
        // The rules tables, as the title loads them before the login.
        bool loaded = false;
        NetworkManager::Instance().RequestLoadDB([&](const JsonValue&) { loaded = true; }, [&](int, const std::string&) {},
                                                 [&](const std::string&) {});
        ASSERT_TRUE(StepUntil([&] { return loaded; })) << "no tables";
        LoginAndOpenHub();
        if (::testing::Test::HasFatalFailure())
            return;
        boxes = hub->mBoxSlotPanel;
        reward = hub->mBoxRewardManager;
    }

    Node* SlotNode(int slotNo) {
        for (Node* n : boxes->BoxNodes)
            if (n->name == "BoxSlot" + std::to_string(slotNo))
                return n;
        return nullptr;
    }
    // The one state group shown on a slot, or "Empty" / "" when none.
    std::string SlotShows(int slotNo) {
        Node* n = SlotNode(slotNo);
        if (!n)
            return "<no slot>";
        if (n->Find("Empty")->activeSelf() && !n->Find("Img")->activeSelf())
            return "Empty";
        std::string shown;
        for (const char* g : {"StateReady", "StateOpen", "StateComplete", "StateAD"})
            if (n->Find("Img")->activeSelf() && n->Find(std::string("Img/") + g)->activeSelf())
                shown += shown.empty() ? g : std::string("+") + g;
        return shown;
    }
    std::string LabelAt(Node* parent, const std::string& path) {
        Node* n = parent ? parent->Find(path) : nullptr;
        Label* l = n ? n->GetComponent<Label>() : nullptr;
        return l ? l->text() : "<no label " + path + ">";
    }
    void PressButton(Node* parent, const std::string& path) {
        Node* n = parent->Find(path);
        ASSERT_NE(n, nullptr) << path;
        ASSERT_TRUE(n->activeInHierarchy()) << path << " is hidden";
        backend.QueueTap(n->GetScreenRect().Center());
        Frames(3);
    }
    // Device time passing: the client's server clock runs on by `ms` without any answer.
    void ClientClockForward(int64_t ms) { ServerClock::Instance().ServerTimeDepth += std::chrono::milliseconds(ms); }
    // Both clocks on by `ms`: the server's and the client's view of it.
    void ClocksForward(int64_t ms) {
        server->AdvanceClock(ms);
        ClientClockForward(ms);
    }
    // The board places filled and what they show, in the order the rewards were listed.
    std::vector<std::string> FilledPlaces() {
        std::vector<std::string> out;
        for (int pos : reward->EffectPos) {
            Node* place = reward->Slots[static_cast<size_t>(pos)];
            if (place->activeSelf())
                out.push_back(LabelAt(place, "Label"));
        }
        return out;
    }
    bool AwaitBoxIdle() { return StepUntil([this] { return !boxes->isRequestBusy(); }); }
    // Runs the presentation to its end without a skip; the exit button shows within a few seconds.
    bool PresentationEnds() {
        return StepUntil([this] { return reward->BtnExit->node->activeInHierarchy(); }, 8.f);
    }

    BoxSlotPanel* boxes = nullptr;
    BoxRewardManager* reward = nullptr;
};

TEST_F(BoxSlotPanelTest, SlotsShowTheirStatesAndRunOnTheServerClock) {
    ASSERT_EQ(boxes->BoxNodes.size(), 5u);
    EXPECT_EQ(SlotShows(1), "StateReady");
    EXPECT_EQ(LabelAt(SlotNode(1), "Img/StateReady/LabelTime"), "3시간");
    EXPECT_EQ(SlotShows(2), "StateOpen");
    EXPECT_EQ(SlotShows(3), "StateComplete");
    EXPECT_EQ(SlotShows(4), "StateAD");
    EXPECT_EQ(SlotShows(5), "Empty");
    EXPECT_EQ(boxes->BoxNodes[0]->Find("Img")->GetComponent<Image>()->sprite,
              BoxDB::Instance().GetBoxImg(BoxList::Instance().GetSlot(1)->boxType));

    // The opening box counts down by the server clock; the price follows the time left.
    const auto& rate = ConfigDB::Instance().GetConfig(ConfigDB::CONFIG_ID_BOX_TIME_CASH_RATE);
    const double left = BoxList::Instance().GetSlot(2)->openableTime.SecondsFrom(NetworkManager::Instance().GetServerNow());
    ClientClockForward(static_cast<int64_t>(left * 1000) - 25 * 60 * 1000 - 500);
    Frames(1);
    EXPECT_EQ(LabelAt(SlotNode(2), "Img/StateOpen/TimeBG/Label"), "25분 00초");
    EXPECT_EQ(LabelAt(SlotNode(2), "Img/StateOpen/LabelPrice"),
              std::to_string(BoxSlotRules::OpenCashPrice(25 * 60 + 0.5, rate.configInt, rate.configFloat)));
    ClientClockForward(24 * 60 * 1000);
    Frames(1);
    EXPECT_EQ(LabelAt(SlotNode(2), "Img/StateOpen/TimeBG/Label"), "01분 00초");

    // Its time runs out: ready without any answer from the server.
    const int answersBefore = Requests("protocolUserDataR");
    ClientClockForward(61 * 1000);
    Frames(1);
    EXPECT_EQ(SlotShows(2), "StateComplete");
    EXPECT_EQ(BoxList::Instance().GetSlot(2)->slotState, BoxDB::BOX_SLOT_STATE_READY_OPEN);
    EXPECT_EQ(Requests("protocolUserDataR"), answersBefore);
}

TEST_F(BoxSlotPanelTest, CollectingPresentsTheRewardAndPaysItOnce) {
    // The opening box's time runs out on the server's clock too; then it is collected.
    const double left = BoxList::Instance().GetSlot(2)->openableTime.SecondsFrom(NetworkManager::Instance().GetServerNow());
    ClocksForward(static_cast<int64_t>(left * 1000) + 2000);
    Frames(1);
    ASSERT_EQ(SlotShows(2), "StateComplete");
    const int64_t gold = NetworkManager::Instance().UserData.gold;

    // A double tap: the second press finds the first collect outstanding and sends nothing.
    Node* btn = SlotNode(2)->Find("Img/StateComplete/BtnComplete");
    backend.QueueTap(btn->GetScreenRect().Center());
    Frames(1);
    backend.QueueTap(btn->GetScreenRect().Center());
    Frames(1);
    ASSERT_TRUE(AwaitBoxIdle());
    EXPECT_EQ(Requests("protocolMemberSlotOpenU"), 1);
    EXPECT_EQ(SlotShows(2), "Empty");
    ASSERT_TRUE(reward->isOnReward());
    EXPECT_EQ(reward->RewardBoxType, 2);
    EXPECT_EQ(NetworkManager::Instance().UserData.gold, gold + reward->RewardGold);

    // The box opens for a second, then the particles fly to their places.
    EXPECT_FALSE(reward->RewardBase->activeSelf());
    Seconds(1.05f);
    EXPECT_TRUE(reward->RewardBase->activeSelf());
    ASSERT_TRUE(PresentationEnds());
    EXPECT_EQ(reward->_slot_active_count, static_cast<int>(reward->RewardTypes.size()));
    std::vector<std::string> shown = FilledPlaces();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], NumberFormat::Currency(reward->RewardGold)) << "gold comes first";

    PressButton(reward->PopupBase, "BtnExit");
    EXPECT_FALSE(reward->isOnReward());
}

TEST_F(BoxSlotPanelTest, TheBoxPopupStartsOrOpensNow) {
    // A waiting box: the popup offers its hours; the server refuses a second opening box.
    PressButton(SlotNode(1), "Img/StateReady/BtnOpen");
    ASSERT_TRUE(boxes->isOnBoxPopup());
    EXPECT_TRUE(boxes->BoxPopupBaseReady->activeSelf());
    EXPECT_FALSE(boxes->BoxPopupBaseOpen->activeSelf());
    EXPECT_EQ(boxes->BoxPopupName->text(), "일반 상자");
    EXPECT_EQ(LabelAt(boxes->BoxPopupBaseReady, "LabelTime"), "3시간");
    PressButton(boxes->BoxPopupBaseReady, "BtnStart");
    ASSERT_TRUE(AwaitBoxIdle());
    EXPECT_EQ(PopupText(), "이미 열고 있는 상자가 있습니다.");
    EXPECT_TRUE(boxes->isOnBoxPopup()) << "a refusal leaves the popup and the slots as they were";
    EXPECT_EQ(SlotShows(1), "StateReady");
    PopupManager::Instance->SetOffPopup();
    Back();
    EXPECT_FALSE(boxes->isOnBoxPopup()) << "the back key closes the box popup";

    // The running box: the popup's price is the open-now price; paying opens it at once.
    PressButton(SlotNode(2), "Img/StateOpen/BtnOpen");
    ASSERT_TRUE(boxes->BoxPopupBaseOpen->activeSelf());
    const auto& rate = ConfigDB::Instance().GetConfig(ConfigDB::CONFIG_ID_BOX_TIME_CASH_RATE);
    const double left = BoxList::Instance().GetSlot(2)->openableTime.SecondsFrom(NetworkManager::Instance().GetServerNow());
    const int64_t price = BoxSlotRules::OpenCashPrice(left, rate.configInt, rate.configFloat);
    EXPECT_EQ(LabelAt(boxes->BoxPopupBaseOpen, "BtnOpen/Price"), std::to_string(price));
    const int64_t cash = NetworkManager::Instance().UserData.cash;
    PressButton(boxes->BoxPopupBaseOpen, "BtnOpen");
    ASSERT_TRUE(AwaitBoxIdle());
    EXPECT_FALSE(boxes->isOnBoxPopup());
    EXPECT_FALSE(PopupManager::Instance->isOnPopup()) << "the wait popup closed";
    ASSERT_TRUE(reward->isOnReward());
    EXPECT_EQ(NetworkManager::Instance().UserData.cash, cash - price + reward->RewardCash);
    EXPECT_EQ(SlotShows(2), "Empty");

    // Now the waiting box can start.
    reward->OnBoxRewardClose();
    PressButton(SlotNode(1), "Img/StateReady/BtnOpen");
    PressButton(boxes->BoxPopupBaseReady, "BtnStart");
    ASSERT_TRUE(AwaitBoxIdle());
    EXPECT_FALSE(boxes->isOnBoxPopup());
    EXPECT_EQ(SlotShows(1), "StateOpen");
    const double started = BoxList::Instance().GetSlot(1)->openableTime.SecondsFrom(NetworkManager::Instance().GetServerNow());
    EXPECT_NEAR(started, 3 * 3600.0, 5.0);
    Frames(1);
    EXPECT_NE(LabelAt(SlotNode(1), "Img/StateOpen/TimeBG/Label").find("시간"), std::string::npos);
}

TEST_F(BoxSlotPanelTest, AVideoBoxOpensAfterTheVideo) {
    PressButton(SlotNode(4), "Img/StateAD/BtnOpen");
    ASSERT_TRUE(boxes->BoxPopupBaseAD->activeSelf());
    EXPECT_EQ(boxes->BoxPopupName->text(), "낡은 상자");
    PressButton(boxes->BoxPopupBaseAD, "BtnOK");
    EXPECT_EQ(Requests("protocolMemberSlotOpenADU"), 0) << "nothing is sent before the video is watched";
    ASSERT_TRUE(StepUntil([this] { return Requests("protocolMemberSlotOpenADU") == 1; }, 10.f));
    ASSERT_TRUE(AwaitBoxIdle());
    EXPECT_FALSE(boxes->isOnBoxPopup());
    ASSERT_TRUE(reward->isOnReward());
    EXPECT_EQ(reward->RewardBoxType, 1);
    EXPECT_EQ(SlotShows(4), "Empty");
}

TEST_F(BoxSlotPanelTest, ABoxKindWithoutARowShowsNoHoursAndNoStalePicture) {
    BoxList::Instance().GetSlot(1)->boxType = 9;
    boxes->SetBoxList();
    EXPECT_EQ(SlotShows(1), "StateReady");
    EXPECT_EQ(LabelAt(SlotNode(1), "Img/StateReady/LabelTime"), "");
    EXPECT_EQ(SlotNode(1)->Find("Img")->GetComponent<Image>()->sprite, BoxDB::Instance().GetBoxImg(BoxDB::BOX_TYPE_1));
    boxes->SetBoxPopup(1);
    EXPECT_EQ(boxes->BoxPopupName->text(), "");
    EXPECT_EQ(LabelAt(boxes->BoxPopupBaseReady, "LabelTime"), "");
}

TEST_F(BoxSlotPanelTest, ThePresentationPlacesEachRewardOnce) {
    struct Case {
        const char* answer;
        std::vector<int> kinds;
    } cases[] = {
        {R"({"rewardGold":0,"rewardCash":5,"rewardItemID":0,"rewardEquipID":12,"boxType":2})", {1, 3}},
        {R"({"rewardGold":1200,"rewardCash":3,"rewardItemID":101,"rewardEquipID":12,"boxType":4})", {0, 1, 2, 3}},
        {R"({"rewardGold":50,"rewardCash":-1,"rewardItemID":-1,"rewardEquipID":0,"boxType":1})", {0}},
    };
    for (const Case& c : cases) {
        reward->SetReward(*JsonValue::Parse(c.answer));
        Frames(2);
        EXPECT_TRUE(reward->BoxBeforeImg->node->activeSelf()) << "every presentation starts with the closed box";
        EXPECT_FALSE(reward->BoxAfterImg->node->activeSelf());
        reward->SkipEffect();
        EXPECT_FALSE(reward->RewardBase->activeSelf()) << "a press in the first second does nothing";
        Seconds(1.05f);
        EXPECT_EQ(reward->RewardTypes, c.kinds) << c.answer;
        std::set<int> places(reward->EffectPos.begin(), reward->EffectPos.end());
        EXPECT_EQ(places.size(), c.kinds.size()) << "distinct places";
        Back();  // the back key skips to every place filled
        EXPECT_EQ(FilledPlaces().size(), c.kinds.size());
        EXPECT_TRUE(reward->BtnExit->node->activeSelf());
        reward->OnBoxRewardClose();
    }
    // The first case showed gems then equipment, by their kinds.
    reward->SetReward(*JsonValue::Parse(cases[0].answer));
    Seconds(1.05f);
    reward->SkipEffect();
    std::vector<std::string> shown = FilledPlaces();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "5");
    EXPECT_EQ(shown[1].substr(0, 3), "Lv.");
    EXPECT_NE(shown[1].find(EquipDB::Instance().GetEquip(12).equipName), std::string::npos);
    reward->OnBoxRewardClose();
}

TEST_F(BoxSlotPanelTest, TheBoardShowsItsRewardsSideBySideInTheMiddleAndTheLongestNameFits) {
    // The equipment with the longest name in the table, beside gold and an item.
    int longest = 0;
    size_t longestLength = 0;
    for (const auto& [id, row] : EquipDB::Instance().Equips)
        if (utf8::Count(row.equipName) > longestLength) {
            longestLength = utf8::Count(row.equipName);
            longest = id;
        }
    ASSERT_GT(longest, 0);
    for (const std::string& answer :
         {std::string(R"({"rewardGold":0,"rewardCash":0,"rewardItemID":0,"rewardEquipID":)") + std::to_string(longest) + "}",
          std::string(R"({"rewardGold":1234567,"rewardCash":0,"rewardItemID":101,"rewardEquipID":)") + std::to_string(longest) +
              "}"}) {
        SCOPED_TRACE(answer);
        reward->SetReward(*JsonValue::Parse(answer));
        Seconds(1.05f);
        reward->SkipEffect();
        Frames(1);
        std::vector<float> xs;
        for (int pos : reward->EffectPos) {
            const Node* place = reward->Slots[static_cast<size_t>(pos)];
            xs.push_back(place->GetScreenRect().Center().x);
            EXPECT_NEAR(place->GetScreenRect().Center().y, reward->RewardBase->GetScreenRect().Center().y, 1.f) << "one row";
        }
        // A single reward sits in the middle; several stand side by side around it, in kind order.
        EXPECT_NEAR((xs.front() + xs.back()) / 2.f, reward->RewardBase->GetScreenRect().Center().x, 1.f);
        EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
        for (const LayoutProblem& p : LayoutCheck::Run({}))
            ADD_FAILURE() << LayoutCheck::KindName(p.kind) << " " << p.node << " " << p.other << " " << p.text;
        reward->OnBoxRewardClose();
    }
}

TEST_F(BoxSlotPanelTest, SparksThatFlewToTheirPlacesLeaveTheBoardClear) {
    reward->SetReward(*JsonValue::Parse(R"({"rewardGold":1200,"rewardCash":3,"rewardItemID":101,"rewardEquipID":12})"));
    Seconds(1.05f);
    ASSERT_TRUE(PresentationEnds()); // no skip: every spark flies all the way
    EXPECT_EQ(FilledPlaces().size(), 4u);
    for (UIProductMoveEffect* e : reward->Effects)
        EXPECT_FALSE(e->node->activeSelf()) << e->node->name << " still sits on a filled place";
}

TEST_F(BoxSlotPanelTest, ABoardWithFewerPlacesThanRewardsStillEnds) {
    // Three places for four rewards: three are shown and the exit comes.
    reward->Slots.resize(3);
    reward->SetReward(*JsonValue::Parse(
        R"({"rewardGold":1200,"rewardCash":3,"rewardItemID":101,"rewardEquipID":12,"boxType":4})"));
    Seconds(1.05f);
    ASSERT_TRUE(PresentationEnds());
    EXPECT_EQ(reward->RewardTypes.size(), 3u);
    EXPECT_EQ(FilledPlaces().size(), 3u);
}

TEST_F(BoxSlotPanelTest, ARewardFromAnotherSceneIsPresentedOnTheNextHubStart) {
    BoxRewardManager::RewardInfos = *JsonValue::Parse(R"({"rewardGold":777,"rewardCash":12,"boxType":3})");
    OpenHub();
    BoxRewardManager* r = MainScene::Instance->mBoxRewardManager;
    EXPECT_TRUE(r->isOnReward());
    EXPECT_FALSE(BoxRewardManager::RewardInfos.has_value()) << "presented once";
    EXPECT_EQ(r->RewardGold, 777);
    Seconds(1.05f);
    ASSERT_TRUE(StepUntil([r] { return r->BtnExit->node->activeInHierarchy(); }, 8.f));
}

TEST_F(BoxSlotPanelTest, AnEndedBonusLeavesItsSlot) {
    boxes->ShowBuffArea();
    ASSERT_EQ(boxes->BuffNodes.size(), 4u);
    auto& buffs = BuffList::Instance().Buffs;
    ASSERT_FALSE(buffs.empty());
    ASSERT_TRUE(buffs[0].isOnBuff()) << "a new account has a running bonus in slot 1";
    Node* slot1 = boxes->BuffNodes[1];
    EXPECT_TRUE(slot1->Find("Img")->activeSelf());
    EXPECT_FALSE(slot1->Find("EmptyBtn")->activeSelf());
    EXPECT_TRUE(boxes->BuffNodes[2]->Find("Lock")->activeSelf()) << "slot 2 is locked";
    EXPECT_TRUE(boxes->BuffNodes[0]->Find("EmptyBtn")->activeSelf()) << "no fire bonus";

    // A fire bonus with ten seconds to go.
    UserDatas& u = NetworkManager::Instance().UserData;
    u.SetFireType(2);
    u.fireEndTime = NetworkManager::Instance().GetServerNow().AddMillis(10 * 1000 + 500);
    boxes->SetBuffList();
    EXPECT_TRUE(boxes->BuffNodes[0]->Find("Img")->activeSelf());
    Frames(1);
    EXPECT_EQ(LabelAt(boxes->BuffNodes[0], "Img/TimeBG/Label"), "00분 10초");

    // Past both ends: the icons go and the empty buttons come back, not a frozen "00분 00초".
    const double left = buffs[0].buffEndTime.SecondsFrom(NetworkManager::Instance().GetServerNow());
    ClientClockForward(static_cast<int64_t>(std::max(left, 10.0) * 1000) + 1000);
    Frames(2);
    for (int k : {0, 1}) {
        EXPECT_FALSE(boxes->BuffNodes[k]->Find("Img")->activeSelf()) << k;
        EXPECT_TRUE(boxes->BuffNodes[k]->Find("EmptyBtn")->activeSelf()) << k;
    }
    EXPECT_EQ(buffs[0].buffType, -1);
    EXPECT_EQ(u.StoredFireType(), 0);

    // The switch goes back to the boxes.
    PressButton(boxes->BuffArea, "BuffAreaSwitch/BtnShowBox");
    EXPECT_TRUE(boxes->BoxArea->activeSelf());
    EXPECT_FALSE(boxes->BuffArea->activeSelf());
}

} // namespace
} // namespace hero::test

// Dialogue scripts, the typewriter and the guide markers.
#include "tests/hub/HubFixture.h"

#include "kit/ObjDialogNode.h"
#include "platform/engine/Image.h"
#include "platform/engine/ScrollView.h"
#include "presentation/ObjectCharacter.h"
#include "state/BoxList.h"
#include "state/BuffList.h"
#include "state/MailList.h"
#include "state/UpgradeList.h"

namespace hero::test {
namespace {

// The tests put a quest into NetworkManager's mQuestData with SetQuest, then let the DialogManager
// play it. SetDialog takes its lines from that stored quest, so SetQuest has to come first.
class Dialogue : public HubFixture {
protected:
    void SetQuest(const std::string& json) {
        auto v = JsonValue::Parse(json);
        ASSERT_TRUE(v.has_value());
        ASSERT_TRUE(NetworkManager::Instance().mQuestData.SetData(*v));
    }
    // Both scripts are pasted in as raw JSON, not quoted, so a caller can pass a list or something
    // that is deliberately not one. State 2 plays endScript; the tests with state 0 play
    // startScript.
    static std::string Quest(int state, const std::string& startScript, const std::string& endScript = "[]",
                             int clientType = 2, int questID = 1) {
        return R"({"questID":)" + std::to_string(questID) + R"(,"state":)" + std::to_string(state) +
               R"(,"script":{"clientInfo":{"clientName":"박사","clientType":)" + std::to_string(clientType) +
               R"(,"skinID":1,"shirtsID":-2,"pantsID":-3,"faceID":1,"hairID":1,"headID":0,"decoID":0},)"
               R"("startScript":)" + startScript + R"(,"endScript":)" + endScript + "}}";
    }
    // The tap is only queued here; frames have to run before its effect can be read.
    void TapScreen() {
        backend.QueueTap({360.f, 300.f});
        Frames(2);
    }
    DialogManager* d() { return DialogManager::Instance; }
    // The part of the line typed so far. The whole line is in the node's CurrentMessage from the
    // start.
    std::string Shown(int i) { return d()->DialogNodes[i]->LabelCurrentMessage->text(); }
};

TEST_F(Dialogue, LinesTypeOutAndATapCompletesBeforeItAdvances) {
    LoginAndOpenHub();
    SetQuest(Quest(0, R"([{"script":"안녕하세요","talker":1},{"script":"네!","talker":0},{"script":"가자","talker":1}])"));
    bool ended = false;
    d()->SetDialog([&] { ended = true; });
    EXPECT_TRUE(d()->isOnDilaog());
    EXPECT_FALSE(Find("BtnDialogEnd")->activeSelf());
    // One line: DialogRoot is one line high and nothing moved.
    EXPECT_FLOAT_EQ(d()->DialogRoot->sizeDelta.y, 250.f);
    EXPECT_FLOAT_EQ(d()->DialogNodes[0]->mRect->anchoredPosition.y, 0.f);
    EXPECT_EQ(Shown(0), "");
    // Four frames of 0.05 s type one character each, so the fifth syllable is still missing and
    // the next tap has something to complete.
    Frames(4, 0.05f);
    EXPECT_EQ(Shown(0), "안녕하세");
    TapScreen();
    EXPECT_EQ(Shown(0), "안녕하세요") << "the tap completes the line";
    EXPECT_EQ(d()->_dialog_idx, 0);
    TapScreen();
    EXPECT_EQ(d()->_dialog_idx, 1);
    TapScreen();  // completes line 1
    TapScreen();  // line 2
    EXPECT_EQ(d()->_dialog_idx, 2);
    EXPECT_FLOAT_EQ(d()->DialogRoot->sizeDelta.y, 750.f);
    EXPECT_FLOAT_EQ(d()->DialogNodes[0]->mRect->anchoredPosition.y, 500.f);
    EXPECT_FLOAT_EQ(d()->DialogNodes[1]->mRect->anchoredPosition.y, 250.f);
    // The speakers: the quest giver (portrait 2) on the left, the player (dressed figure) right.
    ObjDialogNode* giver = d()->DialogNodes[0];
    ObjDialogNode* player = d()->DialogNodes[1];
    EXPECT_EQ(giver->LabelName->text(), "박사");
    EXPECT_TRUE(giver->ImgClient->node->activeSelf());
    EXPECT_FALSE(giver->ObjCharacter->node->activeSelf());
    // 2 is the default clientType of Quest, and it selects the portrait.
    EXPECT_EQ(giver->ImgClient->sprite, QuestData::GetClinetimg(2));
    EXPECT_FLOAT_EQ(giver->ObjTalker->anchoredPosition.x, -180.f);
    EXPECT_EQ(player->LabelName->text(), "용사");
    EXPECT_TRUE(player->ObjCharacter->node->activeSelf());
    EXPECT_FLOAT_EQ(player->ObjTalker->anchoredPosition.x, 180.f);
    TapScreen();  // completes the last line
    EXPECT_FALSE(Find("BtnDialogEnd")->activeSelf()) << "the end button waits for the tap after the last line";
    EXPECT_FALSE(d()->isEndDialog());
    TapScreen();
    EXPECT_TRUE(d()->isEndDialog());
    EXPECT_TRUE(Find("BtnDialogEnd")->activeSelf());
    EXPECT_TRUE(d()->DialogScroll->enabled());
    // The end button both runs the callback given to SetDialog and closes the dialogue.
    Tap("BtnDialogEnd");
    EXPECT_TRUE(ended);
    EXPECT_FALSE(d()->isOnDilaog());
}

TEST_F(Dialogue, AQuestGiverOfClientTypeZeroIsADressedFigure) {
    LoginAndOpenHub();
    // Only the end script has a line, so a dialogue that read the start script would have nothing
    // to show.
    SetQuest(Quest(2, "[]", R"([{"script":"잘했어","talker":1}])", 0));
    d()->SetDialog(nullptr);
    ObjDialogNode* n = d()->DialogNodes[0];
    EXPECT_FALSE(n->ImgClient->node->activeSelf());
    EXPECT_TRUE(n->ObjCharacter->node->activeSelf());
    EXPECT_EQ(n->CurrentMessage, "잘했어") << "state 2 plays the end script";
}

TEST_F(Dialogue, TheScriptIsACopyAndAnEmptyScriptIsFinished) {
    LoginAndOpenHub();
    SetQuest(Quest(0, R"([{"script":"첫 줄","talker":1},{"script":"둘째 줄","talker":1}])"));
    d()->SetDialog(nullptr);
    // An answer replaces the quest while the dialogue plays.
    SetQuest(Quest(0, R"([{"script":"다른 퀘스트","talker":0}])"));
    TapScreen();
    TapScreen();
    EXPECT_EQ(d()->DialogNodes[1]->CurrentMessage, "둘째 줄");
    d()->SetOffDialog();

    // An empty list, a script that is not a list and a quest with no script at all must each count
    // as finished at once, with the end button up so the player is not stuck.
    for (const std::string& quest : {Quest(0, "[]"), Quest(0, R"("not a list")"), std::string(R"({"questID":1,"state":0})")}) {
        SCOPED_TRACE(quest);
        SetQuest(quest);
        bool ended = false;
        d()->SetDialog([&] { ended = true; });
        EXPECT_TRUE(d()->isEndDialog());
        EXPECT_TRUE(Find("BtnDialogEnd")->activeSelf());
        d()->SetEndDialog();
        EXPECT_TRUE(ended);
        EXPECT_FALSE(d()->isOnDilaog());
    }
    // The bubbles of the long dialogue stay for reuse, hidden.
    EXPECT_EQ(d()->DialogNodes.size(), 2u);
}

// Hangul syllables are three UTF-8 bytes, the emoji four (a surrogate pair in 16-bit units): the
// typewriter shows whole characters only.
TEST(Typewriter, NeverSplitsACharacter) {
    // This test does not use the hub fixture, so it resets the engine itself before and after.
    Engine::Reset();
    Node* root = Node::Create("Root");
    ObjDialogNode* n = ObjDialogNode::Create(root, "Bubble");
    n->SetMessage("힘😀a내🇰🇷");
    // The message has six code points, hence seven states counting the empty one. The flag is two
    // code points and arrives in two steps, with its first half alone in between.
    const char* expected[] = {"", "힘", "힘😀", "힘😀a", "힘😀a내", "힘😀a내\xF0\x9F\x87\xB0", "힘😀a내🇰🇷"};
    EXPECT_EQ(n->LabelCurrentMessage->text(), expected[0]);
    for (int i = 1; i < 7; ++i) {
        // One 0.03 s step is too short for a character and two are enough. Time left over is not
        // carried on: if it were, the surplus would build up over the six rounds and a character
        // would come after a single step.
        n->TypeStep(0.03f);
        EXPECT_EQ(n->LabelCurrentMessage->text(), expected[i - 1]) << "0.03 s is not yet a character";
        n->TypeStep(0.03f);
        EXPECT_EQ(n->LabelCurrentMessage->text(), expected[i]);
    }
    EXPECT_TRUE(n->isEndMessage());
    // Damaged bytes count one each, so the typing still reaches the end.
    n->SetMessage("a\xE1\x84z");
    // The message counts as four units: a, the two bytes of an unfinished sequence, and z. Three
    // steps show the first three and leave z for SetEndMessage.
    for (int i = 0; i < 3; ++i)
        n->TypeStep(0.05f);
    EXPECT_EQ(n->LabelCurrentMessage->text(), "a\xE1\x84");
    EXPECT_FALSE(n->isEndMessage());
    n->SetEndMessage();
    EXPECT_EQ(n->LabelCurrentMessage->text(), "a\xE1\x84z");
    Engine::Reset();
}

TEST_F(Dialogue, SlowMotionDoesNotSlowTheTypewriter) {
    LoginAndOpenHub();
    SetQuest(Quest(0, R"([{"script":"가나다라","talker":1}])"));
    d()->SetDialog(nullptr);
    Time::timeScale = 0.1f;
    // Three frames of 0.05 s type three characters. Scaled by 0.1 they would add up to only 0.015
    // s, too little for even one.
    Frames(3, 0.05f);
    EXPECT_EQ(Shown(0), "가나다");
}

class Guide : public Dialogue {};

TEST_F(Guide, QuestMarkersByStateAndType) {
    LoginAndOpenHub();
    GuideManager* g = GuideManager::Instance;
    ASSERT_NE(g, nullptr);
    // With no mail left, the mailbox marker has to stay hidden through the whole table below.
    MailList::Instance().Mails.clear();
    struct Case {
        int state, questID;
        bool main, character, training, shop, battle;
    };
    // Quest ids of the sample table: 1 training, 2 a bonus, 3.. others; 9999 has no row.
    const Case cases[] = {
        {0, 1, true, false, false, false, false},
        {2, 1, true, false, false, false, false},
        {1, 1, false, false, true, false, false},
        {1, 2, false, false, false, true, false},
        {1, 9999, false, false, false, false, false},
    };
    // Everything else quiet: boxes blank, bonuses running, fire bonus running.
    BoxList::Instance().BoxSlot.clear();
    // An end time an hour ahead of the server's clock makes each bonus count as running, so no
    // marker lights for one that has ended.
    for (auto& b : BuffList::Instance().Buffs)
        b.buffEndTime = NetworkManager::Instance().GetServerNow() + std::chrono::hours(1);
    NetworkManager::Instance().UserData.fireEndTime = NetworkManager::Instance().GetServerNow() + std::chrono::hours(1);
    for (const Case& c : cases) {
        // The trace number joins both keys: quest 2 in state 1 reads 21.
        SCOPED_TRACE(c.questID * 10 + c.state);
        SetQuest(R"({"questID":)" + std::to_string(c.questID) + R"(,"state":)" + std::to_string(c.state) + "}");
        // All cases share one hub, so SetGuide must also hide what the case before lit; the third
        // case needs the main marker gone again.
        g->SetGuide();
        EXPECT_EQ(g->GuideBottomMain->activeSelf(), c.main);
        EXPECT_EQ(g->GuideBottomCharacter->activeSelf(), c.character);
        EXPECT_EQ(g->GuideBottomTraining->activeSelf(), c.training);
        EXPECT_EQ(g->GuideBottomShop->activeSelf(), c.shop);
        EXPECT_EQ(g->GuideMainBattle->activeSelf(), c.battle);
        EXPECT_FALSE(g->GuideBottomGift->activeSelf());
    }
    // Mail shows the mailbox marker; a fire bonus that ended shows the spin hint.
    MailList::Instance().Mails.emplace_back();
    // The earliest possible time lies before any server time, so the bonus counts as ended.
    NetworkManager::Instance().UserData.fireEndTime = ServerTime::MinValue();
    // Without a quest, the shop marker expected below cannot come from the bonus quest that lit it
    // in the table.
    NetworkManager::Instance().mQuestData.Clear();
    g->SetGuide();
    EXPECT_TRUE(g->GuideBottomGift->activeSelf());
    EXPECT_TRUE(g->GuideBottomShop->activeSelf());
    EXPECT_TRUE(g->GuideMainBoxToBuff->activeSelf());
    EXPECT_FALSE(g->GuideMainBuffToBox->activeSelf());
}

TEST_F(Guide, TheBoardMarkerShowsOnTheFirstHubOfTheProcessOnly) {
    LoginAndOpenHub();
    EXPECT_TRUE(GuideManager::Instance->GuideMainBoard->activeSelf());
    // The hub is opened a second time without a new login, and the marker must not come back.
    OpenHub();
    EXPECT_FALSE(GuideManager::Instance->GuideMainBoard->activeSelf());
}

TEST_F(Guide, HintMarkersFollowTheTutorialQuest) {
    LoginAndOpenHub();
    // Grade 1 is the tutorial, the grade at which SetTutorialObj places markers; the end of this
    // test moves on to grade 2.
    NetworkManager::Instance().UserData.memberGrade = 1;
    // Gives the index of the lit marker, or -1 for none, and fails if a second one is lit at the
    // same time.
    auto shownMarker = [this] {
        int found = -1;
        for (int i = 0; i < static_cast<int>(hub->TutorialObjs.size()); ++i)
            if (hub->TutorialObjs[i]->activeSelf()) {
                EXPECT_EQ(found, -1) << "two markers";
                found = i;
            }
        return found;
    };
    SetQuest(R"({"questID":1,"state":0})");
    hub->SetTutorialObj();
    EXPECT_EQ(shownMarker(), -1);
    // Opening the quest panel does not move the marker by itself, so SetTutorialObj is called
    // after it. The same quest then goes from no marker to marker 0.
    hub->BaseQuest->SetActive(true);
    hub->SetTutorialObj();
    EXPECT_EQ(shownMarker(), 0);
    hub->BaseQuest->SetActive(false);
    SetQuest(R"({"questID":1,"state":1})");
    hub->SetTutorialObj();
    EXPECT_EQ(shownMarker(), 1);
    // SetBtnState updates the marker itself; there is no SetTutorialObj call before the check.
    hub->SetBtnState(MainScene::BtnStateCharacter);
    EXPECT_EQ(shownMarker(), 2);
    SetQuest(R"({"questID":1,"state":2})");
    hub->SetTutorialObj();
    // The character tab is still selected from above, which is why state 2 gives marker 4 here and
    // marker 5 once the main tab is back.
    EXPECT_EQ(shownMarker(), 4);
    hub->SetBtnState(MainScene::BtnStateMain);
    EXPECT_EQ(shownMarker(), 5);
    SetQuest(Quest(2, "[]", R"([{"script":"끝","talker":1}])"));
    // A running dialogue hides the marker while the quest panel is closed; with the panel open,
    // marker 6 shows even though the dialogue is still on.
    d()->SetDialog(nullptr);
    hub->SetTutorialObj();
    EXPECT_EQ(shownMarker(), -1);
    hub->BaseQuest->SetActive(true);
    hub->SetTutorialObj();
    EXPECT_EQ(shownMarker(), 6);
    // Past the tutorial nothing changes.
    NetworkManager::Instance().UserData.memberGrade = 2;
    // Marker 6 is still lit from the step before, so it is cleared first. The -1 then shows that
    // SetTutorialObj lights nothing at grade 2.
    hub->SetOffTutorialObj();
    hub->SetTutorialObj();
    EXPECT_EQ(shownMarker(), -1);
}

} // namespace
} // namespace hero::test

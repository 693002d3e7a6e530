// The quest popup, the boss list, the ranking, the mailbox and the rating popup in the hub, against
// a real hero-server on loopback.
#include <algorithm>

#include "HubFixture.h"

#include "hub/BossListPopup.h"
#include "hub/BoxRewardManager.h"
#include "hub/GiftPanel.h"
#include "hub/QuestPopup.h"
#include "hub/RankingPopup.h"
#include "hub/RatePopup.h"
#include "platform/engine/Application.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/UINode.h"
#include "presentation/ObjectCharacter.h"
#include "services/ServiceSettings.h"
#include "state/BossList.h"
#include "state/MailList.h"
#include "tables/ConfigDB.h"

namespace hero::test {
namespace {

// Drives the hub's popups and lists by taps or direct calls, steps the engine until an answer has
// arrived, then compares nodes, client state and the number of requests the server saw. Three
// plain tests pin rules that need no hub; the fixture tests start with LoginAndOpenHub.
// FinishDialogue plays a quest dialogue through, and Call sends a request past the screens and
// waits for its outcome. Client state lives in singletons such as NetworkManager, MailList and
// BossList, which change as answers come in, so a value to be compared later is copied before the
// request goes out.
class QuestsAndListsTest : public HubFixture {
protected:
    void SetUp() override {
        // Set before the base SetUp so that it is in place when the fixture starts. The ranking
        // test needs at least six rows in the list.
        options.seedRanking = true;
        HubFixture::SetUp();
    }
    const QuestData& Quest() { return NetworkManager::Instance().mQuestData; }
    // Plays the quest's dialogue to its end and closes it, as the player's taps do.
    void FinishDialogue() {
        DialogManager* d = hub->mDialogManager;
        ASSERT_TRUE(d->isOnDilaog());
        // The bound of 100 keeps a dialogue that never ends from hanging the test; the check after
        // the loop then reports it.
        for (int i = 0; i < 100 && !d->isEndDialog(); ++i)
            d->SetNextMessage();
        ASSERT_TRUE(d->isEndDialog());
        d->SetEndDialog();
        Frames(2);
    }
    // Returns true only when the success callback ran. The error and fail callbacks both end the
    // wait with false, and code is written by the error callback alone, so otherwise it keeps the
    // value the caller gave it.
    bool Call(const std::function<void(NetworkManager::SuccessCallback, NetworkManager::ErrorCallback,
                                       NetworkManager::FailCallback)>& send,
              int* code = nullptr) {
        bool done = false, ok = false;
        send([&](const JsonValue&) { done = ok = true; },
             [&](int c, const std::string&) {
                 if (code)
                     *code = c;
                 done = true;
             },
             [&](const std::string&) { done = true; });
        EXPECT_TRUE(StepUntil([&] { return done; }));
        return ok;
    }
    Node* Row(Node* root, const char* path) { return root->Find(path); }
};

TEST(QuestStateRule, EachStateOffersItsButtonsDialogueAndConfirmAction) {
    using Ok = QuestStateRule::Ok;
    // The last row is a state outside the known ones: it offers the confirm button, which merely
    // hides the popup, and plays no dialogue.
    const struct {
        int state;
        bool ok, move, dialogue, after;
        Ok action;
    } cases[] = {
        {QuestData::QUEST_STATE_NOT_STARTED, true, false, true, false, Ok::Start},
        {QuestData::QUEST_STATE_PROGRESS, false, true, false, false, Ok::Hide},
        {QuestData::QUEST_STATE_COMPLETED, true, false, true, true, Ok::End},
        {QuestData::QUEST_STATE_REWARED, true, false, false, false, Ok::Hide},
        {-1, true, false, false, false, Ok::Hide},
    };
    for (const auto& c : cases) {
        QuestStateRule r = QuestStateRule::For(c.state);
        EXPECT_EQ(r.showOK, c.ok) << c.state;
        EXPECT_EQ(r.showMove, c.move) << c.state;
        EXPECT_EQ(r.playsDialogue, c.dialogue) << c.state;
        EXPECT_EQ(r.messageAfter, c.after) << c.state;
        EXPECT_EQ(r.ok, c.action) << c.state;
    }
}

TEST(QuestPopupRules, GaugeNeverDividesByZeroAndRewardsCentre) {
    // The result stays between 0 and 1: -2 of 3 gives 0 and 5 of 3 gives 1. With a goal of 0 there
    // is nothing to divide by, and the third argument decides: 1 gives an empty gauge, 2 a full
    // one.
    EXPECT_FLOAT_EQ(QuestPopup::GaugeFill(1, 3, 1), 1.f / 3.f);
    EXPECT_FLOAT_EQ(QuestPopup::GaugeFill(5, 3, 2), 1.f);
    EXPECT_FLOAT_EQ(QuestPopup::GaugeFill(-2, 3, 1), 0.f);
    EXPECT_FLOAT_EQ(QuestPopup::GaugeFill(0, 0, 1), 0.f);
    EXPECT_FLOAT_EQ(QuestPopup::GaugeFill(0, 0, 2), 1.f);
    // The arguments are the index and the number of rewards. Two rewards stand 82 apart around the
    // centre, at -41 and 41; a single one stands at 0.
    EXPECT_FLOAT_EQ(QuestPopup::RewardPos(0, 2).x, -41.f);
    EXPECT_FLOAT_EQ(QuestPopup::RewardPos(1, 2).x, 41.f);
    EXPECT_FLOAT_EQ(QuestPopup::RewardPos(0, 1).x, 0.f);
}

TEST(RatePopupRule, AsksOnlyAYoungAccountAtExactlyTheSixthPlay) {
    // The rows sit on both sides of each limit: grade 2 asks and grade 3 does not, and a count of
    // 6 asks while 5 and 7 do not.
    const struct {
        int grade, count;
        bool ask;
    } cases[] = {{2, 6, true}, {1, 6, true}, {3, 6, false}, {2, 5, false}, {2, 7, false}, {0, 6, true}};
    for (const auto& c : cases)
        EXPECT_EQ(RatePopup::ShouldAsk(c.grade, c.count), c.ask) << c.grade << " " << c.count;
}

// Takes one quest from not started through progress and completed to collected, checking the
// icons, the popup's buttons and the request counts on the way.
TEST_F(QuestsAndListsTest, QuestIsAcceptedAdvancedByTrainingAndCollected) {
    LoginAndOpenHub();
    QuestPopup* q = hub->mQuestPopup;
    ASSERT_FALSE(Quest().isEmpty());
    ASSERT_EQ(Quest().State(), QuestData::QUEST_STATE_NOT_STARTED);
    EXPECT_TRUE(q->QuestIconNotificateReady->activeSelf());
    EXPECT_FALSE(q->QuestIconNotificateComplete->activeSelf());

    Tap("BtnQuest");
    EXPECT_FALSE(q->isOnPopup()) << "the start dialogue plays first";
    FinishDialogue();
    ASSERT_TRUE(q->isOnPopup());
    EXPECT_TRUE(q->QuestBtnConfirm->node->activeSelf());
    EXPECT_FALSE(q->QuestBtnMove->node->activeSelf());
    EXPECT_EQ(Text("LabelProgress"), "0/" + std::to_string(Quest().ProgressMax()));
    EXPECT_EQ(q->QuestLabelMessage->text(), Quest().QuestMessageBefore());

    Tap("BtnOK");
    ASSERT_TRUE(StepUntil([&] { return Quest().State() == QuestData::QUEST_STATE_PROGRESS && !PopupText().size(); }));
    EXPECT_EQ(Requests("protocolMemberQuestStartU"), 1);
    EXPECT_FALSE(q->isOnPopup());
    EXPECT_FALSE(q->QuestIconNotificateReady->activeSelf());

    // In progress: opening shows the popup at once, with the way to the panel that advances it.
    Tap("BtnQuest");
    ASSERT_TRUE(q->isOnPopup());
    EXPECT_FALSE(q->QuestBtnConfirm->node->activeSelf());
    EXPECT_TRUE(q->QuestBtnMove->node->activeSelf());
    // The move button's target is expected to be the training tab below, which fits only a
    // training quest.
    ASSERT_EQ(Quest().QuestType(), QuestData::QUEST_TYPE_TRAINING);
    Tap("BtnMove");
    EXPECT_FALSE(q->isOnPopup());
    EXPECT_EQ(hub->_current_state, MainScene::BtnStateTraining);
    hub->SetBtnState(MainScene::BtnStateMain);

    // Quest() refers to live data that each answer may change, so the goal is read once before the
    // loop.
    const int goal = Quest().ProgressMax();
    for (int i = 0; i < goal; ++i) {
        // The server's clock is moved forward before each finish, so the trainings do not all end
        // at the same server time and the test need not wait for real time to pass.
        server->AdvanceClock(2000);
        // Goes to NetworkManager directly instead of through the training screen. Call waits for
        // the answer, so the requests run one after another.
        ASSERT_TRUE(Call([](auto s, auto e, auto f) { NetworkManager::Instance().RequestTrainingFinish(s, e, f); }));
    }
    Frames(2);
    ASSERT_EQ(Quest().State(), QuestData::QUEST_STATE_COMPLETED);
    EXPECT_TRUE(q->QuestIconNotificateComplete->activeSelf()) << "the answer refreshed the icons";

    // Gold, reward and quest ID are copied before collecting, because the answer may replace the
    // quest they are read from.
    const int64_t goldBefore = NetworkManager::Instance().UserData.gold;
    const int64_t reward = Quest().RewardMoney();
    const int questBefore = Quest().QuestID();
    Tap("BtnQuest");
    FinishDialogue();
    ASSERT_TRUE(q->isOnPopup());
    EXPECT_EQ(q->QuestLabelMessage->text(), Quest().QuestMessageAfter());
    EXPECT_FLOAT_EQ(q->QuestImgProgressGauge->fillAmount(), 1.f);
    Tap("BtnOK");
    // Collecting may leave no quest at all or bring the next one; either shows that the old quest
    // is gone.
    ASSERT_TRUE(StepUntil([&] { return Quest().isEmpty() || Quest().QuestID() != questBefore; }));
    EXPECT_EQ(Requests("protocolMemberQuestRewardU"), 1);
    EXPECT_EQ(NetworkManager::Instance().UserData.gold, goldBefore + reward);
    Frames(2);
    EXPECT_FALSE(q->isOnPopup());
}

TEST_F(QuestsAndListsTest, AQuestWithGoldAndAnItemShowsTwoCentredNodesAndNoGoalFillsNothing) {
    LoginAndOpenHub();
    // The data is set on the client alone, without a request, to get a mix of rewards and a goal
    // of 0.
    QuestData& quest = NetworkManager::Instance().mQuestData;
    ASSERT_TRUE(quest.SetData(*JsonValue::Parse(R"({"questID":1,"state":1,"progress":0,"questProgressMax":0,
        "questTitle":"t","rewardGold":100,"rewardItemID":101,"rewardEquipID":-1,"rewardCash":0,"rewardAP":0,
        "script":{"clientInfo":{"clientType":1}}})")));
    QuestPopup* q = hub->mQuestPopup;
    // Fills the popup's nodes directly; the checks below need neither a tap nor a dialogue.
    q->SetQuestInfo();
    const auto& nodes = q->QuestRewardNodes;
    // The third node is read below to show that it is hidden.
    ASSERT_GE(nodes.size(), 3u);
    // Gold takes the first node, with its amount as a label, and the item takes the second, with
    // its icon. The equip ID of -1 and the zero cash and AP take no node, so the third stays
    // hidden.
    EXPECT_TRUE(nodes[0]->activeSelf());
    EXPECT_TRUE(nodes[1]->activeSelf());
    EXPECT_FALSE(nodes[2]->activeSelf());
    EXPECT_FLOAT_EQ(nodes[0]->anchoredPosition.x, -41.f);
    EXPECT_FLOAT_EQ(nodes[1]->anchoredPosition.x, 41.f);
    EXPECT_TRUE(nodes[0]->Find("RewardLabel")->activeSelf());
    EXPECT_FALSE(nodes[0]->Find("IconItem")->activeSelf());
    EXPECT_FALSE(nodes[1]->Find("RewardLabel")->activeSelf());
    EXPECT_TRUE(nodes[1]->Find("IconItem")->activeSelf());
    EXPECT_EQ(Text("LabelProgress"), "0/0");
    EXPECT_FLOAT_EQ(q->QuestImgProgressGauge->fillAmount(), 0.f);
    EXPECT_FALSE(q->QuestObjCharacter->node->activeSelf()) << "a named client shows its portrait";
    EXPECT_TRUE(q->QuestImgCharacter->node->activeSelf());
}

TEST_F(QuestsAndListsTest, MailboxCollectsTheMailOfTheScrolledRowOnceAndPresentsABox) {
    LoginAndOpenHub();
    Tap("BtnStateGift");
    ASSERT_TRUE(AwaitHubIdle());
    Frames(2);
    GiftPanel* g = hub->mGiftPanel;
    auto& mails = MailList::Instance().Mails;
    ASSERT_GE(mails.size(), 5u);
    // mails refers to the live list, so its size is copied here: it shrinks by one with the third
    // mail and by another with the box.
    const size_t before = mails.size();

    // The video mail shows only its video button.
    for (Node* row : g->GiftNodes) {
        // A row's ID is the index of the mail it shows. Hidden rows and rows with a negative ID
        // are skipped before that index is used.
        int id = row->GetComponent<UINode>()->ID;
        if (id < 0 || !row->activeSelf())
            continue;
        // The sign of giftType picks the button: zero and above shows BtnReceive, below zero shows
        // BtnAD.
        EXPECT_EQ(row->Find("BtnReceive")->activeSelf(), mails[id].giftType >= 0) << id;
        EXPECT_EQ(row->Find("BtnAD")->activeSelf(), mails[id].giftType < 0) << id;
    }

    // Scrolled to the third mail, the first row collects the third mail.
    g->GiftListRoot->anchoredPosition.y = 2 * GiftPanel::ROW_HEIGHT;
    // The offset was set by hand, so one frame lets the panel work out its rows again: two row
    // heights down gives index 2, and the first row then carries ID 2.
    Frames(1);
    ASSERT_EQ(g->GiftCurrentScrollIdx, 2);
    Node* first = g->GiftNodes[0];
    ASSERT_EQ(first->GetComponent<UINode>()->ID, 2);
    // Kept by UID, because removing a mail shifts the indices of those after it.
    const int64_t third = mails[2].mailUID;
    // A double tap sends one request.
    g->OnRowReceive(first);
    // No frame is stepped between the two calls, so the second comes while the first request is
    // still open.
    g->OnRowReceive(first);
    ASSERT_TRUE(StepUntil([&] { return MailList::Instance().Mails.size() == before - 1; }));
    EXPECT_EQ(Requests("protocolMemberMailU"), 1);
    for (const auto& m : MailList::Instance().Mails)
        EXPECT_NE(m.mailUID, third);

    // A replay of the same collection pays nothing more.
    const int64_t gold = NetworkManager::Instance().UserData.gold, cash = NetworkManager::Instance().UserData.cash;
    int code = 0;
    EXPECT_FALSE(Call([&](auto s, auto e, auto f) { NetworkManager::Instance().RequestGetMail(third, s, e, f); }, &code));
    EXPECT_NE(code, 1);
    EXPECT_EQ(NetworkManager::Instance().UserData.gold, gold);
    EXPECT_EQ(NetworkManager::Instance().UserData.cash, cash);

    // The box mail opens in the box reward presentation.
    PopupManager::Instance->SetOffPopup();
    // The absolute value finds a box whether its type is stored as positive or negative. The loop
    // does not stop at a match, so the last box in the list is taken.
    int box = -1;
    for (size_t i = 0; i < MailList::Instance().Mails.size(); ++i)
        if (std::abs(MailList::Instance().Mails[i].giftType) == ConfigDB::ITEM_TYPE_BOX)
            box = static_cast<int>(i);
    ASSERT_GE(box, 0);
    g->GetMailGift(box);
    ASSERT_TRUE(StepUntil([&] { return hub->mBoxRewardManager->isOnReward(); }));
    // Two mails fewer than at the start: the third one and the box. The replay in between removed
    // none.
    EXPECT_EQ(MailList::Instance().Mails.size(), before - 2);
}

TEST_F(QuestsAndListsTest, AMailCollectionThatTimesOutSaysToTryAgainAndKeepsTheMail) {
    LoginAndOpenHub();
    hub->SetBtnState(MainScene::BtnStateGift);
    ASSERT_TRUE(AwaitHubIdle());
    const size_t before = MailList::Instance().Mails.size();
    ASSERT_GE(before, 1u);
    // No answer at all: the transfer gives up after 30 s (game and real time) with an empty text.
    server->SetFault({"protocolMemberMailU", heroserver::FaultKind::NoAnswer, 50000, 1});
    hub->mGiftPanel->GetMailGift(0);
    // The limit of 45 s outlasts the 30 s after which the transfer gives up, so the wait ends on
    // the popup and not on its own limit.
    ASSERT_TRUE(StepUntil([&] { return PopupText() == ScreenRequest::TEXT_RETRY; }, 45.f))
        << "an empty failure text still tells the player something; shown: " << PopupText();
    // The mail stays in the client's list, so the player can collect it again.
    EXPECT_EQ(MailList::Instance().Mails.size(), before);
}

TEST_F(QuestsAndListsTest, RankingOpensOnEachTabAndReopensOnAConsistentOne) {
    LoginAndOpenHub();
    RankingPopup* r = hub->mRankingPopup;
    Tap("BtnRank");
    ASSERT_TRUE(StepUntil([&] { return r->isOnPopup(); }));
    EXPECT_EQ(r->RankTitle->text(), "일일랭킹");
    // Six is the least that works here, as the row at index 5 is read below.
    ASSERT_GE(r->RankListCurrent.Size(), 6u) << "the seeded players fill the list";
    Node* row0 = r->RankNodes[0]->Find("Base");
    EXPECT_TRUE(row0->Find("RankIcon")->activeSelf());
    EXPECT_FALSE(row0->Find("RankLabel")->activeSelf());
    EXPECT_TRUE(row0->Find("ScoreIconDay")->activeSelf());
    Node* row4 = r->RankNodes[4]->Find("Base");
    // The row at index 4 still has a picture, the fifth in RankIcons(). The next one, index 5,
    // shows its rank as text instead: index plus one, "6".
    EXPECT_EQ(row4->Find("RankIcon")->GetComponent<Image>()->sprite, RankingPopup::RankIcons()[4]);
    Node* row5 = r->RankNodes[5]->Find("Base");
    EXPECT_FALSE(row5->Find("RankIcon")->activeSelf());
    EXPECT_EQ(row5->Find("RankLabel")->GetComponent<Label>()->text(), "6");
    // A player without a daily rank: the empty row and no highlight.
    EXPECT_TRUE(r->RankMyNodeEmpty->activeSelf());
    EXPECT_FALSE(r->RankMyPos->activeSelf());

    // Three whole rows and 10 units more: the part of a row is dropped, so the index is 3 and the
    // first row node shows the record at index 3.
    r->RankListRoot->anchoredPosition.y = 3 * RankingPopup::ROW_HEIGHT + 10.f;
    Frames(1);
    EXPECT_EQ(r->RankCurrentScrollIdx, 3);
    EXPECT_EQ(r->RankNodes[0]->Find("Base/NickName")->GetComponent<Label>()->text(),
              r->RankListCurrent[3].GetText("nickname"));

    Tap("BtnRankTab1");
    EXPECT_EQ(r->RankTitle->text(), "파워랭킹");
    EXPECT_TRUE(r->RankListBase->activeSelf());
    EXPECT_TRUE(r->RankNodes[0]->Find("Base/ScoreIconAll")->activeSelf());
    // The daily list was left scrolled to index 3, yet the first row shows record 0 here: the
    // scroll position does not carry over to the other tab.
    EXPECT_EQ(r->RankNodes[0]->Find("Base/NickName")->GetComponent<Label>()->text(),
              r->RankListTotal[0].GetText("nickname"));

    Tap("BtnRankTab2");
    EXPECT_EQ(r->RankTitle->text(), "일일랭킹 보상");
    EXPECT_TRUE(r->RankRewardBase->activeSelf());
    EXPECT_FALSE(r->RankListBase->activeSelf());
    EXPECT_TRUE(r->RankMyNodeReward->activeSelf());
    ASSERT_NE(r->RankRewardRoot->Find("RewardRow0"), nullptr);
    EXPECT_EQ(r->RankRewardRoot->Find("RewardRow0/Base/RankLabel")->GetComponent<Label>()->text(), "1등");

    // Closed on the reward tab and opened again: the reward tab, under its own title, and the
    // daily tab still answers.
    Back();
    EXPECT_FALSE(r->isOnPopup());
    Tap("BtnRank");
    ASSERT_TRUE(StepUntil([&] { return r->isOnPopup(); }));
    EXPECT_EQ(r->RankTitle->text(), "일일랭킹 보상");
    EXPECT_TRUE(r->RankRewardBase->activeSelf());
    EXPECT_FALSE(r->RankListBase->activeSelf());
    Tap("BtnRankTab0");
    EXPECT_EQ(r->RankTitle->text(), "일일랭킹");
    EXPECT_TRUE(r->RankListBase->activeSelf());
    EXPECT_FALSE(r->RankRewardBase->activeSelf());
    // One request for each of the two openings; switching tabs sends none.
    EXPECT_EQ(Requests("protocolMemberRankListR"), 2);
}

TEST_F(QuestsAndListsTest, BossListOpensAtTheNewestBossAndItsStartHandsOverToTheBossScene) {
    LoginAndOpenHub();
    // An empty scene is enough, since the test checks only the name of the active scene. It is
    // registered only if that name is not taken yet.
    if (!SceneManager::IsRegistered(BossListPopup::BOSS_SCENE))
        SceneManager::Register(BossListPopup::BOSS_SCENE, [](Node&) {});
    BossListPopup* b = hub->mBossListPopup;
    Tap("BtnBoss");
    ASSERT_TRUE(b->isOnPopup());
    const int n = static_cast<int>(BossList::Instance().Bosses.size());
    ASSERT_GE(n, 1);
    // Each boss takes 241, then come 10 of margin and 174 for the end node. One boss gives 241 +
    // 10 + 174 = 425.
    EXPECT_FLOAT_EQ(b->BossListRoot->sizeDelta.y, 241.f * n + 10.f + 174.f);
    // The end node starts right below the last row, at -251 for one boss.
    EXPECT_FLOAT_EQ(b->BossEndNode->anchoredPosition.y, -(241.f * n + 10.f));
    Node* row = b->BossNodes[0];
    EXPECT_EQ(row->Find("Level")->GetComponent<Label>()->text(),
              "STAGE " + std::to_string(BossList::Instance().Bosses[0].bossLevel));
    EXPECT_TRUE(row->Find("BtnStart")->activeSelf());
    EXPECT_FALSE(row->Find("ClearLabel")->activeSelf());
    EXPECT_FALSE(b->BossNodes[1]->activeSelf());

    // The button is reached through its row, because other rows have a node named BtnStart as
    // well.
    row->Find("BtnStart")->GetComponent<Button>()->Click();
    ASSERT_TRUE(StepUntil([] { return SceneManager::GetActiveSceneName() == BossListPopup::BOSS_SCENE; }));
    EXPECT_EQ(Requests("protocolMemberBossStartU"), 1);
}

TEST_F(QuestsAndListsTest, BossListOpensOnWholeRowsWithTheNewestLast) {
    LoginAndOpenHub();
    BossListPopup* b = hub->mBossListPopup;
    auto& bosses = BossList::Instance().Bosses;
    ASSERT_FALSE(bosses.empty());
    // A copy and not a reference: assign below replaces the elements of the vector this record
    // comes from.
    const BossList::BossMember first = bosses.front();
    // The sizes cover a list short enough to need no scrolling as well as longer ones that must
    // open scrolled down.
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        bosses.assign(static_cast<size_t>(n), first);
        for (int i = 0; i < n; ++i)
            bosses[static_cast<size_t>(i)].bossLevel = i + 1;
        b->SetOnBossUI();
        Frames(2);
        const Rect view = b->BossList.view->GetScreenRect();
        std::vector<std::string> whole;
        for (Node* row : b->BossNodes) {
            if (!row->activeInHierarchy())
                continue;
            const Rect r = row->Find("Img")->GetScreenRect();
            // True when the row overlaps the view vertically by any amount, with y growing
            // downwards. A row that merely touches an edge does not count as shown.
            const bool inView = r.y + r.height > view.y && r.y < view.y + view.height;
            if (!inView)
                continue;
            // Every row that shows is shown whole.
            EXPECT_GE(r.y, view.y - 0.5f) << row->Find("Level")->GetComponent<Label>()->text() << " is cut at the top";
            // Half a unit of slack at either edge absorbs rounding in the layout.
            EXPECT_LE(r.y + r.height, view.y + view.height + 0.5f) << row->Find("Level")->GetComponent<Label>()->text();
            whole.push_back(row->Find("Level")->GetComponent<Label>()->text());
        }
        // Without this, a list that shows no row at all would pass the edge checks above, as they
        // would never run.
        ASSERT_FALSE(whole.empty());
        EXPECT_NE(std::find(whole.begin(), whole.end(), "STAGE " + std::to_string(n)), whole.end()) << "the newest boss shows";
        // Closes the list so that the next size opens it afresh and its scroll position is worked
        // out again.
        b->SetOffBossUI();
    }
}

// With several bosses the list opens scrolled to its bottom, the newest (current) boss in view,
// and its rows show the records from the first index on.
TEST_F(QuestsAndListsTest, ALongerBossLadderOpensAtItsNewestBoss) {
    LoginAndOpenHub();
    BossListPopup* b = hub->mBossListPopup;
    // The height is 241 for each boss plus 184, and y is the height less a view of 495. Three
    // bosses: 723 + 184 = 907, 907 - 495 = 412, and 412 / 241 is 1.7, so the first row shows index
    // 1.
    const struct {
        int bosses;
        float height, y;
        int index;
    } cases[] = {
        {2, 666.f, 171.f, 0},
        {3, 907.f, 412.f, 1},
        {6, 1630.f, 1135.f, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bosses) + " bosses");
        std::string rows;
        for (int i = 0; i < c.bosses; ++i) {
            // Only the last boss is given state 0, which makes it the current one; those before it
            // get state 1 and count as cleared.
            const bool current = i == c.bosses - 1;
            rows += (i ? "," : "") + std::string("{\"bossLevel\":") + std::to_string(i + 1) +
                    ",\"monsterUID\":1001,\"state\":" + (current ? "0" : "1") + ",\"rewardGold\":" +
                    std::to_string(100 * (i + 1)) + ",\"rewardCash\":1}";
        }
        // InitList returns a value when it rejects the list, so an empty result means the records
        // were taken.
        ASSERT_FALSE(BossList::Instance().InitList(JsonValue::Parse("[" + rows + "]").value()).has_value());
        // Hides the popup left open by the case before, so that the tap opens it again with the
        // new records.
        b->Root->SetActive(false);
        Tap("BtnBoss");
        ASSERT_TRUE(b->isOnPopup());
        EXPECT_FLOAT_EQ(b->BossListRoot->sizeDelta.y, c.height);
        EXPECT_FLOAT_EQ(b->BossListRoot->anchoredPosition.y, c.y);
        EXPECT_EQ(b->BossCurrentScrollIdx, c.index);
        Frames(3);
        EXPECT_EQ(b->BossCurrentScrollIdx, c.index) << "the list moved by itself";
        // Row i shows record i + index, one row height lower each.
        for (int i = 0; i + c.index < c.bosses && i < static_cast<int>(b->BossNodes.size()); ++i) {
            Node* row = b->BossNodes[static_cast<size_t>(i)];
            // With six bosses and index 4, rows 0 and 1 show records 4 and 5, "STAGE 5" and "STAGE
            // 6". Row 0 then stands at -241 * 4 - 10 = -974. The loop stops there because the
            // records run out.
            const int record = i + c.index;
            ASSERT_TRUE(row->activeSelf()) << "row " << i;
            EXPECT_FLOAT_EQ(row->anchoredPosition.y, -241.f * static_cast<float>(record) - 10.f);
            EXPECT_EQ(row->Find("Level")->GetComponent<Label>()->text(), "STAGE " + std::to_string(record + 1));
            // The newest boss alone can be started; the rows above it show the clear label
            // instead.
            const bool current = record == c.bosses - 1;
            EXPECT_EQ(row->Find("BtnStart")->activeSelf(), current) << "row " << i;
            EXPECT_EQ(row->Find("ClearLabel")->activeSelf(), !current) << "row " << i;
        }
    }
}

TEST_F(QuestsAndListsTest, RatingPopupShowsAtTheSixthPlayAndALowRatingEndsIt) {
    LoginAndOpenHub();
    RatePopup* rate = hub->mRatePopup;
    EXPECT_FALSE(rate->isOnPopup());
    // Counts up from whatever is stored and stops at exactly 6, the one count at which the popup
    // asks.
    while (LocalData::Instance().GetPlayCountForRate() < 6)
        LocalData::Instance().AddPlayCountForRate();
    OpenHub();
    // Read again from the hub, since OpenHub has opened it anew.
    rate = hub->mRatePopup;
    ASSERT_TRUE(rate->isOnPopup());
    // There is nothing to confirm until a rating is chosen; SetRate below brings the button out.
    EXPECT_FALSE(rate->BtnRateConfirm->node->activeSelf());
    Back();
    EXPECT_TRUE(rate->isOnPopup()) << "the back key does nothing while it is open";

    rate->SetRate(3);
    for (int i = 0; i < RatePopup::STAR_COUNT; ++i)
        EXPECT_EQ(rate->ImgRateBtns[i]->sprite, i < 3 ? rate->SpriteRateActive : rate->SpriteRateInactive) << i;
    EXPECT_TRUE(rate->BtnRateConfirm->node->activeSelf());
    rate->SetRateConfirm();
    EXPECT_FALSE(rate->isOnPopup());
    EXPECT_EQ(PopupText(), RatePopup::TEXT_THANKS);
    // A low rating moves the count on from 6 to 7. The rule asks at exactly 6, so the hub opened
    // next stays quiet.
    EXPECT_EQ(LocalData::Instance().GetPlayCountForRate(), 7);
    OpenHub();
    EXPECT_FALSE(hub->mRatePopup->isOnPopup());
}

TEST_F(QuestsAndListsTest, AHighRatingOpensTheStoreListingAndRedeemsTheCoupon) {
    LoginAndOpenHub();
    while (LocalData::Instance().GetPlayCountForRate() < 6)
        LocalData::Instance().AddPlayCountForRate();
    OpenHub();
    RatePopup* rate = hub->mRatePopup;
    ASSERT_TRUE(rate->isOnPopup());
    // The opened addresses add up over time, so the test compares with the number before and
    // expects one more.
    const size_t urls = Application::OpenedUrls().size();
    const int64_t cash = NetworkManager::Instance().UserData.cash;
    rate->SetRate(5);
    rate->SetRateConfirm();
    ASSERT_EQ(Application::OpenedUrls().size(), urls + 1);
    EXPECT_EQ(Application::OpenedUrls().back(), ServiceSettings::DEFAULT_RATE_STORE_URL);
    // Waits for the cash as well as the request, because the server can have counted the request
    // before the client has handled its answer.
    ASSERT_TRUE(StepUntil([&] { return Requests("protocolMemberCouponU") == 1 && NetworkManager::Instance().UserData.cash > cash; }));
    // Unlike a low rating, a high one leaves the count at 6, which is why the hub opened next asks
    // again.
    EXPECT_EQ(LocalData::Instance().GetPlayCountForRate(), 6);
    OpenHub();
    EXPECT_TRUE(hub->mRatePopup->isOnPopup()) << "still at the sixth play: asked again";
}

} // namespace
} // namespace hero::test

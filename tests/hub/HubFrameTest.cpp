// The hub frame in the headless engine against a real hero-server: tabs, the tab bar, the back
// key, options, the battle button, the battle client's hub calls.
#include "tests/hub/HubFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "battle/TcpManager.h"
#include "hub/GiftPanel.h"
#include "hub/PackagePopup.h"
#include "hub/RatePopup.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"

namespace hero::test {
namespace {

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class HubFrame : public HubFixture {};

// Counts exact path matches in everything the backend has recorded, so a test that wants only its
// own sounds calls ClearAudioPlays first.
int Plays(const HeadlessBackend& backend, const std::string& path) {
    int n = 0;
    for (const auto& p : backend.audioPlays())
        n += p.path == path;
    return n;
}

TEST_F(HubFrame, LoginLandsInTheMainTabWithTheTopBar) {
    LoginAndOpenHub();
    EXPECT_EQ(hub->_current_state, MainScene::BtnStateMain);
    // -1 stands for no earlier tab, since the hub has just opened.
    EXPECT_EQ(hub->_before_state, -1);
    EXPECT_EQ(hub->BaseCurrent, hub->BaseMain);
    EXPECT_EQ(Text("MainTxtNickname"), "용사");
    EXPECT_EQ(Text("MainTxtBossLevel"), "Lv" + std::to_string(NetworkManager::Instance().UserData.bossLevel));
    EXPECT_EQ(Text("MainTxtGold"), NetworkManager::Instance().UserData.label_gold);
    EXPECT_EQ(Text("MainTxtCash"), NetworkManager::Instance().UserData.label_cash);
    EXPECT_EQ(Text("MainTxtPt"), NetworkManager::Instance().UserData.label_actionPoint);
    EXPECT_EQ(Text("OptionLabelMemberUID"), std::to_string(NetworkManager::Instance().UserData.memberUID));
    for (const char* hidden : {"BaseCharacter", "BaseTraining", "BaseShop", "BaseGift", "BaseEvent", "BaseQuest",
                               "BaseBoss", "BaseRank", "BaseOption"})
        EXPECT_FALSE(Shown(hidden)) << hidden;
    EXPECT_TRUE(Shown("BaseUI"));
    EXPECT_TRUE(Shown("BtnStartBase"));
    EXPECT_TRUE(Shown("BaseBanner"));
    // The top bar follows the profile every frame.
    NetworkManager::Instance().UserData.label_gold = "12,345";
    Frames(1);
    EXPECT_EQ(Text("MainTxtGold"), "12,345");
}

TEST_F(HubFrame, TabStateMachine) {
    LoginAndOpenHub();
    struct Step {
        int press;
        int current, before;
        const char* shown;
        bool baseUI, startAndBanner;
    };
    // The rows run in order on one hub, and each starts from the tab the previous row left. Moving
    // a row changes the expected before value of the next. A press that is ignored must leave both
    // current and before as they were, as 7 and -1 do while the shop is shown.
    const Step steps[] = {
        {MainScene::BtnStateMain, 0, -1, "BaseMain", true, true},          // already shown: nothing changes
        {MainScene::BtnStateTraining, 2, 0, "BaseTraining", false, false}, // training hides the frame
        {MainScene::BtnStateShop, 3, 2, "BaseShop", true, false},
        {7, 3, 2, "BaseShop", true, false},                                 // no such tab
        {-1, 3, 2, "BaseShop", true, false},
        {MainScene::BtnStateCharacter, 1, 3, "BaseCharacter", true, false},
        {MainScene::BtnStateMain, 0, 1, "BaseMain", true, true},
    };
    for (const Step& s : steps) {
        hub->SetBtnState(s.press);
        EXPECT_EQ(hub->_current_state, s.current) << "press " << s.press;
        EXPECT_EQ(hub->_before_state, s.before) << "press " << s.press;
        EXPECT_EQ(hub->BaseCurrent, Find(s.shown)) << "press " << s.press;
        int shownTabs = 0;
        // Summing the active flags catches an old tab left on beneath the new one, which checking
        // the expected tab alone would miss.
        for (const char* n : {"BaseMain", "BaseCharacter", "BaseTraining", "BaseShop", "BaseGift"})
            shownTabs += Find(n)->activeSelf();
        EXPECT_EQ(shownTabs, 1) << "press " << s.press;
        EXPECT_EQ(Find("BaseUI")->activeSelf(), s.baseUI) << "press " << s.press;
        EXPECT_EQ(Find("BtnStartBase")->activeSelf(), s.startAndBanner) << "press " << s.press;
        EXPECT_EQ(Find("BaseBanner")->activeSelf(), s.startAndBanner) << "press " << s.press;
    }
}

TEST_F(HubFrame, TheMailboxTabAsksTheServerOnceAndAgainOnlyOnAForcedRedraw) {
    LoginAndOpenHub();
    Tap("BtnStateGift");
    ASSERT_TRUE(AwaitHubIdle());
    EXPECT_EQ(Requests("protocolMemberMailListR"), 1);
    EXPECT_FALSE(PopupManager::Instance->isOnPopup()) << PopupText();
    // Selecting the tab already shown must not load it again. The five frames give an unwanted
    // request time to appear in the count.
    hub->SetBtnState(MainScene::BtnStateGift);
    Frames(5);
    EXPECT_EQ(Requests("protocolMemberMailListR"), 1);
    // The redraw keeps the same tab selected but loads it afresh, hence the second request.
    hub->RedrawCurrentTab();
    EXPECT_EQ(hub->_current_state, MainScene::BtnStateGift);
    EXPECT_TRUE(Shown("BaseGift"));
    ASSERT_TRUE(AwaitHubIdle());
    EXPECT_EQ(Requests("protocolMemberMailListR"), 2);
}

TEST_F(HubFrame, AMailboxListThatFailedSaysSoAndTheTabTappedAgainAsksAgain) {
    LoginAndOpenHub();
    // Only the first list request is hit by the fault; the one sent by the later tap gets a normal
    // answer.
    server->SetFault({"protocolMemberMailListR", heroserver::FaultKind::Http500, 0, 1});
    Tap("BtnStateGift");
    ASSERT_TRUE(AwaitHubIdle());
    EXPECT_EQ(PopupText(), ScreenRequest::TEXT_RETRY);
    Tap("PopupOkButton");
    EXPECT_TRUE(Shown("GiftLabelEmpty"));
    // The label that normally reports an empty mailbox also carries the failure text, so a failed
    // load cannot be mistaken for having no mail.
    EXPECT_EQ(Text("GiftLabelEmpty"), GiftPanel::TEXT_LIST_FAILED);
    // From where the player stands: the same tab again.
    Tap("BtnStateGift");
    ASSERT_TRUE(AwaitHubIdle());
    // Two requests show that a failed load does not count as loaded. Otherwise the second tap
    // would be ignored, as it is for a list that did arrive.
    EXPECT_EQ(Requests("protocolMemberMailListR"), 2);
    EXPECT_FALSE(PopupManager::Instance->isOnPopup()) << PopupText();
    EXPECT_NE(Text("GiftLabelEmpty"), GiftPanel::TEXT_LIST_FAILED);
    Tap("BtnStateGift");
    Frames(5);
    EXPECT_EQ(Requests("protocolMemberMailListR"), 2) << "a list that arrived is not asked again";
}

TEST_F(HubFrame, TabBarEasesToTheSelectedTabAndSnaps) {
    LoginAndOpenHub();
    // Lets the opening animation finish. At 0.3 per frame a gap of 30 shrinks to 30 * 0.7^60, far
    // below a hundredth, and the snap makes the exact comparison below possible.
    Frames(60);
    Node* main = Find("BtnStateMain");
    Node* shop = Find("BtnStateShop");
    ASSERT_FLOAT_EQ(main->sizeDelta.x, MainScene::TAB_WIDTH_SELECTED);
    hub->SetBtnState(MainScene::BtnStateShop);
    Frames(1);
    // One step of factor 0.3 toward the targets.
    EXPECT_NEAR(shop->sizeDelta.x, 102.f + 0.3f * 30.f, 0.01f);
    // Both tabs move in the same frame: the shop grows from 102 to 111 while the main tab shrinks
    // from 132 to 123.
    EXPECT_NEAR(main->sizeDelta.x, 132.f - 0.3f * 30.f, 0.01f);
    Frames(60);
    // Each tab starts where the previous one ends, so the expected left edge is the running sum of
    // the widths. Every tab to the right of the selected one is therefore pushed 30 further along.
    float x = MainScene::TAB_BAR_LEFT;
    for (int i = 0; i < MainScene::TAB_COUNT; ++i) {
        Node* tab = hub->Btns[i];
        const bool on = i == MainScene::BtnStateShop;
        EXPECT_FLOAT_EQ(tab->sizeDelta.x, on ? 132.f : 102.f) << i;
        EXPECT_FLOAT_EQ(tab->anchoredPosition.x, x) << i;
        EXPECT_FLOAT_EQ(tab->Find("Icon")->localScale.x, on ? 1.f : 0.9f) << i;
        // The background is faded through its alpha rather than switched off, so the component has
        // to be there on every tab.
        EXPECT_FLOAT_EQ(tab->Find("BG")->GetComponent<Image>()->color.a, on ? 1.f : 0.f) << i;
        Color c = tab->Find("Label")->GetComponent<Label>()->color;
        Color want = on ? hub->BtnsFontColorActive : hub->BtnsFontColorBase;
        EXPECT_FLOAT_EQ(c.r, want.r) << i;
        EXPECT_FLOAT_EQ(c.b, want.b) << i;
        x += on ? 132.f : 102.f;
    }
    // The loop compares the labels with the hub's own colour fields, so it would also pass with
    // wrong values in them. This ties one channel to a literal colour.
    EXPECT_EQ(hub->BtnsFontColorBase.b, Color::Parse("#389EF8")->b);
}

// Each case sets up a state, presses the back key and checks what happened.
TEST_F(HubFrame, BackKeyPriorities) {
    // All cases share one hub, so what a check leaves behind is the starting point of the next
    // case. Cases that block the key therefore undo their own state in the check, since the key
    // did not do it.
    LoginAndOpenHub();
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::function<void()> check;
    };
    auto popupText = [this] { return PopupText(); };
    // Counted through a reference by the dialogue's end action, so it has to outlive the case
    // table and shows a double call as 2.
    int dialogueEnds = 0;
    const Case cases[] = {
        {"nothing open asks to quit", [] {},
         [&] { EXPECT_EQ(popupText(), MainScene::TEXT_QUIT); }},
        {"a message popup closes first", [] { PopupManager::Instance->SetPopup("알림", nullptr, false, "", ""); },
         [&] {
             // The key is used up by closing the message: no quit question takes its place, and
             // the application is not told to quit.
             EXPECT_FALSE(PopupManager::Instance->isOnPopup());
             EXPECT_FALSE(Application::QuitRequested());
         }},
        {"the package popup comes next", [this] { hub->mPackagePopup->SetPopup(2); },
         [this] { EXPECT_FALSE(hub->mPackagePopup->isOnPopup()); }},
        {"the options popup closes", [this] { hub->SetOnOptionUI(); },
         [this] {
             EXPECT_FALSE(Shown("BaseOption"));
             EXPECT_FALSE(PopupManager::Instance->isOnPopup());
         }},
        {"the boss list closes", [this] { Find("BaseBoss")->SetActive(true); },
         [this] { EXPECT_FALSE(Shown("BaseBoss")); }},
        {"the ranking closes", [this] { Find("BaseRank")->SetActive(true); },
         [this] { EXPECT_FALSE(Shown("BaseRank")); }},
        {"a running dialogue keeps the key", [] { DialogManager::Instance->SetDialog(nullptr); },
         [] {
             // The dialogue is still running after the key, so it is closed by hand. Left open, it
             // would swallow the key in the following cases.
             EXPECT_TRUE(DialogManager::Instance->isOnDilaog());
             EXPECT_FALSE(PopupManager::Instance->isOnPopup());
             DialogManager::Instance->SetOffDialog();
         }},
        {"a finished dialogue closes as its button does",
         [this, &dialogueEnds] {
             // The dialogue reads its lines from the quest data, so a quest with one start line is
             // stored before SetDialog is called.
             auto quest = JsonValue::Parse(R"({"questID":1,"state":0,"script":{"clientInfo":{"clientName":"교관",)"
                                           R"("clientType":1},"startScript":[{"script":"가자!","talker":1}]}})");
             ASSERT_TRUE(quest && NetworkManager::Instance().mQuestData.SetData(*quest));
             DialogManager::Instance->SetDialog([&dialogueEnds] { ++dialogueEnds; });
             // Each round gives the text a second to run and then taps the screen to move on. The
             // loop stops as soon as the end button appears, and ten rounds bound it if the button
             // never does.
             for (int i = 0; i < 10 && !Shown("BtnDialogEnd"); ++i) {
                 Seconds(1.f);
                 TapAt({360.f, 200.f});
             }
             // Without this the check could pass or fail for the wrong reason, as a dialogue that
             // is still running ignores the back key.
             ASSERT_TRUE(Shown("BtnDialogEnd"));
         },
         [&dialogueEnds] {
             EXPECT_FALSE(DialogManager::Instance->isOnDilaog());
             EXPECT_EQ(dialogueEnds, 1) << "the dialogue's end action runs, as on its button";
             EXPECT_FALSE(PopupManager::Instance->isOnPopup());
         }},
        {"the shop goes back to main", [this] { hub->SetBtnState(MainScene::BtnStateShop); },
         [this] { EXPECT_EQ(hub->_current_state, MainScene::BtnStateMain); }},
        {"the mailbox goes back to main",
         [this] {
             hub->SetBtnState(MainScene::BtnStateGift);
             // Waits for the list answer so that the key is tried on the mailbox itself and not
             // while its request is outstanding.
             ASSERT_TRUE(AwaitHubIdle());
         },
         [this] { EXPECT_EQ(hub->_current_state, MainScene::BtnStateMain); }},
        {"the inventory with nothing open goes back to main", [this] { hub->SetBtnState(MainScene::BtnStateCharacter); },
         [this] { EXPECT_EQ(hub->_current_state, MainScene::BtnStateMain); }},
        {"the rating popup blocks the key", [this] { hub->mRatePopup->Root->SetActive(true); },
         [this] {
             // A key that got through would have raised the quit question, so the absence of a
             // popup shows that it was blocked.
             EXPECT_FALSE(PopupManager::Instance->isOnPopup());
             hub->mRatePopup->Root->SetActive(false);
         }},
        {"the tutorial blocks the key", [] { NetworkManager::Instance().UserData.memberGrade = 1; },
         [] {
             EXPECT_FALSE(PopupManager::Instance->isOnPopup());
             // Puts back the grade that the account had before this case, because the hub reads it
             // from the shared user data.
             NetworkManager::Instance().UserData.memberGrade = 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what an earlier case left up, such as the first one's quit question. Otherwise
        // the next Back would only close that popup and never reach the state under test.
        PopupManager::Instance->SetOffPopup();
        c.setUp();
        Back();
        c.check();
    }
}

TEST_F(HubFrame, QuitQuestionQuitsOnlyOnConfirmation) {
    LoginAndOpenHub();
    Back();
    ASSERT_EQ(PopupText(), MainScene::TEXT_QUIT);
    // Declining must close the question without setting the quit flag, and the next Back must be
    // able to ask again.
    Tap("PopupCloseButton");
    EXPECT_FALSE(Application::QuitRequested());
    Back();
    Tap("PopupOkButton");
    EXPECT_TRUE(Application::QuitRequested());
}

TEST_F(HubFrame, OptionTogglesAreKeptAcrossARestart) {
    LoginAndOpenHub();
    Tap("BtnOption");
    ASSERT_TRUE(Shown("BaseOption"));
    EXPECT_TRUE(Shown("OptionBtnBGMOn"));
    EXPECT_FALSE(Shown("OptionBtnBGMOff"));
    // The visible button names the current state, so tapping the On button switches the sound off
    // and brings up the Off button.
    Tap("OptionBtnBGMOn");
    EXPECT_FALSE(SoundManager::isOnBGM());
    EXPECT_TRUE(Shown("OptionBtnBGMOff"));
    Tap("OptionBtnEffectOn");
    EXPECT_FALSE(SoundManager::isOnEffect());
    EXPECT_TRUE(Shown("OptionBtnEffectOff"));
    Tap("OptionBtnLink2");
    EXPECT_EQ(PopupText(), MainScene::TEXT_NOT_READY);

    // Everything is opened again from the start, so the switches can only be right if they were
    // stored. LoginAndOpenHub also renews the hub pointer.
    ClientRestart();
    LoginAndOpenHub();
    Tap("BtnOption");
    EXPECT_FALSE(SoundManager::isOnBGM());
    EXPECT_TRUE(Shown("OptionBtnBGMOff"));
    EXPECT_TRUE(Shown("OptionBtnEffectOff"));
    Tap("OptionBtnEffectOff");
    EXPECT_TRUE(SoundManager::isOnEffect());
}

TEST_F(HubFrame, CouponIsRedeemedOnceThenRefused) {
    LoginAndOpenHub();
    // A copy taken before the coupon, as the answer updates the live value.
    const int64_t cash = NetworkManager::Instance().UserData.cash;
    Tap("BtnOption");
    // An empty entry sends nothing.
    Tap("OptionBtnCoupon");
    EXPECT_EQ(Requests("protocolMemberCouponU"), 0);
    hub->OptionInputCoupon->SetText("HERO2024");
    Tap("OptionBtnCoupon");
    ASSERT_TRUE(AwaitHubIdle());
    EXPECT_EQ(PopupText(), "쿠폰 보상으로 골드 3,000과 보석 10개를 받았습니다.");
    EXPECT_EQ(NetworkManager::Instance().UserData.cash, cash + 10);
    PopupManager::Instance->SetOffPopup();
    // The code is not typed again: the entry still holds it after the first use, so this tap
    // really sends a second request.
    Tap("OptionBtnCoupon");
    ASSERT_TRUE(AwaitHubIdle());
    EXPECT_EQ(PopupText(), "이미 사용한 쿠폰입니다.");
    EXPECT_EQ(NetworkManager::Instance().UserData.cash, cash + 10);
    // Both taps reached the server, so the refusal is the server's answer and not a check made in
    // the client.
    EXPECT_EQ(Requests("protocolMemberCouponU"), 2);
}

TEST_F(HubFrame, CouponWithoutTheServerSaysTryAgain) {
    LoginAndOpenHub();
    StopServer();
    hub->SetOnOptionUI();
    hub->OptionInputCoupon->SetText("HERO2024");
    hub->SetOptionSendCoupon();
    // The wait popup has to be up as soon as the call returns. No frame has run since the press.
    EXPECT_TRUE(PopupManager::Instance->isWaitPopup());
    // A second press while the first is outstanding sends nothing.
    hub->SetOptionSendCoupon();
    // The count covers requests sent, so the first one appears although no server is there to take
    // it.
    EXPECT_EQ(Requests("protocolMemberCouponU"), 1);
    // Waits longer than the default 30 seconds, to leave the request time to give up by itself.
    ASSERT_TRUE(AwaitHubIdle(40.f));
    EXPECT_EQ(PopupText(), ScreenRequest::TEXT_RETRY);
}

TEST_F(HubFrame, LoadSceneMessageIsShownOnceOnTheNextHub) {
    LoginAndOpenHub();
    // The battle client's hook keeps the text for the next hub.
    BattleHubCalls::Get().setLoadSceneMessage("방이 사라졌습니다.");
    // The hub that is open now must not show the text; it is only stored until another hub opens.
    EXPECT_FALSE(PopupManager::Instance->isOnPopup());
    OpenHub();
    EXPECT_EQ(PopupText(), "방이 사라졌습니다.");
    // The text is emptied once shown, which is why the third hub opens without a popup.
    EXPECT_EQ(MainScene::OnLoadSceneMessage, "");
    OpenHub();
    EXPECT_FALSE(PopupManager::Instance->isOnPopup());
    // Unlike the stored message, this hook shows its text at once on the hub that is open.
    BattleHubCalls::Get().showMessage("전투 서버 점검 중");
    EXPECT_EQ(PopupText(), "전투 서버 점검 중");
}

// A loopback listener that takes connections and never says a word.
class SilentListener {
public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroing the address leaves the port at 0, which makes the system pick a free one. Runs
        // side by side therefore do not fight over a fixed port.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::listen(fd_, 4);
        // The chosen port is known only after the bind, so it is read back from the socket. The
        // system completes incoming connections from the listen queue; accept is never called, so
        // the client connects and then hears nothing.
        socklen_t len = sizeof(a);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    // Closing the socket frees the port, after which connecting to it is refused. The
    // refused-connect test relies on this.
    ~SilentListener() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST_F(HubFrame, TheBattleButtonConnectsOnceAtATime) {
    LoginAndOpenHub();
    SilentListener battle;
    ASSERT_TRUE(TcpManager::Instance().SetServerAddress("127.0.0.1:" + std::to_string(battle.port())));
    // Drops the sounds of login and hub opening, so that the count below covers only the battle
    // button.
    backend.ClearAudioPlays();
    hub->StartBattle();
    hub->StartBattle();
    Tap("BtnStart");
    // Gives the connect time to get under way, so the last tap tests the button during the wait
    // and not just within the same frame.
    Frames(30);
    Tap("BtnStart");
    EXPECT_EQ(Plays(backend, "Sound/Effect/hero_sp"), 1) << "one connect, however often it is pressed";
    // The silent listener keeps the attempt pending, so the button is still held here.
    EXPECT_TRUE(hub->isConnectingBattle());
    // The manager is shared by the whole process. Without the reset its pending connect and test
    // address would carry over into later tests.
    TcpManager::ResetInstance();
}

TEST_F(HubFrame, ARefusedBattleConnectIsReportedAndFreesTheButton) {
    LoginAndOpenHub();
    int closedPort = 0;
    {
        // The inner scope closes the listener at once. What remains is a port number that was free
        // a moment ago and has nobody listening, so the connect is refused instead of timing out.
        SilentListener gone;
        closedPort = gone.port();
    }
    ASSERT_TRUE(TcpManager::Instance().SetServerAddress("127.0.0.1:" + std::to_string(closedPort)));
    backend.ClearAudioPlays();
    hub->StartBattle();
    // The refused connect reports through the hub's message hook and frees the button.
    ASSERT_TRUE(StepUntil([] { return PopupManager::Instance->isOnPopup(); }, 10.f));
    EXPECT_EQ(PopupText(), TcpManager::MESSAGE_CONNECT_FAILED);
    // Gives the hub frames in which to notice the failed connect and clear its connecting state.
    Frames(2);
    EXPECT_FALSE(hub->isConnectingBattle());
    PopupManager::Instance->SetOffPopup();
    hub->StartBattle();
    // The second sound is the proof that the button works again, since a press during a connect
    // plays none.
    EXPECT_EQ(Plays(backend, "Sound/Effect/hero_sp"), 2);
    TcpManager::ResetInstance();
}

TEST_F(HubFrame, FocusChangesSaveTheLocalData) {
    LoginAndOpenHub();
    const std::string file = Application::persistentDataPath() + "/LocalData_" +
                             std::to_string(NetworkManager::Instance().UserData.memberUID) + ".dat";
    // The file is removed before each focus change, so finding it afterwards proves that this very
    // event wrote it. Both losing and gaining focus must save.
    std::filesystem::remove(file);
    backend.QueueFocus(false);
    Frames(1);
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
    backend.QueueFocus(true);
    Frames(1);
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(HubFrame, TheRatingPopupOpensOnlyAtTheSixthPlayWhileTheGradeIsLow) {
    LoginAndOpenHub();
    struct Case {
        int grade, plays;
        bool opens;
    };
    // The count must be exactly 6: 5 and 7 both leave the popup closed. Grades 1 and 2 qualify at
    // that count, while grade 3 does not.
    const Case cases[] = {{2, 6, true}, {1, 6, true}, {2, 5, false}, {2, 7, false}, {3, 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.grade) + "/" + std::to_string(c.plays));
        NetworkManager::Instance().UserData.memberGrade = c.grade;
        SettingsStore::SetInt(LocalData::PLAY_COUNT_KEY, c.plays);
        // The decision is made while the hub opens, so the grade and the play count have to be in
        // place first. A new hub for each case also keeps an earlier popup from being counted.
        OpenHub();
        EXPECT_EQ(hub->mRatePopup->isOnPopup(), c.opens);
    }
}

TEST_F(HubFrame, QuestAnswersReachTheLiveHubOnly) {
    LoginAndOpenHub();
    // Checks that the hook is really installed, because calling an empty function object would
    // throw rather than test anything.
    ASSERT_TRUE(static_cast<bool>(GetAnswerSections().questChanged));
    SceneManager::LoadScene("TitleScene");
    Frames(2);
    // Leaving the scene clears the instance. The fixture's own hub pointer is not updated here, so
    // it must not be used from this point on.
    EXPECT_EQ(MainScene::Instance, nullptr);
    // No hub: the protocol layer's call is harmless.
    GetAnswerSections().questChanged();
}

} // namespace
} // namespace hero::test

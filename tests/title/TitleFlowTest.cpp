#include "TitleFixture.h"
#include "tests/support/ClosedPort.h"

#include "platform/engine/Button.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Animator.h"
#include "presentation/ObjectCharacter.h"
#include "state/LocalData.h"
#include "title/TitleScene.h"

namespace hero::test {
namespace {

class TitleFlow : public TitleFixture {
protected:
    // Takes the failed platform sign-in's offer of a guest account.
    void GuestLogin() {
        TapAt({360.f, 640.f});
        ASSERT_TRUE(StepUntil([this] { return PopupText() == TitleScene::TEXT_SIGNIN_FAILED; }));
        EXPECT_EQ(Text("PopupOKLabel"), "그래!");
        EXPECT_EQ(Text("PopupCloseLabel"), "아니");
        EXPECT_EQ(Text("LoginMessage"), TitleScene::TEXT_TOUCH_TO_START);
        const int answered = Requests("protocolLogin", "answer");
        Tap("PopupOkButton");
        // On a quick loopback the answer can be in within the tap's own frames.
        if (Requests("protocolLogin", "answer") == answered) {
            EXPECT_EQ(Text("LoginMessage"), TitleScene::TEXT_SIGNING_IN);
        }
    }
    void TypeNickname(const std::string& name) {
        Tap("InputNickname");
        Find("InputNickname")->GetComponent<InputField>()->SetText(name);
    }
    // Makes an account of a grade through the protocol alone (grade 1 and up named `nickname`).
    void MakeAccount(int grade, int type = NetworkManager::ACCOUNT_TYPE_DEVICE,
                     const std::string& id = DEVICE, const std::string& nickname = "준비된영웅") {
        int done = 0;
        auto ok = [&done](const JsonValue&) { ++done; };
        auto bad = [](int c, const std::string& m) { ADD_FAILURE() << c << " " << m; };
        auto fail = [](const std::string& m) { ADD_FAILURE() << m; };
        NetworkManager& n = NetworkManager::Instance();
        n.Login(type, id, ok, bad, fail);
        ASSERT_TRUE(StepUntil([&] { return done == 1; }));
        if (grade >= 1) {
            n.RequestSetGender(nickname, 0, -1, -1, ok, bad, fail);
            ASSERT_TRUE(StepUntil([&] { return done == 2; }));
        }
        if (grade >= 2) {
            n.RequestCompleteTutorial(ok, bad, fail);
            ASSERT_TRUE(StepUntil([&] { return done == 3; }));
        }
        ASSERT_EQ(n.UserData.memberGrade, grade);
    }
    // The same, then forgets the client state.
    void PrepareAccount(int grade) {
        MakeAccount(grade);
        ClientRestart();
        events.clear();
    }
};

TEST_F(TitleFlow, FreshInstallSignsInAsGuestNamesTheHeroAndEntersTheTutorial) {
    SceneManager::LoadScene("TitleScene");
    ASSERT_TRUE(StepUntil([this] { return Shown("TitleBase"); }));
    EXPECT_EQ(Requests("protocolDBR"), 1);
    // A touch before the title is ready does nothing.
    TapAt({360.f, 640.f});
    Frames(10);
    EXPECT_EQ(Requests("protocolLogin"), 0);
    EXPECT_FALSE(PopupManager::Instance->isOnPopup());
    Seconds(3.2f);
    EXPECT_EQ(Text("LabelVersion"), "VERSION 1.0.1");

    GuestLogin();
    ASSERT_TRUE(StepUntil([this] { return Shown("ObjNicknamePopup"); }));
    EXPECT_EQ(Requests("protocolLogin"), 1);
    EXPECT_FALSE(Shown("LoginMessage"));
    EXPECT_FALSE(Shown("LoginIndicator"));
    EXPECT_EQ(NetworkManager::Instance().UserData.memberGrade, 0);

    // One letter never reaches the server; a Hangul letter counts as one.
    TypeNickname("영");
    Tap("BtnInputNickname");
    EXPECT_EQ(Text("LabelNicknameMessage"), TitleScene::TEXT_NICKNAME_TOO_SHORT);
    Frames(5);
    EXPECT_EQ(Requests("protocolMemberDataNicknameGenderU"), 0);

    TypeNickname("영웅");
    // A second tap while the name is on its way sends nothing more. On loopback the answer can be
    // in within a frame, so both taps come before the next frame: what is tested is the guard.
    Node* send = Find("BtnInputNickname");
    ASSERT_TRUE(send && send->GetComponent<Button>());
    send->GetComponent<Button>()->Click();
    EXPECT_TRUE(Shown("ObjNicknameIndicator"));
    EXPECT_FALSE(Shown("LabelNicknameMessage"));
    send->GetComponent<Button>()->Click();
    ASSERT_TRUE(StepUntil([] { return SceneManager::GetActiveSceneName() == "TutorialScene"; }));
    Frames(2);
    EXPECT_EQ(Requests("protocolMemberDataNicknameGenderU"), 1);
    EXPECT_EQ(NetworkManager::Instance().UserData.nickname, "영웅");
    EXPECT_EQ(Text("LabelNickname"), "영웅");
    EXPECT_TRUE(Application::keepAwake());
}

TEST_F(TitleFlow, TheGradeOfTheAccountChoosesTheNextScene) {
    struct Case {
        int grade;
        const char* scene; // empty: the nickname window
    } cases[] = {{0, ""}, {1, "TutorialScene"}, {2, "MainScene"}};
    // The rounds share one server and one device id, so it is one account that grows from 0 to 1
    // to 2. The cases must stay in rising order: PrepareAccount never lowers a grade, so asking
    // for 0 after the last round would find 2 and fail its check.
    for (const Case& c : cases) {
        // Adds the grade to any failure message, which otherwise would not tell the rounds apart.
        SCOPED_TRACE(c.grade);
        PrepareAccount(c.grade);
        OpenTitleUntilReady();
        GuestLogin();
        if (*c.scene) {
            ASSERT_TRUE(StepUntil([&] { return SceneManager::GetActiveSceneName() == c.scene; }));
        } else {
            ASSERT_TRUE(StepUntil([this] { return Shown("ObjNicknamePopup"); }));
        }
        ClientRestart();
    }
}

TEST_F(TitleFlow, DecliningTheGuestOfferLetsThePlayerTouchAgain) {
    OpenTitleUntilReady();
    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([this] { return PopupText() == TitleScene::TEXT_SIGNIN_FAILED; }));
    Tap("PopupCloseButton");
    EXPECT_FALSE(PopupManager::Instance->isOnPopup());
    // The login is sent on accepting the offer, so a refusal must leave the count at zero and the
    // title ready for a touch.
    EXPECT_EQ(Requests("protocolLogin"), 0);
    EXPECT_TRUE(TitleScene::Instance->_isLoginReady);
    // The failed sign-in can be tried again at once.
    TapAt({360.f, 640.f});
    EXPECT_TRUE(StepUntil([this] { return PopupText() == TitleScene::TEXT_SIGNIN_FAILED; }));
}

TEST_F(TitleFlow, PlatformAccountSignsInAndASecondTouchAfterAFailureLogsInAgain) {
    AppSettings::Instance().Set("signin-account", "platform-player-7");
    AppSettings::Instance().Set("signin-outcome", "success");
    server->SetFault({"protocolLogin", heroserver::FaultKind::Http500, 0, 1});
    OpenTitleUntilReady();
    TapAt({360.f, 640.f});
    // Two more touches while signing in send nothing.
    TapAt({360.f, 640.f});
    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([] { return TitleScene::Instance->_isLoginReady; }));
    EXPECT_EQ(Requests("protocolLogin"), 1);
    EXPECT_FALSE(Shown("LoginIndicator"));
    EXPECT_TRUE(PushManager::getInstance().IsLocalUserAuthenticated());
    // The platform answers nothing for an account already signed in: the title goes on itself.
    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([this] { return Shown("ObjNicknamePopup"); }));
    EXPECT_EQ(Requests("protocolLogin"), 2);
    EXPECT_FALSE(SawPopup(TitleScene::TEXT_SIGNIN_FAILED));
}

TEST_F(TitleFlow, AFreshFolderSignsInAsTheDesktopsOwnAccountWithNoFailureAndKeepsIt) {
    AppSettings::Instance().Set("signin-outcome", "");
    OpenTitleUntilReady();
    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([this] { return Shown("ObjNicknamePopup"); }));
    EXPECT_FALSE(SawPopup(TitleScene::TEXT_SIGNIN_FAILED));
    EXPECT_FALSE(PopupManager::Instance->isOnPopup());
    const int64_t uid = NetworkManager::Instance().UserData.memberUID;
    TypeNickname("데스크톱");
    Tap("BtnInputNickname");
    ASSERT_TRUE(StepUntil([] { return SceneManager::GetActiveSceneName() == "TutorialScene"; }));

    // The next start is the same account, past its nickname.
    ClientRestart();
    OpenTitleUntilReady();
    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([] { return SceneManager::GetActiveSceneName() == "TutorialScene"; }));
    EXPECT_EQ(NetworkManager::Instance().UserData.memberUID, uid);
    EXPECT_FALSE(SawPopup(TitleScene::TEXT_SIGNIN_FAILED));
}

TEST_F(TitleFlow, AFolderAGuestPlayedBeforeTheDesktopAccountKeepsTheGuest) {
    // The guest of this device, as a start before the desktop had its own account left it.
    MakeAccount(1, NetworkManager::ACCOUNT_TYPE_DEVICE, DEVICE, "옛손님");
    const int64_t guest = NetworkManager::Instance().UserData.memberUID;
    LocalData::Instance().LoadFile(guest);
    ASSERT_FALSE(LocalData::Instance().SaveFile().has_value());
    ClientRestart();
    events.clear();

    AppSettings::Instance().Set("signin-outcome", "");
    OpenTitleUntilReady();
    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([] { return SceneManager::GetActiveSceneName() == "TutorialScene"; }));
    EXPECT_EQ(NetworkManager::Instance().UserData.memberUID, guest);
    EXPECT_EQ(NetworkManager::Instance().UserData.nickname, "옛손님");
    EXPECT_FALSE(SawPopup(TitleScene::TEXT_SIGNIN_FAILED));
    EXPECT_FALSE(PushManager::HasDesktopAccount()) << "no second account was made for this folder";
    // It stays the guest's folder on later starts.
    ClientRestart();
    events.clear();
    OpenTitleUntilReady();
    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([] { return SceneManager::GetActiveSceneName() == "TutorialScene"; }));
    EXPECT_EQ(NetworkManager::Instance().UserData.memberUID, guest);
}

TEST_F(TitleFlow, PlatformSignInThatNeverAnswersFallsBackToTheGuestOffer) {
    AppSettings::Instance().Set("signin-account", "platform-player-8");
    // Keeps the platform from answering at all, so only the title's own timeout can end the wait.
    AppSettings::Instance().Set("signin-outcome", "none");
    OpenTitleUntilReady();
    TapAt({360.f, 640.f});
    // Stops one second short of the timeout, where the title must still be waiting; the two
    // seconds that follow end one second past it.
    Seconds(TitleScene::SIGNIN_TIMEOUT_SECONDS - 1.f);
    EXPECT_EQ(Text("LoginMessage"), TitleScene::TEXT_SIGNING_IN);
    Seconds(2.f);
    EXPECT_EQ(PopupText(), TitleScene::TEXT_SIGNIN_FAILED);
}

TEST_F(TitleFlow, TableLoadFailureOffersARetryThatWorksOnceTheServerIsBack) {
    // A server that garbles the first answer, then one that is down, then one that answers.
    server->SetFault({"protocolDBR", heroserver::FaultKind::Garbage, 0, 1});
    SceneManager::LoadScene("TitleScene");
    ASSERT_TRUE(StepUntil([this] { return PopupText() == TitleScene::TEXT_TABLE_LOAD_FAILED; }));
    EXPECT_FALSE(Shown("TitleBase"));
    EXPECT_FALSE(Shown("PopupCloseButton")); // only OK

    // Down: its port held refusing, so nothing else on the machine answers there meanwhile.
    StopServer();
    hero::test::ClosedPort down;
    ASSERT_GT(down.Port(), 0);
    NetworkManager::Instance().SetServerBase("http://127.0.0.1:" + std::to_string(down.Port()));
    Tap("PopupOkButton");
    ASSERT_TRUE(StepUntil([this] { return PopupText() == TitleScene::TEXT_TABLE_LOAD_FAILED; }, 40.f));
    EXPECT_EQ(Requests("protocolDBR"), 2);

    StartServer();
    Tap("PopupOkButton");
    ASSERT_TRUE(StepUntil([this] { return Shown("TitleBase"); }));
    EXPECT_EQ(Requests("protocolDBR"), 3);
    EXPECT_FALSE(PopupManager::Instance->isOnPopup());
}

TEST_F(TitleFlow, LoginWithoutAUsableAnswerReturnsToTheTouchPrompt) {
    OpenTitleUntilReady();
    server->SetFault({"protocolLogin", heroserver::FaultKind::Truncated, 0, 1});
    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([this] { return PopupText() == TitleScene::TEXT_SIGNIN_FAILED; }));
    Tap("PopupOkButton");
    ASSERT_TRUE(StepUntil([] { return TitleScene::Instance->_isLoginReady; }));
    EXPECT_FALSE(Shown("LoginIndicator"));
    EXPECT_FALSE(Shown("ObjNicknamePopup"));
}

TEST_F(TitleFlow, ALoginRefusedByTheServerShowsItsMessageAndTheNextTouchTriesAgain) {
    // An account id the server refuses: the error answer's text reaches the player.
    AppSettings::Instance().Set("signin-account", std::string(200, 'p'));
    AppSettings::Instance().Set("signin-outcome", "success");
    OpenTitleUntilReady();
    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([this] { return Requests("protocolLogin") == 1 && PopupManager::Instance->isOnPopup(); }));
    Frames(2);
    std::string refusal = PopupText();
    EXPECT_FALSE(refusal.empty());
    EXPECT_NE(refusal, TitleScene::TEXT_SIGNIN_FAILED);
    EXPECT_FALSE(Shown("PopupCloseButton"));
    EXPECT_EQ(Text("LoginMessage"), TitleScene::TEXT_TOUCH_TO_START);
    EXPECT_TRUE(TitleScene::Instance->_isLoginReady);
    EXPECT_FALSE(Shown("LoginIndicator"));
    EXPECT_FALSE(Shown("ObjNicknamePopup"));
    Tap("PopupOkButton");
    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([this] { return Requests("protocolLogin") == 2 && PopupManager::Instance->isOnPopup(); }));
    EXPECT_EQ(PopupText(), refusal);
}

TEST_F(TitleFlow, ANameTheServerRefusesIsExplainedInTheWindowWhichStaysOpenForAnotherTry) {
    // Another player already goes by the name.
    MakeAccount(1, NetworkManager::ACCOUNT_TYPE_GOOGLE, "someone-else", "먼저온이");
    ClientRestart();
    events.clear();

    OpenTitleUntilReady();
    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([this] { return PopupText() == TitleScene::TEXT_SIGNIN_FAILED; }));
    Tap("PopupOkButton");
    ASSERT_TRUE(StepUntil([this] { return Shown("ObjNicknamePopup"); }));
    TypeNickname("먼저온이");
    Tap("BtnInputNickname");
    ASSERT_TRUE(StepUntil([this] { return Shown("LabelNicknameMessage"); }));
    EXPECT_EQ(Text("LabelNicknameMessage"), "이미 사용 중인 닉네임입니다.");
    EXPECT_FALSE(Shown("ObjNicknameIndicator"));
    EXPECT_TRUE(Shown("ObjNicknamePopup"));
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "TitleScene");

    TypeNickname("나중온이");
    Tap("BtnInputNickname");
    ASSERT_TRUE(StepUntil([] { return SceneManager::GetActiveSceneName() == "TutorialScene"; }));
    EXPECT_EQ(Requests("protocolMemberDataNicknameGenderU"), 2);
    EXPECT_EQ(NetworkManager::Instance().UserData.nickname, "나중온이");
}

TEST_F(TitleFlow, TheCrowdStopsGrowingAtItsLimitAndReusesTheOldestFigures) {
    OpenTitleUntilReady();
    // Long enough for well over 120 figures to have fallen.
    Seconds(40.f, 1.f / 20.f);
    TitleScene* t = TitleScene::Instance;
    ASSERT_NE(t, nullptr);
    // Figures created, figures listed and child nodes must all equal the limit. A larger first
    // number would mean new figures instead of reused ones, and a larger last one would mean old
    // nodes left in the scene.
    EXPECT_EQ(t->crowdCreated(), TitleScene::CROWD_SIZE);
    EXPECT_EQ(static_cast<int>(t->Dummys.size()), TitleScene::CROWD_SIZE);
    EXPECT_EQ(Find("DummysBase")->childCount(), TitleScene::CROWD_SIZE);
    // The crowd scrolls once it is taller than the screen.
    EXPECT_LT(t->CharactersRoot->anchoredPosition.y, 0.f);
    EXPECT_GT(t->_appear_height, TitleScene::CROWD_SCROLL_HEIGHT);
    EXPECT_TRUE(t->CharacterMain->Ani->IsPlaying("CharacterVictory"));
}

} // namespace
} // namespace hero::test

/*
 * Plays the title scene through its awkward moments: the back key over popups, logins that fail,
 * the pulsing prompt and names the nickname window turns down. Each test brings the title to a
 * state by taps, disturbs it with a key, a typed text or a server fault, then checks both what the
 * player sees and how many requests went out. The request counts matter as much as the texts,
 * since they show whether an input was stopped in the client or reached the server.
 */
#include "TitleFixture.h"

#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/InputField.h"
#include "title/TitleScene.h"

namespace hero::test {
namespace {

// The title's answers to the back key, failures and what the player types.
class TitleInput : public TitleFixture {
protected:
    void Back() {
        backend.QueueKey(KeyCode::Escape);
        Frames(3);
    }
    void OpenNicknameWindow() {
        // Takes the guest path: the fixture makes the platform sign-in fail, OK accepts the guest
        // offer, and a new account without a nickname brings up the window. The last tap gives the
        // field the focus, which queued text needs.
        OpenTitleUntilReady();
        TapAt({360.f, 640.f});
        ASSERT_TRUE(StepUntil([this] { return PopupText() == TitleScene::TEXT_SIGNIN_FAILED; }));
        Tap("PopupOkButton");
        ASSERT_TRUE(StepUntil([this] { return Shown("ObjNicknamePopup"); }));
        Tap("InputNickname");
    }
    // Looked up at each call and used unchecked, so the title scene must be loaded.
    InputField* Entry() { return Find("InputNickname")->GetComponent<InputField>(); }
};

TEST_F(TitleInput, BackKeyOnTheNetworkFailurePopupKeepsTheRetry) {
    server->SetFault({"protocolDBR", heroserver::FaultKind::Garbage, 0, 1});
    SceneManager::LoadScene("TitleScene");
    ASSERT_TRUE(StepUntil([this] { return PopupText() == TitleScene::TEXT_TABLE_LOAD_FAILED; }));
    // Pressed twice because over other popups one press closes and the next asks about quitting;
    // neither may happen here.
    Back();
    Back();
    EXPECT_EQ(PopupText(), TitleScene::TEXT_TABLE_LOAD_FAILED) << "the only way on stays";
    EXPECT_TRUE(Shown("PopupOkButton"));
    EXPECT_FALSE(Application::QuitRequested());
    Tap("PopupOkButton");
    ASSERT_TRUE(StepUntil([this] { return Shown("TitleBase"); }));
    // The garbled request and the retry; the back presses sent none.
    EXPECT_EQ(Requests("protocolDBR"), 2);
}

TEST_F(TitleInput, BackKeyWithNothingOpenAsksBeforeQuitting) {
    OpenTitleUntilReady();
    Back();
    EXPECT_EQ(PopupText(), TitleScene::TEXT_QUIT);
    EXPECT_EQ(Text("PopupOKLabel"), "그래!");
    EXPECT_EQ(Text("PopupCloseLabel"), "아니");

    // A second back closes the question; so does "아니". Neither quits.
    Back();
    EXPECT_FALSE(PopupManager::Instance->isOnPopup());
    // Brings the question up again, so that its other way out can be tried.
    Back();
    Tap("PopupCloseButton");
    EXPECT_FALSE(PopupManager::Instance->isOnPopup());
    EXPECT_FALSE(Application::QuitRequested());
    EXPECT_TRUE(TitleScene::Instance->_isLoginReady) << "the title still takes a touch";

    // Back over another popup closes only that popup.
    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([this] { return PopupText() == TitleScene::TEXT_SIGNIN_FAILED; }));
    Back();
    EXPECT_FALSE(PopupManager::Instance->isOnPopup());
    // Closing the offer with the back key counts as declining it, so no guest login goes out.
    EXPECT_EQ(Requests("protocolLogin"), 0);

    Back();
    Tap("PopupOkButton");
    EXPECT_TRUE(Application::QuitRequested());
}

TEST_F(TitleInput, AFailedLoginSaysTryAgainAndLogsTheReason) {
    OpenTitleUntilReady();
    // The popup awaited next comes from the failed platform sign-in, not from this fault. The
    // garbled answer is met only after OK sends the guest login.
    server->SetFault({"protocolLogin", heroserver::FaultKind::Garbage, 0, 1});
    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([this] { return PopupText() == TitleScene::TEXT_SIGNIN_FAILED; }));
    Tap("PopupOkButton");
    ASSERT_TRUE(StepUntil([] { return TitleScene::Instance->_isLoginReady; }));
    // A refusal that carries the server's own message leaves the usual touch prompt; with no
    // usable answer, this hint takes its place.
    EXPECT_EQ(Text("LoginMessage"), TitleScene::TEXT_LOGIN_FAILED_HINT);
    EXPECT_TRUE(Shown("LoginMessage"));
    EXPECT_FALSE(Shown("LoginIndicator"));
    EXPECT_NE(LogText().find("TitleScene: login: failed: "), std::string::npos);

    // The touch the hint asks for signs in.
    TapAt({360.f, 640.f});
    ASSERT_TRUE(StepUntil([this] { return PopupText() == TitleScene::TEXT_SIGNIN_FAILED; }));
    Tap("PopupOkButton");
    ASSERT_TRUE(StepUntil([this] { return Shown("ObjNicknamePopup"); }));
    EXPECT_EQ(Requests("protocolLogin"), 2);
}

TEST_F(TitleInput, ThePromptIsNeverAnEmptyBarAndStaysReadableWhilePulsing) {
    // Loaded by hand, because OpenTitleUntilReady would step past the very frames in which the
    // prompt first appears.
    SceneManager::LoadScene("TitleScene");
    ASSERT_TRUE(StepUntil([this] { return Shown("TitleBase"); }));
    // 200 frames at 1/60 are about 3.3 s, a little more than the 3.2 s the title needs to get
    // ready, so the prompt has its final text afterwards.
    for (int i = 0; i < 200; ++i) {
        Frames(1);
        if (Shown("LoginMessage")) {
            ASSERT_FALSE(Text("LoginMessage").empty()) << "frame " << i;
        }
        if (Shown("LabelVersion")) {
            ASSERT_EQ(Text("LabelVersion"), "VERSION 1.0.1");
        }
    }
    ASSERT_EQ(Text("LoginMessage"), TitleScene::TEXT_TOUCH_TO_START);
    Label* prompt = Find("LoginMessage")->GetComponent<Label>();
    // Two seconds of frames give the faintest alpha. A low of 0.85 passes; a steady 1.0 fails as
    // no pulse, and a fade to 0.5 fails as unreadable.
    float lowest = 1.f;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        lowest = std::min(lowest, prompt->color.a);
    }
    EXPECT_GE(lowest, 0.8f);
    EXPECT_LT(lowest, 0.95f) << "it still pulses";
}

TEST_F(TitleInput, WhatThePlayerTypesIsShownAsTypedAndCheckedBeforeSending) {
    OpenNicknameWindow();
    InputField* entry = Entry();

    backend.QueueText("<b>용사");
    Frames(2);
    EXPECT_EQ(entry->text(), "<b>용사");
    // Had the label taken "<b>" as markup, the tag would be missing from its plain text.
    EXPECT_EQ(entry->textComponent->GetPlainText(), "<b>용사") << "no markup in a typed name";

    // Each refusal says its own reason, and nothing reaches the server: spaces alone (however
    // many), too short, past the length limit.
    struct Case {
        const char* typed;
        const char* told;
    } cases[] = {
        {"      ", TitleScene::TEXT_NICKNAME_BLANK},
        {"\xE3\x80\x80\xE3\x80\x80", TitleScene::TEXT_NICKNAME_BLANK},
        {" ", TitleScene::TEXT_NICKNAME_BLANK},
        {"", TitleScene::TEXT_NICKNAME_TOO_SHORT},
        {"용", TitleScene::TEXT_NICKNAME_TOO_SHORT},
    };
    // Blank is decided before length: a single space is told as blank although one letter is too
    // short, while an empty text counts as too short.
    for (const Case& c : cases) {
        // Going through "x" makes each case a change of the text, which hides the last message, so
        // the one read below belongs to this tap.
        entry->SetText("x");
        entry->SetText(c.typed);
        Tap("BtnInputNickname");
        EXPECT_TRUE(Shown("LabelNicknameMessage")) << c.typed;
        EXPECT_EQ(Text("LabelNicknameMessage"), c.told) << "'" << c.typed << "'";
    }
    EXPECT_EQ(Requests("protocolMemberDataNicknameGenderU"), 0);
    // The old message goes with the next change of the text.
    entry->SetText("용사");
    EXPECT_FALSE(Shown("LabelNicknameMessage")) << "a message about the text before";
    entry->SetText("");
    Tap("InputNickname");
    // Fifteen letters are typed. The field keeps as many as the limit allows and says so at once,
    // without a tap on the button.
    backend.QueueText("열두글자를넘는아주긴이름입니다");
    Frames(2);
    // Counted in letters, as a Hangul syllable takes three bytes in UTF-8 and size() would give
    // three times the number.
    EXPECT_EQ(TitleScene::TextLength(entry->text()), TitleScene::NICKNAME_MAX_LENGTH);
    EXPECT_TRUE(Shown("LabelNicknameMessage"));
    EXPECT_EQ(Text("LabelNicknameMessage"), TitleScene::TEXT_NICKNAME_TOO_LONG);

    // An emoji never reaches the field as a box: it is refused with a word why.
    entry->SetText("");
    Tap("InputNickname");
    backend.QueueText("용\xF0\x9F\x98\x80사");
    Frames(2);
    // Only the emoji is dropped; the letters on both sides of it stay.
    EXPECT_EQ(entry->text(), "용사");
    EXPECT_TRUE(Shown("LabelNicknameMessage"));
    EXPECT_EQ(Text("LabelNicknameMessage"), TitleScene::TEXT_NICKNAME_UNDRAWABLE);
    // Here the text is set in one go and submitted, so the same reason has to hold at the button
    // too.
    entry->SetText("용\xE2\x9C\x8C사");
    Tap("BtnInputNickname");
    EXPECT_EQ(Text("LabelNicknameMessage"), TitleScene::TEXT_NICKNAME_UNDRAWABLE);
    EXPECT_EQ(Requests("protocolMemberDataNicknameGenderU"), 0);

    // Return submits.
    entry->SetText("");
    Tap("InputNickname");
    backend.QueueText("리턴영웅");
    Frames(2);
    // The frames before this let the text arrive in the field before the key submits it.
    backend.QueueKey(KeyCode::Return);
    Frames(2);
    ASSERT_TRUE(StepUntil([] { return SceneManager::GetActiveSceneName() == "TutorialScene"; }));
    // The only name request of the whole test, so none of the refused names above was sent.
    EXPECT_EQ(Requests("protocolMemberDataNicknameGenderU"), 1);
    EXPECT_EQ(NetworkManager::Instance().UserData.nickname, "리턴영웅");
}

TEST_F(TitleInput, AServerRefusalInTheWindowIsShownAsSent) {
    OpenNicknameWindow();
    // Markup passes the client's own checks, so the refusal below is the server's text, shown
    // without being reworded.
    Entry()->SetText("<b>굵게</b>");
    Tap("BtnInputNickname");
    ASSERT_TRUE(StepUntil([this] { return Shown("LabelNicknameMessage"); }));
    EXPECT_EQ(Text("LabelNicknameMessage"), "사용할 수 없는 닉네임입니다.");
    EXPECT_FALSE(Shown("ObjNicknameIndicator"));
    EXPECT_TRUE(Shown("ObjNicknamePopup"));
}

} // namespace
} // namespace hero::test

/*
 * These tests check how a screen sends one request at a time and what the player sees until the
 * answer, refusal or failure arrives. Each request goes through a sender to a running server while
 * frames are stepped, so callbacks, the popup and the server's request count can be compared. The
 * shared popup manager carries state between steps, which is why many tests close its popup before
 * opening the next. The last two tests leave requests aside and cover the popup's claim on the
 * back key and the layout builder's handling of markup.
 */
#include "../title/TitleFixture.h"

#include "kit/LayoutBuilder.h"
#include "kit/ScreenRequest.h"
#include "platform/engine/BackKeyDispatcher.h"
#include "platform/engine/Input.h"
#include "platform/engine/Button.h"
#include "platform/engine/InputField.h"
#include "protocol/NetworkHandler.h"

namespace hero::test {
namespace {

// It adds nothing to Behaviour; the tests only need an owner for the request whose node can be
// destroyed.
class Screen : public Behaviour {};

// A bare screen with its popup, against a real hero-server.
class ScreenRequestTest : public TitleFixture {
protected:
    // The popup manager hangs from the scene root beside the screen, not under it, so destroying
    // the screen's node leaves the popup there to be checked.
    void SetUp() override {
        TitleFixture::SetUp();
        SceneManager::Register("KitScreen", [](Node& root) {
            PopupManager::Create(&root);
            Node::Create("Screen", &root)->AddComponent<Screen>();
        });
        SceneManager::LoadScene("KitScreen");
        Frames(1);
        screen = Find("Screen")->GetComponent<Screen>();
    }
    // The sender sends nothing by itself. The request calls it with its own three callbacks, so a
    // refused press never reaches the network.
    ScreenRequest::Sender LoadDB() {
        return [](auto ok, auto err, auto fail) { NetworkManager::Instance().RequestLoadDB(ok, err, fail); };
    }
    // The id is captured by value because the sender may be built from a temporary string.
    ScreenRequest::Sender Login(const std::string& id) {
        return [id](auto ok, auto err, auto fail) {
            NetworkManager::Instance().Login(NetworkManager::ACCOUNT_TYPE_DEVICE, id, ok, err, fail);
        };
    }
    Screen* screen = nullptr;
};

TEST_F(ScreenRequestTest, WaitPopupShowsUntilTheAnswerAndASecondPressSendsNothing) {
    ScreenRequest request(screen);
    int answered = 0;
    ASSERT_TRUE(request.Send("table load", LoadDB(), {}, [&](const JsonValue&) { ++answered; }));
    EXPECT_TRUE(PopupManager::Instance->isWaitPopup());
    EXPECT_TRUE(request.busy());
    // This handler raises the same counter, so a count still at 1 five frames after the answer
    // shows that the refused press was dropped and not queued for later.
    EXPECT_FALSE(request.Send("table load", LoadDB(), {}, [&](const JsonValue&) { ++answered; }));
    ASSERT_TRUE(StepUntil([&] { return answered == 1; }));
    EXPECT_FALSE(PopupManager::Instance->isOnPopup());
    EXPECT_FALSE(request.busy());
    Frames(5);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(Requests("protocolDBR"), 1);

    // Press-block: nothing covers the screen, a second press is still refused.
    ScreenRequest::Options quiet;
    quiet.wait = ScreenRequest::Wait::BlockPress;
    ASSERT_TRUE(request.Send("table load", LoadDB(), quiet, [&](const JsonValue&) { ++answered; }));
    EXPECT_FALSE(PopupManager::Instance->isOnPopup());
    EXPECT_FALSE(request.Send("table load", LoadDB(), quiet, {}));
    ASSERT_TRUE(StepUntil([&] { return answered == 2; }));
    // The count runs over the whole test: one request from the wait-popup part plus one from here,
    // with both refused presses adding nothing.
    EXPECT_EQ(Requests("protocolDBR"), 2);
}

// The answer closes the wait popup it opened, never one that took its place meanwhile.
TEST_F(ScreenRequestTest, AnAnswerLeavesAPopupThatReplacedItsWaitPopup) {
    PopupManager* pm = PopupManager::Instance;
    struct Case {
        const char* what;
        std::function<void()> replace;
        bool wait;
    } cases[] = {
        {"a message shown meanwhile", [pm] { pm->SetPopup("다른 알림", nullptr, false, "", ""); }, false},
        {"another wait popup (a video's)", [pm] { pm->SetPopupWait(); }, true},
    };
    // Request and flag are new for each case, and the callback writes to the flag by reference, so
    // the case must see its answer before the loop moves on.
    for (const Case& c : cases) {
        ScreenRequest request(screen);
        bool answered = false;
        ASSERT_TRUE(request.Send("table load", LoadDB(), {}, [&](const JsonValue&) { answered = true; }));
        ASSERT_TRUE(pm->isWaitPopup()) << c.what;
        c.replace();
        ASSERT_TRUE(StepUntil([&] { return answered; })) << c.what;
        Frames(2);
        EXPECT_TRUE(pm->isOnPopup()) << c.what << " was closed by the answer";
        // The second case replaces a wait popup with another of the same kind, so closing
        // whichever wait popup is up would fail here; the request has to recognise its own.
        EXPECT_EQ(pm->isWaitPopup(), c.wait) << c.what;
        pm->SetOffPopup();
    }
}

TEST_F(ScreenRequestTest, ErrorAndFailBecomeThePlayerTextOfTheirHandling) {
    // The handlings themselves, as the request tables name them.
    using H = ScreenRequest::Handling;
    struct Case {
        H handling;
        std::string given, error, fail;
    } cases[] = {
        {H::Standard, "닉네임이 너무 깁니다.", "닉네임이 너무 깁니다.", "다시 시도해주세요."},
        {H::Retry, "닉네임이 너무 깁니다.", "다시 시도해주세요.", "다시 시도해주세요."},
        {H::Raw, "보석이 부족합니다.", "보석이 부족합니다.", "보석이 부족합니다."},
        // The transport's and the decoder's own words never reach the player, whatever the handling.
        {H::Raw, "the body is not Base64 text", "다시 시도해주세요.", "다시 시도해주세요."},
        {H::Raw, "HTTP status 500", "다시 시도해주세요.", "다시 시도해주세요."},
        {H::Standard, "HTTP status 503", "다시 시도해주세요.", "다시 시도해주세요."},
        {H::Raw, "the body does not decrypt", "다시 시도해주세요.", "다시 시도해주세요."},
        {H::Standard, "bad request: 잘못된 요청", "다시 시도해주세요.", "다시 시도해주세요."},
        {H::Raw, "500", "다시 시도해주세요.", "다시 시도해주세요."},
        {H::Raw, "", "다시 시도해주세요.", "다시 시도해주세요."},
        {H::Standard, "", "다시 시도해주세요.", "다시 시도해주세요."},
    };
    // Each given text goes through both functions. The nickname message under Standard survives as
    // an error but becomes the retry text as a failure, Raw keeps a readable message in both, and
    // Retry keeps it in neither. Korean words alone are not enough: "bad request: 잘못된 요청" is
    // replaced too.
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenRequest::ErrorText(c.handling, c.given), c.error) << c.given;
        EXPECT_EQ(ScreenRequest::FailText(c.handling, c.given), c.fail) << c.given;
    }

    // A real refusal: the server's own message, shown as sent.
    ScreenRequest request(screen);
    std::string shown;
    int code = 1;
    bool refused = false;
    // A 200-character id makes the server refuse the login. The answer handler is left empty, so
    // an accepted login would leave the wait below unfulfilled and fail the test.
    ASSERT_TRUE(request.Send("login", Login(std::string(200, 'p')), {}, {}, [&](int c, const std::string& text) {
        code = c, shown = text, refused = true;
    }));
    ASSERT_TRUE(StepUntil([&] { return refused; }));
    EXPECT_NE(code, 1);
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(PopupText(), shown);
    EXPECT_FALSE(PopupManager::Instance->PopupMessage->richText);
    PopupManager::Instance->SetOffPopup();

    // A garbled answer: the player sees the retry text, the reason goes to the log.
    server->SetFault({"protocolDBR", heroserver::FaultKind::Garbage, 0, 1});
    std::string failed;
    ASSERT_TRUE(request.Send("table load", LoadDB(), {}, {}, {}, [&](const std::string& text) { failed = text; }));
    ASSERT_TRUE(StepUntil([&] { return !failed.empty(); }));
    // The handler receives the player's text, not the technical reason, which is found only in the
    // log behind the request's label.
    EXPECT_EQ(failed, ScreenRequest::TEXT_RETRY);
    EXPECT_EQ(PopupText(), ScreenRequest::TEXT_RETRY);
    EXPECT_NE(LogText().find("table load: failed: "), std::string::npos);

    // Caller reports: the helper shows nothing, the handler gets the text.
    PopupManager::Instance->SetOffPopup();
    StopServer();
    ScreenRequest::Options own;
    own.report = ScreenRequest::Report::Caller;
    // The next wait ends as soon as this string is not empty, so text left from the previous
    // failure would end it at once.
    failed.clear();
    ASSERT_TRUE(request.Send("table load", LoadDB(), own, {}, {}, [&](const std::string& text) { failed = text; }));
    ASSERT_TRUE(StepUntil([&] { return !failed.empty(); }, 40.f));
    EXPECT_EQ(failed, ScreenRequest::TEXT_RETRY);
    EXPECT_FALSE(PopupManager::Instance->isOnPopup());
}

TEST_F(ScreenRequestTest, AnAnswerAfterTheScreenIsGoneIsDropped) {
    ScreenRequest request(screen);
    bool called = false;
    ASSERT_TRUE(request.Send("table load", LoadDB(), {}, [&](const JsonValue&) { called = true; }));
    Node::Destroy(screen->node);
    Frames(1);
    // The handler is expected to stay silent, so the end of the request is read from the network
    // layer instead.
    ASSERT_TRUE(StepUntil([] { return !NetworkHandler::self()->isOnRequest(); }));
    Frames(3);
    EXPECT_FALSE(called);
    EXPECT_FALSE(PopupManager::Instance->isOnPopup()) << "its wait popup is closed all the same";
    EXPECT_FALSE(request.Send("table load", LoadDB(), {}, {})) << "a dead screen sends nothing";
}

TEST_F(ScreenRequestTest, ThePopupAnswersTheBackKeyAbovePanelsOpenedAfterIt) {
    // A panel registered after the popup was made.
    int panelKeys = 0;
    // Returning true claims the key. The counter therefore shows whether a press got past the
    // popup to this panel.
    BackKeyDispatcher::Register(screen, [&] { ++panelKeys; return true; });
    auto back = [this] {
        backend.QueueKey(KeyCode::Escape);
        Frames(3);
    };
    PopupManager* pm = PopupManager::Instance;
    int ran = 0;

    struct Case {
        const char* what;
        std::function<void()> open;
        bool staysOpen;
    } cases[] = {
        {"a notice closes", [&] { pm->SetPopup("알림", nullptr, false, "", ""); }, false},
        {"a question closes without its action", [&] { pm->SetPopup("할까?", [&] { ++ran; }, false, "", ""); }, false},
        {"the wait popup stays", [&] { pm->SetPopupWait(); }, true},
        {"a forced single OK stays", [&] { pm->SetPopup("다시?", [&] { ++ran; }, true, "", ""); }, true},
    };
    for (const Case& c : cases) {
        c.open();
        back();
        EXPECT_EQ(pm->isOnPopup(), c.staysOpen) << c.what;
        EXPECT_EQ(panelKeys, 0) << c.what;
        pm->SetOffPopup();
    }
    // Neither the question nor the forced popup may run its action on a back press; closing is not
    // the same as agreeing.
    EXPECT_EQ(ran, 0);
    back();
    EXPECT_EQ(panelKeys, 1) << "closed, the popup passes the key on";
}

TEST_F(ScreenRequestTest, LayoutBuilderNamesEveryPartAndShowsUserTextAsTyped) {
    LayoutBuilder ui(Engine::Get().sceneRoot());
    LayoutBuilder window = ui.Fill("KitWindow");
    window.Dim(0.5f);
    // Parts added through this builder land in KitPanel, whose parent is KitWindow.
    LayoutBuilder panel = window.Window("KitPanel", "UI/Common/popup_bg", {0.f, 60.f}, {620.f, 480.f}).Panel();
    panel.Text("KitTitle", "<color=red>제목</color>", {0.f, 170.f}, {560.f, 60.f}, 38);
    Label* name = panel.UserText("KitName", {0.f, 100.f}, {560.f, 60.f}, 30);
    name->SetText("<b>굵게</b>");
    int clicks = 0;
    panel.TextButton("KitOk", "UI/Common/button_yellow", "확인", {0.f, -140.f}, {260.f, 96.f}, 36, [&] { ++clicks; });
    InputField* entry = panel.Entry("KitEntry", {0.f, 0.f}, {500.f, 90.f}, 34, "입력");
    Frames(1);

    EXPECT_EQ(Find("KitPanel")->parent()->name, "KitWindow");
    EXPECT_EQ(Text("KitTitle"), "<color=red>제목</color>");
    EXPECT_EQ(Find("KitTitle")->GetComponent<Label>()->GetPlainText(), "제목");
    EXPECT_EQ(name->GetPlainText(), "<b>굵게</b>");
    // A single run that is not bold shows the tags were never parsed, beyond merely being visible
    // in the plain text.
    ASSERT_EQ(name->GetRuns().size(), 1u);
    EXPECT_FALSE(name->GetRuns()[0].bold);
    EXPECT_EQ(Find("KitPanel")->GetSize().x, 620.f);
    Tap("KitOk");
    EXPECT_EQ(clicks, 1);
    // The button's caption is a part of its own, named after the button with "Label" added.
    EXPECT_EQ(Text("KitOkLabel"), "확인");

    // The tap has to come first so that the queued text goes to this field. The unclosed tag must
    // then show in the field exactly as typed.
    Tap("KitEntry");
    backend.QueueText("<b>영웅");
    Frames(2);
    EXPECT_EQ(entry->text(), "<b>영웅");
    EXPECT_EQ(entry->textComponent->GetPlainText(), "<b>영웅");
}

} // namespace
} // namespace hero::test

#pragma once
#include "tests/title/TitleFixture.h"

#include "battle/scene/BattleSoloSystem.h"
#include "battle/scene/SlowMotion.h"
#include "clock/ServerClock.h"
#include "hub/BoxRewardManager.h"
#include "hub/MainScene.h"
#include "kit/ObjDialogNode.h"
#include "platform/engine/Button.h"
#include "state/LocalData.h"
#include "title/TutorialScene.h"

namespace hero::test {

// The tutorial on the headless engine, for a new account (nickname chosen, grade 1) on a real
// hero-server. The device clock follows the engine's real time, so the super power's five
// seconds run on stepped frames.
class TutorialFixture : public TitleFixture {
protected:
    void SetUp() override {
        TitleFixture::SetUp();
        const ServerTime base = ServerTime::LocalNow();
        ServerClock::Instance().localClock = [base] {
            return base.AddMillis(static_cast<int64_t>(Time::unscaledTime * 1000.0));
        };
    }
    void TearDown() override {
        SlowMotion::Restore();
        TitleFixture::TearDown();
    }

    // Sends a request and waits for its answer; the failure text, empty on success.
    template <class Send>
    std::string Call(Send send) {
        bool done = false;
        std::string failure;
        send([&](const JsonValue&) { done = true; },
             [&](int code, const std::string& m) { failure = std::to_string(code) + " " + m; done = true; },
             [&](const std::string& m) { failure = "fail " + m; done = true; });
        if (!StepUntil([&] { return done; }))
            return "no answer";
        return failure;
    }

    // Tables, a guest login and a nickname, as the title does for a new player.
    void NewPlayer(bool withNickname = true) {
        auto& nm = NetworkManager::Instance();
        ASSERT_EQ(Call([&](auto ok, auto err, auto fail) { nm.RequestLoadDB(ok, err, fail); }), "");
        ASSERT_EQ(Call([&](auto ok, auto err, auto fail) {
                      nm.Login(NetworkManager::ACCOUNT_TYPE_DEVICE, DEVICE, ok, err, fail);
                  }),
                  "");
        LocalData::Instance().LoadFile(nm.UserData.memberUID);
        if (withNickname) {
            ASSERT_EQ(Call([&](auto ok, auto err, auto fail) { nm.RequestSetGender("훈련생", 0, -1, -1, ok, err, fail); }), "");
            ASSERT_EQ(nm.UserData.memberGrade, 1);
        }
    }
    void OpenTutorial() {
        TutorialScene::Register();
        MainScene::Register();
        SceneManager::LoadScene(TutorialScene::SCENE_NAME);
        Frames(2);
        tutorial = TutorialScene::Instance;
        ASSERT_NE(tutorial, nullptr);
        solo = tutorial->mBattleSystem;
        ASSERT_NE(solo, nullptr);
    }

    void RealSeconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }
    // A press on the screen away from every control (the bubble at the bottom).
    void PressScreen() {
        backend.QueueTap({360.f, 1180.f});
        Frames(2);
    }
    // A line is typed out on real time; the press completes it or goes on.
    void AdvanceLine() {
        if (!tutorial->ObjMessage->isEndMessage())
            PressScreen();
        PressScreen();
    }
    // Taps the field until `done` or `maxTaps`; false when it never came.
    bool TapFieldUntil(const std::function<bool()>& done, int maxTaps = 2000) {
        const Vector2 field = Find("InputArea")->GetScreenRect().Center();
        for (int i = 0; i < maxTaps; ++i) {
            if (done())
                return true;
            backend.QueueTap(field);
            Frames(5);
        }
        return done();
    }
    bool SPButtonTakesTouches() {
        Button* b = tutorial->BtnSuperPower->GetComponent<Button>();
        return b && b->interactable;
    }
    int Grade() {
        NetworkManager::Instance().UserData.memberGrade = -1;
        std::string failure = Call([](auto ok, auto err, auto fail) {
            NetworkManager::Instance().Login(NetworkManager::ACCOUNT_TYPE_DEVICE, DEVICE, ok, err, fail);
        });
        EXPECT_EQ(failure, "");
        return NetworkManager::Instance().UserData.memberGrade;
    }
    bool InHub() const { return SceneManager::GetActiveSceneName() == MainScene::SCENE_NAME; }

    TutorialScene* tutorial = nullptr;
    BattleSoloSystem* solo = nullptr;
};

} // namespace hero::test

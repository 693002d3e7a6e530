#pragma once
#include "tests/hub/HubFixture.h"

#include "battle/scene/BattlePlayer.h"
#include "battle/scene/BattleSoloSystem.h"
#include "battle/scene/BossBattle.h"
#include "battle/scene/SlowMotion.h"
#include "clock/ServerClock.h"
#include "hub/BoxRewardManager.h"
#include "platform/engine/Animator.h"
#include "state/BossList.h"
#include "tables/MonsterDB.h"

namespace hero::test {

// The boss scene on the headless engine, entered from a logged-in hub against a real hero-server.
// The device clock follows the engine's real (unscaled) time, so the 30-second fight and the
// real-time waits of the end run on stepped frames.
class BossFixture : public HubFixture {
protected:
    void SetUp() override {
        HubFixture::SetUp();
        const ServerTime base = ServerTime::LocalNow();
        ServerClock::Instance().localClock = [base] {
            return base.AddMillis(static_cast<int64_t>(Time::unscaledTime * 1000.0));
        };
        AdManager::getInstance().init();
        AdManager::getInstance().setCallBackFunction(
            [](const std::string& text) {
                if (PopupManager::Instance)
                    PopupManager::Instance->SetPopup(text, nullptr, false, "", "");
            },
            [] {
                if (PopupManager::Instance && PopupManager::Instance->isWaitPopup())
                    PopupManager::Instance->SetOffPopup();
            });
        ASSERT_NO_FATAL_FAILURE(LoginAndOpenHub());
        BossBattle::Register();
    }
    void TearDown() override {
        SlowMotion::Restore();
        HubFixture::TearDown();
    }

    // What the hub's boss row does: the start request, then the scene.
    void StartBossAsTheHubDoes() {
        bool done = false;
        std::string failure;
        NetworkManager::Instance().RequestBossStart(
            [&](const JsonValue&) { done = true; },
            [&](int code, const std::string& m) { failure = std::to_string(code) + " " + m; done = true; },
            [&](const std::string& m) { failure = "fail " + m; done = true; });
        ASSERT_TRUE(StepUntil([&] { return done; })) << "no boss start answer";
        ASSERT_EQ(failure, "");
        ASSERT_FALSE(LocalData::Instance().SaveFile().has_value());
        OpenBossScene();
    }
    void OpenBossScene() {
        SceneManager::LoadScene(BossBattle::SCENE_NAME);
        Frames(2);
        boss = BossBattle::Instance;
        ASSERT_NE(boss, nullptr);
        solo = boss->mBattleSystem;
        ASSERT_NE(solo, nullptr);
    }
    // Frames of real time at 60 a second (the time scale does not shorten them).
    // The server's clock keeps pace, as its boss rules read how long a fight took.
    void RealSeconds(float s) {
        Frames(static_cast<int>(s * 60.f + 0.5f));
        if (server) server->AdvanceClock(static_cast<int64_t>(s * 1000.f));
    }
    void UntilFight() {
        RealSeconds(BossBattle::READY_SECONDS + 0.05f);
        ASSERT_EQ(boss->phase(), BossBattle::Phase::Fight);
    }
    void TapField() {
        backend.QueueTap(Find("InputArea")->GetScreenRect().Center());
        Frames(5);
    }
    BossList::BossMember& CurrentBoss() { return BossList::Instance().Bosses.back(); }
    bool InBossScene() const { return SceneManager::GetActiveSceneName() == BossBattle::SCENE_NAME; }
    bool InHub() const { return SceneManager::GetActiveSceneName() == MainScene::SCENE_NAME; }

    BossBattle* boss = nullptr;
    BattleSoloSystem* solo = nullptr;
};

} // namespace hero::test

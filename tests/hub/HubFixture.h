#pragma once
#include "tests/title/TitleFixture.h"

#include "battle/BattleHubCalls.h"
#include "hub/DialogManager.h"
#include "hub/GuideManager.h"
#include "hub/MainScene.h"
#include "platform/engine/Input.h"
#include "state/LocalData.h"

namespace hero::test {

// The hub on the headless engine, logged in to a real hero-server as an account past the
// tutorial (the server's developer set-up), with every runner event recorded.
class HubFixture : public TitleFixture {
protected:
    void SetUp() override {
        options.devAccounts = {{DEVICE, "용사"}};
        TitleFixture::SetUp();
        GuideManager::_onGameStart = true;
    }
    void TearDown() override {
        TitleFixture::TearDown();
    }

    // Logs in as the title would, then opens the hub and runs its first frame.
    void LoginAndOpenHub() {
        bool done = false;
        std::string failure;
        NetworkManager::Instance().RequestLoadDB(
            [&](const JsonValue&) { done = true; },
            [&](int code, const std::string& m) { failure = std::to_string(code) + " " + m; done = true; },
            [&](const std::string& m) { failure = "fail " + m; done = true; });
        ASSERT_TRUE(StepUntil([&] { return done; })) << "no table answer";
        ASSERT_EQ(failure, "");
        done = false;
        NetworkManager::Instance().Login(
            NetworkManager::ACCOUNT_TYPE_DEVICE, DEVICE, [&](const JsonValue&) { done = true; },
            [&](int code, const std::string& m) { failure = std::to_string(code) + " " + m; done = true; },
            [&](const std::string& m) { failure = "fail " + m; done = true; });
        ASSERT_TRUE(StepUntil([&] { return done; })) << "no login answer";
        ASSERT_EQ(failure, "");
        LocalData::Instance().LoadFile(NetworkManager::Instance().UserData.memberUID);
        OpenHub();
    }
    void OpenHub() {
        MainScene::Register();
        SceneManager::LoadScene(MainScene::SCENE_NAME);
        Frames(2);
        hub = MainScene::Instance;
        ASSERT_NE(hub, nullptr);
    }
    void Back() {
        backend.QueueKey(KeyCode::Escape);
        Frames(2);
    }
    // Waits until the hub's request is answered and its popup closed or replaced.
    bool AwaitHubIdle(float seconds = 30.f) {
        return StepUntil([this] { return hub && !hub->isRequestBusy(); }, seconds);
    }

    MainScene* hub = nullptr;
};

} // namespace hero::test

#include "tests/tutorial/TutorialFixture.h"

#include "state/EquipList.h"

namespace hero::test {
namespace {

// The three helpers chain: each expects the step where the one before it ended, 0 to 20, 20 to 40,
// then 40 to 53. They use ASSERT, which leaves just the helper, so tests wrap them in
// ASSERT_NO_FATAL_FAILURE to stop as well.
class Tutorial : public TutorialFixture {
protected:
    // From the start to the first fight (step 20).
    void ToFirstFight() {
        // The intro takes no taps, so it is waited out before the first line can be read.
        RealSeconds(2.1f);
        ASSERT_EQ(tutorial->Step, 10);
        for (int step = 10; step <= 13; ++step) {
            ASSERT_EQ(tutorial->Step, step);
            AdvanceLine();
        }
        ASSERT_EQ(tutorial->Step, 20);
    }
    // Fights until the first enemy attack and its pause, then reads lines 31 to 34: step 40.
    void ThroughFirstAttack() {
        ASSERT_TRUE(TapFieldUntil([this] { return tutorial->Step == 30; }));
        // Step 30 moves on to 31 by real time, since the game's own time stands still.
        RealSeconds(0.6f);
        for (int step = 31; step <= 34; ++step) {
            ASSERT_EQ(tutorial->Step, step);
            AdvanceLine();
        }
        ASSERT_EQ(tutorial->Step, 40);
    }
    void ToSuperPower() {
        ASSERT_TRUE(TapFieldUntil([this] { return tutorial->Step == 50; }));
        RealSeconds(0.6f);
        AdvanceLine();
        AdvanceLine();
        ASSERT_EQ(tutorial->Step, 53);
    }
};

TEST_F(Tutorial, ANewPlayerIsToldThroughTheFightAndArrivesInTheHubWithTheReward) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    ASSERT_NO_FATAL_FAILURE(OpenTutorial());
    EXPECT_EQ(tutorial->Step, 0);
    EXPECT_FALSE(Shown("ObjUI1"));
    EXPECT_FALSE(Shown("ObjUI2"));
    EXPECT_EQ(tutorial->LabelNickname->text(), "훈련생");

    // The intro takes no taps.
    PressScreen();
    EXPECT_EQ(tutorial->Step, 0);
    RealSeconds(2.1f);
    ASSERT_EQ(tutorial->Step, 10);
    EXPECT_TRUE(Shown("ObjMessage"));
    EXPECT_EQ(tutorial->ObjMessage->LabelName->text(), "엘리트 히어로");

    // A tap while typing completes the line; the next one goes on.
    Frames(3);
    // Three frames start the typing without finishing it; the next tap needs a half-typed line to
    // prove that it completes the text and leaves the step at 10.
    ASSERT_FALSE(tutorial->ObjMessage->isEndMessage());
    PressScreen();
    EXPECT_EQ(tutorial->Step, 10);
    EXPECT_EQ(tutorial->ObjMessage->LabelCurrentMessage->text(), "집중해라, 히어로 지망생!");
    PressScreen();
    EXPECT_EQ(tutorial->Step, 11);
    for (int step = 11; step <= 13; ++step)
        AdvanceLine();
    ASSERT_EQ(tutorial->Step, 20);
    EXPECT_TRUE(Shown("ObjUI1"));
    EXPECT_TRUE(Shown("ObjUI2"));
    EXPECT_FALSE(Shown("ObjMessage"));
    EXPECT_EQ(tutorial->ObjMessageToast->LabelCurrentMessage->text(), "화면을 마구 터치해 공격이다!");

    // The first enemy attack comes with the gauge at 60; the pause 0.3 s later.
    ASSERT_TRUE(TapFieldUntil([this] { return solo->InputBlock; }));
    EXPECT_GE(solo->SP, TutorialScene::FIRST_ATTACK_SP);
    EXPECT_EQ(tutorial->Step, 20);
    // Small steps of 1/60 s take the game just past the 0.3 s mark.
    Seconds(0.35f, 1.f / 60.f);
    ASSERT_EQ(tutorial->Step, 30);
    EXPECT_EQ(Time::timeScale, 0.f);
    RealSeconds(0.6f);
    ASSERT_EQ(tutorial->Step, 31);
    // Taps read the narration though the game stands still.
    for (int step = 31; step <= 34; ++step) {
        EXPECT_EQ(Time::timeScale, 0.f);
        ASSERT_EQ(tutorial->Step, step);
        AdvanceLine();
    }
    ASSERT_EQ(tutorial->Step, 40);
    EXPECT_EQ(Time::timeScale, 1.f);
    EXPECT_EQ(tutorial->ObjMessageToast->LabelCurrentMessage->text(), "회피율 능력치로 적의 공격을 피할 수 있다!");

    // A full gauge pauses again for the super power lesson.
    ASSERT_TRUE(TapFieldUntil([this] { return tutorial->Step == 50; }));
    EXPECT_GE(solo->SP, 100.f);
    EXPECT_EQ(Time::timeScale, 0.f);
    RealSeconds(0.6f);
    AdvanceLine();
    AdvanceLine();
    ASSERT_EQ(tutorial->Step, 53);
    EXPECT_TRUE(Shown("GuideSuperPower"));
    // The button ignores touches for the first half second of real time.
    EXPECT_FALSE(SPButtonTakesTouches());
    // An early tap must do nothing: the step stays 53 and the power does not start.
    Tap("BtnSuperPower");
    EXPECT_EQ(tutorial->Step, 53);
    EXPECT_FALSE(solo->isSuperPowerRunning());
    RealSeconds(0.5f);
    ASSERT_TRUE(SPButtonTakesTouches());
    Tap("BtnSuperPower");
    ASSERT_EQ(tutorial->Step, 54);
    EXPECT_TRUE(solo->isSuperPowerRunning());
    EXPECT_FALSE(Shown("GuideSuperPower"));
    EXPECT_EQ(Time::timeScale, 1.f);

    // The fight to the end, then the slow motion and 5 seconds to the closing lines.
    ASSERT_TRUE(TapFieldUntil([this] { return solo->isDead(); }, 4000));
    // The step follows the death a frame later, so it is read after one more frame.
    Frames(1);
    EXPECT_EQ(tutorial->Step, 55);
    EXPECT_TRUE(solo->InputBlock);
    Seconds(7.f, 1.f / 60.f);
    ASSERT_EQ(tutorial->Step, 60);
    EXPECT_EQ(Time::timeScale, 1.f);
    EXPECT_FALSE(Shown("ObjUI1"));
    // The grade is still 1 here; reading the closing lines to the end is what raises it to 2.
    EXPECT_EQ(NetworkManager::Instance().UserData.memberGrade, 1);
    for (int step = 60; step <= 63; ++step)
        AdvanceLine();

    // The last tap tells the server, and the hub presents the reward.
    ASSERT_TRUE(StepUntil([this] { return InHub(); }));
    EXPECT_EQ(Requests("protocolMemberDataTutorialClearU"), 1);
    const UserDatas& u = NetworkManager::Instance().UserData;
    EXPECT_EQ(u.memberGrade, 2);
    Frames(3);
    ASSERT_NE(BoxRewardManager::Instance, nullptr);
    // The board is compared with the player's whole balance of gold and cash after the completion.
    EXPECT_EQ(BoxRewardManager::Instance->RewardGold, u.gold);
    EXPECT_EQ(BoxRewardManager::Instance->RewardCash, u.cash);
    EXPECT_EQ(BoxRewardManager::Instance->RewardEquip, TutorialScene::REWARD_EQUIP_ID);
    EXPECT_EQ(BoxRewardManager::Instance->RewardBoxType, TutorialScene::REWARD_BOX_TYPE);
    // The reward handed over between the scenes is used up once the hub's board has taken it, so
    // it cannot be presented twice.
    EXPECT_FALSE(BoxRewardManager::RewardInfos.has_value());
    // The server kept it: the next login is past the tutorial.
    EXPECT_EQ(Grade(), 2);
}

// With 5,000,000 attack a single shot would end the fight, and the lessons at 30 and 50 would be
// missed. HPFloor gives the lowest HP the enemy may have at a step, so shots before step 54 cannot
// kill it.
TEST_F(Tutorial, AStrongHeroCannotEndTheFightBeforeTheSuperPowerLesson) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    // Changed after the login and before the scene opens, so that the fight starts with it.
    NetworkManager::Instance().UserData.attackPoint = 5'000'000;
    ASSERT_NO_FATAL_FAILURE(OpenTutorial());
    ASSERT_NO_FATAL_FAILURE(ToFirstFight());
    ASSERT_NO_FATAL_FAILURE(ThroughFirstAttack());
    EXPECT_FALSE(solo->isDead());
    EXPECT_GE(solo->HP, TutorialScene::HPFloor(40, TutorialScene::ENEMY_HP));
    ASSERT_NO_FATAL_FAILURE(ToSuperPower());
    EXPECT_FALSE(solo->isDead());
    RealSeconds(0.6f);
    Tap("BtnSuperPower");
    ASSERT_EQ(tutorial->Step, 54);
    // Now one shot ends it.
    ASSERT_TRUE(TapFieldUntil([this] { return solo->isDead(); }, 20));
    Frames(1);
    EXPECT_EQ(tutorial->Step, 55);
}

TEST_F(Tutorial, TheRewardBoardLeavesOutAPieceThePlayerDoesNotHave) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    NetworkManager::Instance().UserData.attackPoint = 5'000'000;
    ASSERT_NO_FATAL_FAILURE(OpenTutorial());
    ASSERT_NO_FATAL_FAILURE(ToFirstFight());
    ASSERT_NO_FATAL_FAILURE(ThroughFirstAttack());
    ASSERT_NO_FATAL_FAILURE(ToSuperPower());
    RealSeconds(0.6f);
    Tap("BtnSuperPower");
    ASSERT_TRUE(TapFieldUntil([this] { return solo->isDead(); }, 20));
    Seconds(7.f, 1.f / 60.f);
    ASSERT_EQ(tutorial->Step, 60);
    // Taken out of the client's list before the closing lines are read, so the piece is already
    // missing when the reward is put together.
    EquipList::Instance().EquipsMap.erase(TutorialScene::REWARD_EQUIP_ID);
    for (int step = 60; step <= 63; ++step)
        AdvanceLine();
    ASSERT_TRUE(StepUntil([this] { return InHub(); }));
    Frames(3);
    ASSERT_NE(BoxRewardManager::Instance, nullptr);
    // Zero or less stands for no piece; the gold is presented all the same.
    EXPECT_LE(BoxRewardManager::Instance->RewardEquip, 0);
    EXPECT_EQ(BoxRewardManager::Instance->RewardGold, NetworkManager::Instance().UserData.gold);
}

TEST_F(Tutorial, WhenTheServerDoesNotTakeTheEndTheTutorialStaysAndATapTriesAgain) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    NetworkManager::Instance().UserData.attackPoint = 5'000'000;
    ASSERT_NO_FATAL_FAILURE(OpenTutorial());
    ASSERT_NO_FATAL_FAILURE(ToFirstFight());
    ASSERT_NO_FATAL_FAILURE(ThroughFirstAttack());
    ASSERT_NO_FATAL_FAILURE(ToSuperPower());
    RealSeconds(0.6f);
    Tap("BtnSuperPower");
    ASSERT_TRUE(TapFieldUntil([this] { return solo->isDead(); }, 20));
    Seconds(7.f, 1.f / 60.f);
    server->SetFault({"protocolMemberDataTutorialClearU", heroserver::FaultKind::Http500, 0, 1});
    for (int step = 60; step <= 63; ++step)
        AdvanceLine();
    ASSERT_TRUE(StepUntil([this] { return tutorial->isCompleteFailed(); }));
    EXPECT_EQ(PopupText(), "다시 시도해주세요.");
    EXPECT_FALSE(InHub());
    EXPECT_FALSE(BoxRewardManager::RewardInfos.has_value());
    // The tutorial takes no back key: the message stays until its button is pressed.
    backend.QueueKey(KeyCode::Escape);
    Frames(3);
    EXPECT_TRUE(PopupManager::Instance->isOnPopup());
    EXPECT_EQ(PopupText(), "다시 시도해주세요.");
    EXPECT_EQ(Requests("protocolMemberDataTutorialClearU"), 1);
    Tap("PopupOkButton");
    EXPECT_FALSE(InHub());
    PressScreen();
    ASSERT_TRUE(StepUntil([this] { return InHub(); }));
    EXPECT_EQ(Requests("protocolMemberDataTutorialClearU"), 2);
    EXPECT_EQ(Grade(), 2);
}

TEST_F(Tutorial, TapsAnywhereBelowTheEnemysBarAttack) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    ASSERT_NO_FATAL_FAILURE(OpenTutorial());
    ASSERT_NO_FATAL_FAILURE(ToFirstFight());
    // Screen points (y down): the bottom edge, the bottom third, the middle, just under the bar.
    for (Vector2 p : {Vector2{20.f, 1270.f}, Vector2{600.f, 1150.f}, Vector2{360.f, 640.f}, Vector2{360.f, 130.f}}) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        const int before = solo->fire_count;
        const float sp = solo->SP;
        backend.QueueTap(p);
        Frames(5);
        EXPECT_TRUE(solo->fire_count != before || solo->SP > sp) << "the tap did not count";
    }
    // The enemy's bar itself is no field.
    const int before = solo->fire_count;
    backend.QueueTap({360.f, 70.f});
    Frames(5);
    EXPECT_EQ(solo->fire_count, before);
}

// The lesson's super power is seen working: no blow of the enemy stuns the hero through it,
// whether one falls due within its five seconds or one still stuns from just before the lesson.
class TutorialSuperPower : public Tutorial, public ::testing::WithParamInterface<bool> {};

TEST_P(TutorialSuperPower, IsNotLostToTheEnemysBlow) {
    const bool stunnedBefore = GetParam();
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    ASSERT_NO_FATAL_FAILURE(OpenTutorial());
    ASSERT_NO_FATAL_FAILURE(ToFirstFight());
    ASSERT_NO_FATAL_FAILURE(ThroughFirstAttack());
    ASSERT_NO_FATAL_FAILURE(ToSuperPower());
    RealSeconds(0.6f);
    if (stunnedBefore)
        tutorial->SetEnemyAttack();
    // A slow tapper's gauge took most of the enemy's period to fill.
    tutorial->_boss_attack_timer = TutorialScene::ENEMY_ATTACK_PERIOD - 0.5f;
    Tap("BtnSuperPower");
    ASSERT_TRUE(solo->isSuperPowerRunning());
    const int64_t hp = solo->HP;
    const Vector2 field = Find("InputArea")->GetScreenRect().Center();
    int blocked = 0;
    for (int frame = 0; frame < 270; ++frame) {
        if (frame % 10 == 0)
            backend.QueueTap(field);
        Frames(1);
        blocked += solo->InputBlock;
    }
    EXPECT_EQ(blocked, 0) << "frames of the super power the hero stood stunned";
    EXPECT_LT(solo->HP, hp);
}

INSTANTIATE_TEST_SUITE_P(Tutorial, TutorialSuperPower, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "StunnedJustBefore" : "BlowDueDuringIt"; });

// How the grade advances on hero-server: only after a nickname, once, with the tutorial's piece.
TEST_F(Tutorial, TheServerAdvancesTheGradeOnlyAfterTheNicknameAndHandsOutThePieceOnce) {
    auto& nm = NetworkManager::Instance();
    // With false the player is left without a nickname, at grade 0, where the server must refuse
    // the completion.
    ASSERT_NO_FATAL_FAILURE(NewPlayer(false));
    ASSERT_EQ(nm.UserData.memberGrade, 0);
    EXPECT_NE(Call([&](auto ok, auto err, auto fail) { nm.RequestCompleteTutorial(ok, err, fail); }), "");
    EXPECT_EQ(Grade(), 0);

    ASSERT_EQ(Call([&](auto ok, auto err, auto fail) { nm.RequestSetGender("훈련생", 0, -1, -1, ok, err, fail); }), "");
    // Level of the tutorial's piece, or 0 when it is absent or its entry is null. A second handout
    // that levelled it up would show as 2.
    auto owned = [] {
        auto it = EquipList::Instance().EquipsMap.find(TutorialScene::REWARD_EQUIP_ID);
        return it != EquipList::Instance().EquipsMap.end() && it->second ? it->second->level : 0;
    };
    // The piece is already there at level 1 once the nickname is set, before the completion is
    // requested.
    ASSERT_EQ(owned(), 1);
    EXPECT_EQ(Call([&](auto ok, auto err, auto fail) { nm.RequestCompleteTutorial(ok, err, fail); }), "");
    EXPECT_EQ(nm.UserData.memberGrade, 2);
    // Already owned: not handed out again, not levelled up.
    EXPECT_EQ(owned(), 1);
    // A second completion changes nothing.
    EXPECT_EQ(Call([&](auto ok, auto err, auto fail) { nm.RequestCompleteTutorial(ok, err, fail); }), "");
    EXPECT_EQ(Grade(), 2);
    EXPECT_EQ(owned(), 1);
}

} // namespace
} // namespace hero::test

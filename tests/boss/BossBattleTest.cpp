// The boss fight over stepped time: its phases and the back key in each, the real-time waits of
// the end under slow motion, the boss's attack period and its faults, the claim's refusals, and
// the solo battle's gauge and super power.
#include "tests/boss/BossFixture.h"
#include "tests/protocol/ProtocolFixture.h"

namespace hero::test {
namespace {

using Phase = BossBattle::Phase;

class BossBattleTest : public BossFixture {
protected:
    // Steps until the clock is inside its last frame.
    void UntilLastFrame() {
        // The bound is 2400 frames, or 40 seconds, which outlasts the 30-second fight and keeps a
        // stuck clock from looping forever.
        for (int i = 0; i < 40 * 60; ++i) {
            const int64_t left = (boss->BossEndTime - NetworkManager::Instance().GetServerNow()).count();
            // A frame lasts about 16.7 ms, so with 16 ms or less left the next one crosses the
            // end.
            if (left <= 16)
                return;
            Frames(1);
        }
        FAIL() << "the clock never ran down";
    }
    // With 1 health left a single landed shot wins. Several taps are allowed because one tap may
    // only add a charge or fall into a stun. The helper asserts nothing, so a test that depends on
    // the win checks the phase itself.
    void WinByTaps() {
        solo->SetHP(1);
        for (int i = 0; i < 20 && boss->phase() == Phase::Fight; ++i)
            TapField();
    }
    // Frames (real time) at which the boss's attack flash came on, from the first fight frame.
    std::vector<float> AttackTimes(float seconds) {
        // Records only the change from off to on, so a flash that stays lit for several frames
        // counts once. The list ends early if the fight does.
        std::vector<float> out;
        Node* flash = Find("EnemyAttackEffect");
        bool was = flash->activeSelf();
        const int frames = static_cast<int>(seconds * 60.f);
        for (int f = 1; f <= frames && boss->phase() == Phase::Fight; ++f) {
            Frames(1);
            const bool now = flash->activeSelf();
            if (now && !was)
                out.push_back(static_cast<float>(f) / 60.f);
            was = now;
        }
        return out;
    }
};

TEST_F(BossBattleTest, PhasesOverSteppedTimeAndTheBackKeyInEach) {
    // The two panel fields are checked only where backLeaves is false, because the other cases are
    // already in the hub by then.
    struct Case {
        const char* name;
        std::function<void()> play;
        Phase phase;
        bool backLeaves;
        bool winPanelLater;
        bool failPanelLater;
    };
    const std::vector<Case> cases = {
        {"ready",
         [this] {
             // The bars already show the boss's health; the clock waits at 30.00.
             EXPECT_EQ(Text("HPLabel"), std::to_string(CurrentBoss().hp) + "/" + std::to_string(CurrentBoss().hp));
             EXPECT_EQ(Text("UILabelTimer"), "30.00");
         },
         Phase::Ready, true, false, false},
        {"fighting", [this] { UntilFight(); }, Phase::Fight, true, false, false},
        {"won by taps", [this] { UntilFight(); WinByTaps(); }, Phase::Won, false, true, false},
        {"time up", [this] { UntilFight(); RealSeconds(30.1f); }, Phase::Lost, false, false, true},
        {"bar emptied in the frame the time runs out",
         [this] {
             // Health reaches 0 only when the time is about to run out, and the expected phase is
             // Lost: in that frame the clock takes precedence over the empty bar.
             UntilFight();
             UntilLastFrame();
             solo->SetHP(0);
             Frames(2);
         },
         Phase::Lost, false, false, true},
        {"bullets land after the time is up",
         [this] {
             // The phase is already Lost when the health drops to 0, and it must not turn into a
             // win afterwards.
             UntilFight();
             RealSeconds(30.1f);
             solo->SetHP(0);
             Frames(3);
         },
         Phase::Lost, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenBossScene());
        c.play();
        EXPECT_EQ(boss->phase(), c.phase);
        Back();
        if (c.backLeaves) {
            EXPECT_TRUE(InHub());
            continue;
        }
        ASSERT_TRUE(InBossScene()) << "the back key left after the end";
        EXPECT_EQ(boss->phase(), c.phase);
        // Seven seconds outlast both end sequences: the fail panel needs 2.5 s and the reward
        // buttons come between 6.4 and 6.7 s after a win.
        RealSeconds(7.f);
        EXPECT_EQ(Shown("ResultBase"), c.winPanelLater);
        EXPECT_EQ(Shown("BtnResultReward"), c.winPanelLater);
        EXPECT_EQ(Shown("FailBase"), c.failPanelLater);
        // Only a loss ends with the clock at zero; after a win the label must show something else.
        EXPECT_EQ(Text("UILabelTimer") == "0.00", c.failPanelLater);
        Back();
        EXPECT_TRUE(InBossScene());
        // The back key does not leave an ended fight, so the hub is loaded directly to give the
        // next case a fresh start.
        SceneManager::LoadScene(MainScene::SCENE_NAME);
        Frames(2);
    }
    // Counted over all cases: neither winning nor leaving sends a claim without a press of the
    // reward button.
    EXPECT_EQ(Requests("protocolMemberBossClearU"), 0);
}

TEST_F(BossBattleTest, TheEndWaitsRunOnRealTimeUnderTheSlowMotion) {
    ASSERT_NO_FATAL_FAILURE(OpenBossScene());
    UntilFight();
    WinByTaps();
    ASSERT_EQ(boss->phase(), Phase::Won);
    // RealSeconds counts unscaled frames, so the waits below keep their length while the time
    // scale is under 1. Each tap also runs five frames, so the death may lie a few frames further
    // back than the sums say.
    RealSeconds(0.3f);
    EXPECT_LT(Time::timeScale, 1.f) << "the death plays in slow motion";
    RealSeconds(4.0f); // 4.3 s since the death
    EXPECT_EQ(Time::timeScale, 1.f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime, SlowMotion::NORMAL_FIXED_STEP);
    EXPECT_FALSE(Shown("ResultBase"));
    RealSeconds(0.3f); // 4.6 s
    EXPECT_TRUE(Shown("ResultBase"));
    EXPECT_FALSE(Shown("BtnResultReward"));
    EXPECT_EQ(Text("UILabelRewardGold"), std::to_string(CurrentBoss().hp));
    // The division is integral, so the cash rises by one per ten levels: level 1 gives 10 and
    // level 25 gives 12.
    EXPECT_EQ(Text("UILabelRewradCash"), std::to_string(CurrentBoss().bossLevel / 10 + 10));
    // This makes 6.4 s since the death, just short of the buttons; the next 0.3 s brings it to 6.7
    // s and past their appearance.
    RealSeconds(1.8f);
    EXPECT_FALSE(Shown("BtnResultReward"));
    RealSeconds(0.3f);
    EXPECT_TRUE(Shown("BtnResultReward"));

    // The loss: the fail panel 2.5 s after the final hit.
    SceneManager::LoadScene(MainScene::SCENE_NAME);
    Frames(2);
    ASSERT_NO_FATAL_FAILURE(OpenBossScene());
    UntilFight();
    // UntilFight already ran slightly into the fight, so 29 s stops just under the 30-second limit
    // and the further 1.1 s crosses it.
    RealSeconds(29.f);
    EXPECT_EQ(boss->phase(), Phase::Fight);
    EXPECT_NE(Text("UILabelTimer"), "0.00");
    RealSeconds(1.1f);
    ASSERT_EQ(boss->phase(), Phase::Lost);
    // The loss happened a little over a tenth of a second before this wait, so the checks fall
    // just before and clearly after the 2.5 s mark.
    RealSeconds(2.3f);
    EXPECT_FALSE(Shown("FailBase"));
    RealSeconds(0.4f);
    EXPECT_TRUE(Shown("FailBase"));
    EXPECT_EQ(Text("UILabelTimer"), "0.00");
}

TEST_F(BossBattleTest, LeavingDuringTheSlowMotionGivesTheTimeScaleBack) {
    ASSERT_NO_FATAL_FAILURE(OpenBossScene());
    UntilFight();
    WinByTaps();
    RealSeconds(0.3f);
    ASSERT_LT(Time::timeScale, 1.f);
    // The back key is ignored after a win, so the scene is left by a direct call. Time scale and
    // fixed step are global and would otherwise carry over into the hub.
    boss->ExitScene();
    Frames(2);
    EXPECT_TRUE(InHub());
    EXPECT_EQ(Time::timeScale, 1.f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime, SlowMotion::NORMAL_FIXED_STEP);
}

TEST_F(BossBattleTest, TheBossAttacksAtWholeMultiplesOfItsPeriod) {
    // The row is a copy, so it has to be put back into the table, and before the scene opens, for
    // the fight to use the new period.
    auto row = MonsterDB::Instance().GetMonster(CurrentBoss().monsterUID);
    row.monsterAttackDelay = 3.f;
    MonsterDB::Instance().Monsters.Set(CurrentBoss().monsterUID, row);
    ASSERT_NO_FATAL_FAILURE(OpenBossScene());
    UntilFight();
    // Ten seconds hold the multiples 3, 6 and 9 of the period, hence three attacks. Measuring
    // starts a few frames into the fight, which the 0.1 s tolerance below absorbs.
    const std::vector<float> times = AttackTimes(10.f);
    ASSERT_EQ(times.size(), 3u);
    // Counted from the first fight frame, give or take a frame.
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], 3.f * static_cast<float>(i + 1), 0.1f) << i;
}

TEST_F(BossBattleTest, ABossWithoutAPeriodOrAMonsterRowDoesNotAttack) {
    const int64_t monster = CurrentBoss().monsterUID;
    const auto original = MonsterDB::Instance().GetMonster(monster);
    struct Case {
        const char* name;
        float delay;
        bool dropRow;
    };
    // The last case keeps a valid period of 3 in the table, so only the missing row can explain
    // that no attack comes.
    for (const Case& c : {Case{"period 0", 0.f, false}, Case{"period below 0", -1.f, false},
                          Case{"no monster row", 3.f, true}}) {
        SCOPED_TRACE(c.name);
        auto row = original;
        row.monsterAttackDelay = c.delay;
        MonsterDB::Instance().Monsters.Set(monster, row);
        CurrentBoss().monsterUID = c.dropRow ? 987654 : monster;
        ASSERT_NO_FATAL_FAILURE(OpenBossScene());
        // All three faults end in the same state: a delay of 0 stands for a boss that does not
        // attack.
        EXPECT_EQ(boss->attackDelay(), 0.f);
        UntilFight();
        EXPECT_TRUE(AttackTimes(10.f).empty());
        EXPECT_FALSE(solo->InputBlock);
        if (c.dropRow) {
            EXPECT_EQ(Text("EnemyNameLabel"), "");
        }
        // Still a fight that can be won.
        WinByTaps();
        EXPECT_EQ(boss->phase(), Phase::Won);
        boss->ExitScene();
        Frames(2);
    }
    // The boss list and the monster table are shared singletons, so both get their original values
    // back after the last case.
    CurrentBoss().monsterUID = monster;
    MonsterDB::Instance().Monsters.Set(monster, original);
}

TEST_F(BossBattleTest, AnEmptyBossListGoesBackToTheHubWithAMessage) {
    BossList::Instance().Bosses.clear();
    // Loaded directly, because OpenBossScene would assert that the boss exists, while here the
    // scene has to give up and return.
    SceneManager::LoadScene(BossBattle::SCENE_NAME);
    Frames(4);
    EXPECT_TRUE(InHub());
    EXPECT_EQ(PopupText(), BossBattle::TEXT_NO_BOSS);
}

TEST_F(BossBattleTest, EvasionDecidesTheHitAndDefenceTheStun) {
    struct Case {
        float roll, evasion;
        bool hit;
    };
    // A roll hits when it is at least the evasion: 30 against 30 hits and 29.9 misses. With
    // evasion 0 even a roll of 0 hits.
    for (const Case& c : {Case{29.9f, 30.f, false}, Case{30.f, 30.f, true}, Case{99.f, 30.f, true}, Case{0.f, 0.f, true},
                          Case{99.9f, 100.f, false}})
        EXPECT_EQ(BossBattle::IsHit(c.roll, c.evasion), c.hit) << c.roll << " against " << c.evasion;
    struct Stun {
        float defence, seconds;
    };
    // The values follow 2 s times (1 - defence/100), held at a floor of 0.55 s. Defence 50 gives 1
    // s, 72.5 just reaches the floor, and 80 would give 0.4 but stays at 0.55.
    for (const Stun& s : {Stun{0.f, 2.f}, Stun{50.f, 1.f}, Stun{72.5f, 0.55f}, Stun{80.f, 0.55f}, Stun{150.f, 0.55f}})
        EXPECT_NEAR(BossBattle::StunSeconds(s.defence), s.seconds, 1e-5f) << s.defence;
    // Milliseconds are rounded to hundredths, so 12345 shows 12.35 and 1 shows 0.00. Time below
    // zero is shown as 0.00, not as a negative number.
    for (const auto& [ms, text] : std::vector<std::pair<int64_t, std::string>>{
             {30000, "30.00"}, {12345, "12.35"}, {1, "0.00"}, {0, "0.00"}, {-250, "0.00"}})
        EXPECT_EQ(BossBattle::TimerText(ms), text) << ms;
}

TEST_F(BossBattleTest, AHitBlocksTapsForTheStunAndAMissDoesNot) {
    auto row = MonsterDB::Instance().GetMonster(CurrentBoss().monsterUID);
    // Longer than the longest stun and the taps after it, so each attack is seen alone.
    row.monsterAttackDelay = 2.5f;
    MonsterDB::Instance().Monsters.Set(CurrentBoss().monsterUID, row);
    ASSERT_NO_FATAL_FAILURE(OpenBossScene());
    UntilFight();
    const float evasion = NetworkManager::Instance().UserData.GetCurrentStatF(EquipDB::EQUIP_STAT_EVA);
    const float stun = BossBattle::StunSeconds(NetworkManager::Instance().UserData.GetCurrentStatF(EquipDB::EQUIP_STAT_DEF));
    int hits = 0, misses = 0;
    for (int attack = 0; attack < 8; ++attack) {
        // Lands on the attack frame; the draw decides.
        while (boss->BossAttackTimer + 1.f / 60.f < row.monsterAttackDelay)
            Frames(1);
        // The loop above stops one step short of the period, so this frame carries the timer over
        // it and the attack is resolved here.
        Frames(1);
        if (solo->InputBlock) {
            ++hits;
            // The stun may already have run down a little within the attack frame, hence the two
            // frames of tolerance.
            EXPECT_NEAR(boss->PlayerStunTimer, stun, 2.f / 60.f);
            const int64_t hp = solo->HP;
            TapField();
            TapField();
            EXPECT_EQ(solo->HP, hp) << "a stunned hero's taps are ignored";
            // The two taps used up 10 frames of the stun, so only the rest is waited out, plus 2
            // frames of margin. A stun of 2 s waits 112 more frames, 122 in all.
            RealSeconds(stun - 10.f / 60.f + 2.f / 60.f);
            EXPECT_FALSE(solo->InputBlock) << "stun of " << stun;
        } else {
            ++misses;
            EXPECT_EQ(boss->PlayerStunTimer, 0.f);
        }
    }
    // The draws are random, so the split is not fixed. At least one hit in eight attacks is
    // required, because otherwise the stun checks never ran.
    EXPECT_GT(hits, 0);
    (void)evasion;
    (void)misses;
}

TEST_F(BossBattleTest, ClaimsThatAreRefusedOrFailStayOnThePanel) {
    // Fought without a start: the server refuses the clear.
    ASSERT_NO_FATAL_FAILURE(OpenBossScene());
    UntilFight();
    WinByTaps();
    RealSeconds(7.f);
    ASSERT_TRUE(Shown("BtnResultReward"));
    Tap("BtnGetReward");
    // The waiting message is a popup too, so it is excluded; otherwise the step would end before
    // the answer arrived.
    ASSERT_TRUE(StepUntil([&] { return Requests("protocolMemberBossClearU") == 1 && !PopupText().empty() &&
                                       PopupText() != PopupManager::WAIT_MESSAGE; }));
    EXPECT_EQ(PopupText(), "보스 전투 기록이 없습니다.");
    EXPECT_TRUE(InBossScene());
    EXPECT_TRUE(Shown("BtnResultExit")) << "a refused claim offers a way out";
    PopupManager::Instance->SetOffPopup();

    // Refused again, and again: each time the message, and the panel stays for another try.
    for (int n = 2; n <= 3; ++n) {
        Tap("BtnGetReward");
        ASSERT_TRUE(StepUntil([&] { return Requests("protocolMemberBossClearU") == n && PopupText() == "보스 전투 기록이 없습니다."; }));
        // Half a second more gives a wrongly started scene change time to show.
        Frames(30);
        EXPECT_TRUE(InBossScene()) << "refusal " << n;
        EXPECT_TRUE(Shown("BtnResultReward")) << "refusal " << n;
        // Closing the popup matters for the next round: its text is the same, and an old one left
        // open could be taken for the new answer.
        PopupManager::Instance->SetOffPopup();
    }

    // The server is gone: the retry text, and the panel stays for another try.
    StopServer();
    Tap("BtnGetReward");
    // The three refused claims came before, so this attempt is the fourth request, counted
    // although no server answers it.
    ASSERT_TRUE(StepUntil([&] { return Requests("protocolMemberBossClearU") == 4 && PopupText() == ScreenRequest::TEXT_RETRY; },
                          40.f));
    EXPECT_TRUE(InBossScene());
    EXPECT_TRUE(Shown("BtnResultReward"));
    // RewardInfos carries a reward over to the hub, so it must stay empty until a claim succeeds.
    EXPECT_FALSE(BoxRewardManager::RewardInfos.has_value());

    // The way out leaves with nothing claimed.
    PopupManager::Instance->SetOffPopup();
    Tap("BtnResultExit");
    ASSERT_TRUE(StepUntil([&] { return InHub(); }));
    EXPECT_FALSE(BoxRewardManager::RewardInfos.has_value());
}

TEST_F(BossBattleTest, WithNoVideoTheDoubledClaimIsNotSentAndThePanelStays) {
    AppSettings::Instance().Set("ad-outcome", "none");
    // SetUp has already initialised the manager, so it is replaced after the setting changes. The
    // new instance then needs its own init and callbacks.
    AdManager::ResetInstance();
    AdManager::getInstance().init();
    AdManager::getInstance().setCallBackFunction(
        [](const std::string& text) {
            if (PopupManager::Instance)
                PopupManager::Instance->SetPopup(text, nullptr, false, "", "");
        },
        [] {});
    // The start request is needed here because the plain claim at the end has to be accepted; a
    // fight opened without it is refused.
    ASSERT_NO_FATAL_FAILURE(StartBossAsTheHubDoes());
    UntilFight();
    WinByTaps();
    RealSeconds(7.f);
    Tap("BtnGetRewardAD");
    Frames(5);
    EXPECT_EQ(PopupText(), AdManager::NO_AD_MESSAGE);
    EXPECT_EQ(Requests("protocolMemberBossClearUMulti"), 0);
    EXPECT_TRUE(InBossScene());
    // The plain claim still works.
    PopupManager::Instance->SetOffPopup();
    Tap("BtnGetReward");
    ASSERT_TRUE(StepUntil([&] { return InHub(); }));
    EXPECT_EQ(Requests("protocolMemberBossClearU"), 1);
}

TEST_F(BossBattleTest, AClearAnswerWithoutARewardGoesBackWithNothingToPresent) {
    ASSERT_NO_FATAL_FAILURE(OpenBossScene());
    UntilFight();
    WinByTaps();
    RealSeconds(7.f);
    // A server that accepts the clear but names no reward.
    LoopbackServer plain;
    plain.AnswerWith(Encrypt(R"({"resultCode":1,"resultMessage":"","rewardGold":""})"));
    // The switch comes only after the fight, so login and the scene ran against the real server
    // and this one sees just the claim.
    NetworkManager::Instance().SetServerBase(plain.Base());
    Tap("BtnGetReward");
    ASSERT_TRUE(StepUntil([&] { return InHub(); }));
    // One request proves that the claim was really sent and the hub was not reached by some other
    // way.
    EXPECT_EQ(plain.seen().size(), 1u);
    EXPECT_FALSE(BoxRewardManager::RewardInfos.has_value());
}

TEST_F(BossBattleTest, AClaimedBossLeavesFromBothButtonsWithoutARequest) {
    for (const char* button : {"BtnGetReward", "BtnGetRewardAD"}) {
        SCOPED_TRACE(button);
        // A state other than 0 marks the boss as claimed. It is set in each round before the scene
        // opens.
        CurrentBoss().state = 1;
        ASSERT_NO_FATAL_FAILURE(OpenBossScene());
        UntilFight();
        WinByTaps();
        RealSeconds(7.f);
        Tap(button);
        Frames(2);
        EXPECT_TRUE(InHub());
    }
    EXPECT_EQ(Requests("protocolMemberBossClearU"), 0);
    EXPECT_EQ(Requests("protocolMemberBossClearUMulti"), 0);
    CurrentBoss().state = 0;
}

TEST_F(BossBattleTest, TheGaugeFillsInFortyShotsAndTheSuperPowerLastsFiveSeconds) {
    ASSERT_NO_FATAL_FAILURE(OpenBossScene());
    UntilFight();
    // Enough health to survive every shot below, since shots at a monster with 0 health do not
    // fill the gauge.
    solo->SetHP(1000000);
    solo->InputBlock = true; // keep stray boss attacks from mattering
    // One shot takes this many inputs. The test calls OnInput directly, which works despite
    // InputBlock; the block stops only taps on the field.
    const int charges = solo->fire_max_count;
    for (int shot = 0; shot < 39; ++shot)
        for (int c = 0; c < charges; ++c)
            solo->OnInput();
    // Each shot adds 2.5, so 39 shots give 97.5 and the fortieth fills the gauge to 100.
    EXPECT_FLOAT_EQ(solo->SP, 97.5f);
    boss->SetMySuperPower();
    EXPECT_FALSE(solo->isSuperPowerRunning()) << "not before the gauge is full";
    for (int c = 0; c < charges; ++c)
        solo->OnInput();
    EXPECT_FLOAT_EQ(solo->SP, 100.f);
    Frames(1);
    EXPECT_TRUE(Shown("SPIconOn"));

    boss->SetMySuperPower();
    ASSERT_TRUE(solo->isSuperPowerRunning());
    EXPECT_TRUE(Shown("SPLabelActive"));
    // The charge in hand is finished first; from the next firing tap on, every tap fires.
    for (int c = 0; c < charges && solo->fire_count < solo->fire_max_count; ++c)
        solo->OnInput();
    for (int i = 0; i < 3; ++i) {
        const float sp = solo->SP;
        solo->OnInput();
        EXPECT_EQ(solo->fire_count, solo->fire_max_count);
        EXPECT_LE(solo->SP, sp) << "no gauge gain during the super power";
    }
    // Half of the five seconds should leave half of the gauge. The next wait brings the total to
    // 5.1 s, just past the end.
    RealSeconds(2.5f);
    EXPECT_NEAR(solo->SP, 50.f, 3.f) << "the gauge drains over the five seconds";
    RealSeconds(2.6f);
    EXPECT_FALSE(solo->isSuperPowerRunning());
    EXPECT_LT(solo->SP, 100.f);

    // Shots fired at a monster already at 0 add nothing to the gauge.
    solo->SP = 10.f;
    solo->SetHP(0);
    // Three full shots would raise the gauge from 10 to 17.5 if they counted.
    for (int c = 0; c < charges * 3; ++c)
        solo->OnInput();
    EXPECT_FLOAT_EQ(solo->SP, 10.f);
}

TEST_F(BossBattleTest, TapsWhileBlockedAreIgnoredButTheBarsFollow) {
    ASSERT_NO_FATAL_FAILURE(OpenBossScene());
    UntilFight();
    solo->InputBlock = true;
    for (int i = 0; i < 6; ++i)
        TapField();
    EXPECT_EQ(solo->fire_count, 0);
    solo->SetHP(solo->MaxHP / 2);
    // The displayed rate is given a second of frames to settle on the new health; the block must
    // not freeze it.
    Frames(60);
    EXPECT_EQ(Text("HPLabel"), std::to_string(solo->MaxHP / 2) + "/" + std::to_string(solo->MaxHP));
    EXPECT_NEAR(solo->current_hp_rate, 0.5f, 0.01f);
    solo->InputBlock = false;
    TapField();
    // If one charge is enough for a shot, the tap fires at once and the count need not read 1, so
    // that setup is accepted as well.
    EXPECT_EQ(solo->fire_count == 1 || solo->fire_max_count == 1, true);
}

} // namespace
} // namespace hero::test

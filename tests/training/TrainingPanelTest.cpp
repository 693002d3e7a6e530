// The training tab against hero-server: bouts through success, error and failure, the health
// reset after a video, leaving with the back key, and the progress kept across a restart.
#include <cmath>
#include <limits>

#include "TrainingFixture.h"
#include "battle/scene/BattlePlayer.h"
#include "platform/engine/Image.h"
#include "platform/engine/Input.h"
#include "platform/engine/Label.h"
#include "presentation/ObjectEnemy.h"
#include "state/BuffList.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"

namespace hero::test {
namespace {

using TrainingPanelTest = TrainingFixture;

struct Stats {
    int64_t attack, criticalAttack, superPower, gold, cash, actionPoint;
    float defence, evasion, criticalRate, health;
};
Stats Read(const UserDatas& u) {
    return {u.attackPoint, u.criticalAttackPoint, u.superPowerPoint, u.gold, u.cash, u.actionPoint,
            u.defencePoint, u.evasionPoint, u.criticalRatePoint, u.trainingHealthCurrent};
}

// Landed hits a full bout takes for the profile in hand.
int HitsForBout(const UserDatas& u) {
    const int n = ConfigDB::Instance().GetTrainingAttackCount(u.nextTrainingType);
    const float bonus = BuffList::Instance().GetBuffPower(BuffList::BUFF_TYPE_TRAINING_POINT);
    float p = 0.f;
    int hits = 0;
    while (p < 100.f && hits < 1000) {
        p += TrainingRules::HitStep(n, u.trainingHealthCurrent, bonus);
        ++hits;
    }
    return hits;
}

TEST_F(TrainingPanelTest, AFullBoutPaysTheAnnouncedGainAndBringsTheNextTarget) {
    TrainingPanel* p = panel();
    const UserDatas before = me();
    const Stats was = Read(before);
    ASSERT_GT(before.trainingHealthCurrent, 0.f);
    const int robot = TrainingPanel::RobotIndex(before.nextTrainingRewardType);
    ASSERT_GE(robot, 0);
    ASSERT_TRUE(p->TrainingTargets[static_cast<size_t>(robot)]->node->activeSelf());
    EXPECT_EQ(p->TrainingPlayer->Enemy, p->TrainingTargets[static_cast<size_t>(robot)]);
    EXPECT_EQ(p->TrainingInfoHealthLabel->text(),
              "체력 " + TrainingPanel::FormatUpToTwo(before.trainingHealthCurrent) + " / " +
                  TrainingPanel::FormatUpToTwo(before.trainingHealthMax));

    // Taps alternate wind-up and strike; each strike is let land before the next tap.
    const int hits = HitsForBout(before);
    int taps = 0;
    while (p->_is_on_training && taps < 4 * hits) {
        Tap();
        Frames(25);
        ++taps;
    }
    ASSERT_FALSE(p->_is_on_training) << "the bout never ended";
    EXPECT_EQ(taps, 2 * hits) << "only strikes land, and the bout ends on its last landed hit";
    EXPECT_EQ(Requests("protocolTrainingFinish"), 1);
    EXPECT_FALSE(p->TrainingTargets[static_cast<size_t>(robot)]->node->activeSelf());
    EXPECT_TRUE(p->TrainingTargetsEnd[static_cast<size_t>(robot)]->activeSelf());
    EXPECT_GE(progress(), 100.f);

    // Taps while the bout ends send nothing and change nothing.
    Tap();
    ASSERT_TRUE(StepUntil([&] { return !p->isFinishOutstanding(); }))
        << Requests("protocolTrainingFinish") << " on " << p->_is_on_training << " progress " << progress();
    EXPECT_EQ(Requests("protocolTrainingFinish"), 1);
    EXPECT_FALSE(PopupManager::Instance->isOnPopup()) << PopupManager::Instance->PopupMessage->text();
    Frames(33); // 0.55 s: the stand-by copy of the next target, progress back to 0
    const int next = TrainingPanel::RobotIndex(me().nextTrainingRewardType);
    ASSERT_GE(next, 0);
    EXPECT_TRUE(p->TrainingTargetsDummy[static_cast<size_t>(next)]->activeSelf());
    EXPECT_EQ(progress(), 0.f);
    EXPECT_FALSE(p->_is_on_training);
    Frames(125); // 2.6 s: the new target is live
    EXPECT_TRUE(p->_is_on_training);
    EXPECT_TRUE(p->TrainingTargets[static_cast<size_t>(next)]->node->activeSelf());
    EXPECT_FALSE(p->TrainingTargetsDummy[static_cast<size_t>(next)]->activeSelf());

    // The server credited exactly what was announced and spent 10 health (config 34).
    ASSERT_TRUE(Call([](auto s, auto e, auto f) { NetworkManager::Instance().RequestUserData(s, e, f); }));
    const Stats now = Read(me());
    const int64_t G = before.nextTrainingBigint;
    const float F = before.nextTrainingFloat;
    const int t = before.nextTrainingType;
    const bool all = t == 0;
    EXPECT_EQ(now.attack, was.attack + (all || t == 1 ? G : 0));
    EXPECT_EQ(now.criticalAttack, was.criticalAttack + (all || t == 5 ? G : 0));
    EXPECT_EQ(now.superPower, was.superPower + (all || t == 6 ? G : 0));
    EXPECT_FLOAT_EQ(now.defence, was.defence + (all || t == 2 ? F : 0.f));
    EXPECT_FLOAT_EQ(now.evasion, was.evasion + (all || t == 3 ? F : 0.f));
    EXPECT_FLOAT_EQ(now.criticalRate, was.criticalRate + (all || t == 4 ? F : 0.f));
    EXPECT_EQ(now.cash, was.cash + (t == 7 ? G : 0));
    EXPECT_EQ(now.actionPoint, was.actionPoint + (t == 9 ? G : 0));
    if (t == 8)
        EXPECT_GE(now.gold, was.gold + G);
    else
        EXPECT_EQ(now.gold, was.gold);
    EXPECT_FLOAT_EQ(now.health, was.health - 10.f);
    // The visit's totals show the bout once.
    if (t >= 1 && t <= 6) {
        EXPECT_NE(p->TrainingInfoStateAtk->text() + p->TrainingInfoStateDef->text() + p->TrainingInfoStateEva->text() +
                      p->TrainingInfoStateCriRate->text() + p->TrainingInfoStateCriAtk->text() +
                      p->TrainingInfoStateSP->text(),
                  "+0+0.00+0.00+0.00+0+0");
    }
}

// A currency bout shows its own picture and the announced amount in the product effect, and
// leaves the stat totals of the visit alone.
TEST_F(TrainingPanelTest, EachStatShowsTheEquipmentTablesPictureForIt) {
    // Evasion and defence once showed each other's picture here.
    const struct {
        const char* area;
        int stat;
    } areas[] = {{"AreaAtk", EquipDB::EQUIP_STAT_ATK}, {"AreaDef", EquipDB::EQUIP_STAT_DEF},
                 {"AreaEv", EquipDB::EQUIP_STAT_EVA},  {"AreaCriRate", EquipDB::EQUIP_STAT_CRI_RATE},
                 {"AreaCri", EquipDB::EQUIP_STAT_CRI_ATK}, {"AreaSP", EquipDB::EQUIP_STAT_SP}};
    for (const auto& a : areas) {
        Node* area = panel()->Root->FindInChildren(a.area);
        ASSERT_NE(area, nullptr) << a.area;
        Node* icon = area->Find("Icon");
        ASSERT_NE(icon, nullptr) << a.area;
        const Sprite* shown = icon->GetComponent<Image>()->sprite;
        ASSERT_NE(shown, nullptr) << a.area;
        EXPECT_EQ(shown, EquipDB::Instance().GetStatIcon(a.stat)) << a.area;
    }
}

TEST_F(TrainingPanelTest, CurrencyBoutsShowTheirIconAndAmount) {
    TrainingPanel* p = panel();
    const struct {
        int type;
        const char* icon;
    } cases[] = {
        {ConfigDB::TRAINING_TYPE_CASH, "UI/Common/icon_cash"},
        {ConfigDB::TRAINING_TYPE_MONEY, "UI/Common/icon_gold"},
        {ConfigDB::TRAINING_TYPE_PT, "UI/Common/icon_pt"},
    };
    auto statTexts = [p] {
        return p->TrainingInfoStateAtk->text() + p->TrainingInfoStateDef->text() + p->TrainingInfoStateEva->text() +
               p->TrainingInfoStateCriRate->text() + p->TrainingInfoStateCriAtk->text() + p->TrainingInfoStateSP->text();
    };
    const std::string stats = statTexts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.icon);
        p->TrainingProductFinishObj->SetActive(false);
        p->TrainingProductFinishIcon->sprite = nullptr;
        me().nextTrainingType = c.type;
        me().nextTrainingBigint = 1200 + c.type;
        p->SetTrainingCompleteEffect(c.type, me().nextTrainingBigint, 0.5f);
        Frames(1);
        EXPECT_TRUE(p->TrainingProductFinishObj->activeSelf());
        EXPECT_EQ(p->TrainingProductFinishLabel->text(), "+" + std::to_string(1200 + c.type));
        EXPECT_TRUE(p->TrainingProductFinishLabel->node->activeSelf());
        const Sprite* expected = Resources::LoadSprite(c.icon);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(p->TrainingProductFinishIcon->sprite, expected);
        EXPECT_EQ(p->TrainingStatAtk + p->TrainingStatCriAtk + p->TrainingStatSP, 0);
        EXPECT_EQ(p->TrainingStatDef + p->TrainingStatEva + p->TrainingStatCriRate, 0.f);
        EXPECT_EQ(statTexts(), stats);
    }
}

TEST_F(TrainingPanelTest, AFailedAnswerReopensTheBoutAndItsGainsCountOnce) {
    TrainingPanel* p = panel();
    // The client shows what the profile announces: an all-stat bout of 2 and 0.05.
    me().nextTrainingType = 0;
    me().nextTrainingBigint = 2;
    me().nextTrainingFloat = 0.05f;
    server->SetFault({"protocolTrainingFinish", heroserver::FaultKind::Garbage, 0, 1});
    const Stats was = Read(me());
    EndBoutWithOneStrike();
    ASSERT_TRUE(StepUntil([&] { return Requests("protocolTrainingFinish") == 1 && p->_is_on_training; }))
        << "a failed answer reopens the bout";
    Frames(30); // the all-stat routine would have finished by now
    // The gauge did not pay: the player is told, and the bout waits behind the message.
    EXPECT_TRUE(PopupShows(ScreenRequest::TEXT_RETRY));
    PopupManager::Instance->SetOffPopup();
    EXPECT_EQ(p->TrainingStatAtk, 0);
    EXPECT_EQ(p->TrainingStatSP, 0);
    EXPECT_FLOAT_EQ(p->TrainingStatDef, 0.f);
    EXPECT_EQ(p->TrainingInfoStateAtk->text(), "+0");
    EXPECT_EQ(p->TrainingInfoStateDef->text(), "+0.00");
    EXPECT_GE(progress(), 100.f) << "the progress is kept: the next landed hit ends the bout again";
    const int robot = TrainingPanel::RobotIndex(me().nextTrainingRewardType);
    EXPECT_TRUE(p->TrainingTargets[static_cast<size_t>(robot)]->node->activeSelf()) << "the target is back";

    // The retry: one strike ends it again, and this time the server answers.
    me().nextTrainingType = 0;
    me().nextTrainingBigint = 2;
    me().nextTrainingFloat = 0.05f;
    p->_training_fire_count = 1;
    backend.QueueTap(p->TrainingInputArea->GetScreenRect().Center());
    ASSERT_TRUE(StepUntil([&] { return Requests("protocolTrainingFinish") == 2 && !p->isFinishOutstanding(); }));
    Frames(30);
    EXPECT_EQ(p->TrainingStatAtk, 2);
    EXPECT_EQ(p->TrainingStatCriAtk, 2);
    EXPECT_EQ(p->TrainingStatSP, 2);
    EXPECT_FLOAT_EQ(p->TrainingStatDef, 0.05f);
    EXPECT_FLOAT_EQ(p->TrainingStatEva, 0.05f);
    EXPECT_FLOAT_EQ(p->TrainingStatCriRate, 0.05f);
    EXPECT_EQ(p->TrainingInfoStateAtk->text(), "+2");
    EXPECT_EQ(p->TrainingInfoStateCriRate->text(), "+0.05");
    EXPECT_FLOAT_EQ(me().trainingHealthCurrent, was.health - 10.f) << "the server counted one bout";
}

// A single-stat bout shows its gain at once, so a failed answer must take that very stat back.
TEST_F(TrainingPanelTest, AFailedSingleStatBoutTakesItsOwnGainBack) {
    TrainingPanel* p = panel();
    struct Case {
        int type;
        const char* stat;
        std::function<double()> shown;
    } cases[] = {
        {1, "attack", [p] { return static_cast<double>(p->TrainingStatAtk); }},
        {2, "defence", [p] { return static_cast<double>(p->TrainingStatDef); }},
        {3, "evasion", [p] { return static_cast<double>(p->TrainingStatEva); }},
        {4, "critical rate", [p] { return static_cast<double>(p->TrainingStatCriRate); }},
        {5, "critical attack", [p] { return static_cast<double>(p->TrainingStatCriAtk); }},
        {6, "super power", [p] { return static_cast<double>(p->TrainingStatSP); }},
    };
    int sent = 0;
    for (const Case& c : cases) {
        me().nextTrainingType = c.type;
        me().nextTrainingBigint = 3;
        me().nextTrainingFloat = 0.25f;
        server->SetFault({"protocolTrainingFinish", heroserver::FaultKind::Garbage, 0, 1});
        EndBoutWithOneStrike();
        ASSERT_FALSE(p->_is_on_training) << c.stat << ": the bout did not end";
        EXPECT_GT(c.shown(), 0.0) << c.stat << ": the gain is shown while the answer is out";
        ++sent;
        ASSERT_TRUE(StepUntil([&] { return Requests("protocolTrainingFinish") == sent && p->_is_on_training; }))
            << c.stat << ": a failed answer reopens the bout";
        EXPECT_EQ(c.shown(), 0.0) << c.stat << ": the failed bout's gain is still counted";
        // The player is told the bout did not pay, and reads it before striking again.
        EXPECT_TRUE(PopupShows(ScreenRequest::TEXT_RETRY)) << c.stat;
        PopupManager::Instance->SetOffPopup();
    }
}

TEST_F(TrainingPanelTest, AtZeroHealthTheServerRefusesAndTheVideoResetLetsTheBoutEnd) {
    TrainingPanel* p = panel();
    // Spend the health with bouts straight to the server, a little apart.
    for (int i = 0; i < 12 && me().trainingHealthCurrent > 0.f; ++i) {
        server->AdvanceClock(2000);
        ASSERT_TRUE(Call([](auto s, auto e, auto f) { NetworkManager::Instance().RequestTrainingFinish(s, e, f); }));
    }
    ASSERT_EQ(me().trainingHealthCurrent, 0.f);
    p->SetTrainingInfo();
    EXPECT_EQ(p->TrainingInfoHealthLabel->text(), "체력 0 / 100");

    // Hits add nothing at 0 health.
    LocalData::Instance().TrainingProgress = 50.f;
    for (int i = 0; i < 6; ++i) {
        Tap();
        Frames(20);
    }
    EXPECT_EQ(progress(), 50.f);
    EXPECT_TRUE(p->_is_on_training);

    // With the bout already full, the next hit asks the server, which refuses.
    server->AdvanceClock(2000);
    const int sent = Requests("protocolTrainingFinish");
    EndBoutWithOneStrike(100.f);
    ASSERT_TRUE(StepUntil([&] { return PopupShows("체력이 부족합니다. 체력을 회복해주세요."); }));
    EXPECT_EQ(Requests("protocolTrainingFinish"), sent + 1);
    EXPECT_TRUE(p->_is_on_training);
    EXPECT_GE(progress(), 100.f);
    PopupManager::Instance->SetOffPopup();
    Frames(2);

    // The reset: the layout's button opens the popup, its reset button plays a video.
    backend.QueueTap(Engine::Get().FindObject("BtnTrainingHealthReset")->GetScreenRect().Center());
    Frames(3);
    ASSERT_TRUE(p->TrainingHealthResetPopup->activeSelf());
    // The two buttons sit at (-80, 20) and (80, 20), in either order.
    Vector2 a = p->TrainingHealthBtnReset->node->anchoredPosition, b = p->TrainingHealthBtnClose->node->anchoredPosition;
    EXPECT_TRUE((a == Vector2{-80.f, 20.f} && b == Vector2{80.f, 20.f}) || (a == Vector2{80.f, 20.f} && b == Vector2{-80.f, 20.f}));
    backend.QueueTap(p->TrainingHealthBtnReset->node->GetScreenRect().Center());
    Frames(3);
    EXPECT_TRUE(PopupManager::Instance->isWaitPopup());
    ASSERT_TRUE(StepUntil([&] { return PopupShows(TrainingPanel::TEXT_HEALTH_RESET); }, 15.f));
    EXPECT_FALSE(p->TrainingHealthResetPopup->activeSelf());
    EXPECT_EQ(me().trainingHealthCurrent, me().trainingHealthMax);
    EXPECT_EQ(p->TrainingInfoHealthLabel->text(), "체력 100 / 100");
    PopupManager::Instance->SetOffPopup();
    Frames(2);

    // Now the full bout ends on the next landed hit.
    server->AdvanceClock(2000);
    p->_training_fire_count = 1;
    backend.QueueTap(p->TrainingInputArea->GetScreenRect().Center());
    const int before = Requests("protocolTrainingFinish");
    ASSERT_TRUE(StepUntil([&] { return Requests("protocolTrainingFinish") == before + 1 && !p->isFinishOutstanding(); }));
    EXPECT_FALSE(PopupManager::Instance->isOnPopup());
    EXPECT_FLOAT_EQ(me().trainingHealthCurrent, 90.f);
}

TEST_F(TrainingPanelTest, AVideoWatchedWhileTheBoutEndsWaitsForTheFinishAnswer) {
    TrainingPanel* p = panel();
    server->SetFault({"protocolTrainingFinish", heroserver::FaultKind::Delay, 1500, 1});
    const float health = me().trainingHealthCurrent;
    EndBoutWithOneStrike();
    ASSERT_TRUE(p->isFinishOutstanding());
    // A bullet can land after the popup opened: the reset is pressed while the bout ends.
    p->SetTrainingHealthResetPopup();
    p->SetTrainingHealthReset();
    ASSERT_TRUE(StepUntil([&] { return p->isResetWaiting(); }, 5.f, true)) << "the video ends while the finish is out";
    Frames(3); // past the video's close
    EXPECT_TRUE(p->isFinishOutstanding());
    EXPECT_TRUE(PopupManager::Instance->isWaitPopup()) << "the player sees that something is under way";
    ASSERT_TRUE(StepUntil([&] { return PopupShows(TrainingPanel::TEXT_HEALTH_RESET); }, 10.f, true));
    EXPECT_FALSE(p->isResetWaiting());
    // Finish first (health - 10), then the reset filled it: the answers did not cross.
    EXPECT_EQ(me().trainingHealthCurrent, me().trainingHealthMax);
    EXPECT_LT(health - 10.f, me().trainingHealthMax);
    PopupManager::Instance->SetOffPopup();
    Frames(160);
    EXPECT_TRUE(p->_is_on_training) << "the bout went on to the next target";
    EXPECT_EQ(progress(), 0.f);
}

TEST_F(TrainingPanelTest, TheBackKeyWaitsForTheBoutThenLeavesAndKeepsTheProgress) {
    TrainingPanel* p = panel();
    server->SetFault({"protocolTrainingFinish", heroserver::FaultKind::Delay, 600, 1});
    EndBoutWithOneStrike();
    ASSERT_FALSE(p->_is_on_training);
    backend.QueueKey(KeyCode::Escape);
    Frames(3);
    EXPECT_EQ(hub()->_current_state, MainScene::BtnStateTraining) << "leaving is ignored while the bout ends";
    ASSERT_TRUE(StepUntil([&] { return p->_is_on_training; }, 6.f, true));

    // A few strikes of the new bout, then the reset popup closes first and the tab goes next.
    for (int i = 0; i < 6; ++i) {
        Tap();
        Frames(20);
    }
    const float kept = progress();
    EXPECT_GT(kept, 0.f);
    p->SetTrainingHealthResetPopup();
    backend.QueueKey(KeyCode::Escape);
    Frames(3);
    EXPECT_FALSE(p->TrainingHealthResetPopup->activeSelf());
    EXPECT_EQ(hub()->_current_state, MainScene::BtnStateTraining);
    backend.QueueKey(KeyCode::Escape);
    Frames(3);
    EXPECT_EQ(hub()->_current_state, MainScene::BtnStateMain);
    EXPECT_EQ(progress(), kept);
    EXPECT_EQ(p->TrainingStatAtk, 0);

    // The progress went to the save file, and a new process finds it there.
    ClientStop();
    ClientStart();
    ASSERT_NO_FATAL_FAILURE(Login());
    EXPECT_FLOAT_EQ(progress(), kept);
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    Frames(60);
    EXPECT_NEAR(panel()->TrainingInfoGauge->fillAmount(), kept / 100.f, 0.01f);
}

TEST_F(TrainingPanelTest, ANaNProgressStartsOverAndAZeroHitCountNeverMakesOne) {
    TrainingPanel* p = panel();
    LocalData::Instance().TrainingProgress = std::numeric_limits<float>::quiet_NaN();
    p->SetTrainingInfo();
    EXPECT_EQ(progress(), 0.f);
    // A table that gives 0 hits for this kind and no health: hits add nothing, and nothing NaN.
    ConfigDB::Instance().ConfigTrainingCount.Infos.Set(me().nextTrainingType, 0);
    me().trainingHealthCurrent = 0.f;
    me().trainingHealthMax = 0.f;
    for (int i = 0; i < 4; ++i) {
        Tap();
        Frames(20);
    }
    EXPECT_EQ(progress(), 0.f);
    EXPECT_NEAR(p->TrainingInfoGaugeHealth->fillAmount(), 0.f, 0.01f) << "no division by a maximum of 0";
    EXPECT_FALSE(std::isnan(p->TrainingInfoGaugeHealth->fillAmount()));
    p->SetExitTraining();
    auto record = LocalData::DecodeRecord(LocalData::Instance().GetDataStream());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->training, 0.f);
}

} // namespace
} // namespace hero::test

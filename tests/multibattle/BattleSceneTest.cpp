// The multiplayer battle scene against a hand-played battle server: its reactions to a packet
// stream, the player's own taps and super power, hostile packets, the results and the ways out.
#include <cmath>

#include "BattleSceneFixture.h"
#include "battle/scene/SlowMotion.h"
#include "platform/engine/Animator.h"
#include "state/BuffList.h"
#include "tables/EquipDB.h"

namespace hero::test {
namespace {

using P = BattleProtocol;

class BattleScene : public BattleSceneFixture {};

TEST_F(BattleScene, PacketStreamMovesSeatsGaugesAndState) {
    ASSERT_NO_FATAL_FAILURE(EnterRoom());
    BattelScene* s = scene();
    // Seated from the room model on the first frame: the other player and the player's own seat.
    EXPECT_TRUE(SeatShown(0));
    EXPECT_TRUE(SeatShown(MY_TRACK - 1));
    EXPECT_FALSE(SeatShown(3));
    EXPECT_EQ(Text(s->mBattlePlayer->SeatContainer(0), "Name"), "둘리");
    EXPECT_TRUE(s->mBattlePlayer->SeatContainer(MY_TRACK - 1)->Find("MyCharacter")->activeSelf());
    EXPECT_FALSE(s->mBattlePlayer->SeatContainer(0)->Find("MyCharacter")->activeSelf());
    EXPECT_EQ(s->EnemyNameLabel->text(), "슬라임 킹");

    const int64_t end = NowMs() + 30000;
    struct Row {
        const char* what;
        herotest::Bytes packet;
        BattelScene::SceneState state;
        int64_t hp;
        int charged0;    // lit charge nodes of seat 0
        bool seat3;      // the late joiner's seat shows
        bool blocked;    // own taps refused
        bool myHit;      // own hero in its hit state
    };
    const BattelScene::SceneState W = BattelScene::WAIT, R = BattelScene::READY, G = BattelScene::GAME,
                                  O = BattelScene::OVER;
    const std::vector<Row> rows = {
        {"user in", S2C::UserIn(S2C::PlayerRecord(THIRD, "또치", 4, 2)), W, 0, 0, true, false, false},
        {"charge 2", S2C::AttackReady(OTHER, 2), W, 0, 2, true, false, false},
        {"ready", S2C::Ready(NowMs()), R, 0, 2, true, false, false},
        {"start", S2C::Start(end, 5000), G, 5000, 2, true, false, false},
        {"charge 4", S2C::AttackReady(OTHER, 4), G, 5000, 4, true, false, false},
        {"attack", S2C::Attack(OTHER, 900), G, 5000, 4, true, false, false},
        {"hp", S2C::MonsterHp(4100), G, 4100, 4, true, false, false},
        {"charge 1", S2C::AttackReady(OTHER, 1), G, 4100, 1, true, false, false},
        {"monster hits me", S2C::Uid(P::PACKET_S2C_PROTOCOL_MONSTER_ATTACK, Me()), G, 4100, 1, true, true, true},
        {"its end", S2C::Uid(P::PACKET_S2C_PROTOCOL_MONSTER_ATTACK_END, Me()), G, 4100, 1, true, false, false},
        {"a miss", S2C::Uid(P::PACKET_S2C_PROTOCOL_MONSTER_ATTACK_MISS, Me()), G, 4100, 1, true, false, false},
        {"user out", S2C::Uid(P::PACKET_S2C_PROTOCOL_USER_OUT, THIRD), G, 4100, 1, false, false, false},
        {"hp 0", S2C::MonsterHp(0), O, 0, 1, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool settled = Play(row.packet, [&] {
            return s->mState == row.state && s->HP == row.hp && Charged(0) == row.charged0 &&
                   SeatShown(3) == row.seat3 && s->isAttackBlock == row.blocked && Hit(MY_TRACK - 1) == row.myHit;
        });
        EXPECT_TRUE(settled) << "state " << s->mState << " hp " << s->HP << " charged " << Charged(0) << " seat3 "
                             << SeatShown(3) << " blocked " << s->isAttackBlock << " hit " << Hit(MY_TRACK - 1);
        if (row.state == G) {
            EXPECT_EQ(s->MaxHP, 5000);
        }
    }
    // The log kept who came and went.
    bool sawOut = false;
    for (Node* line : s->LogNodes)
        sawOut |= Text(line, "BG/Log") == "또치 님이 퇴장하셨습니다.";
    EXPECT_TRUE(sawOut);
}

TEST_F(BattleScene, CountdownReadsSecondsWithTwoDecimals) {
    ASSERT_NO_FATAL_FAILURE(EnterRoom(12500));
    // The label follows the server clock; a frame or two of real time has passed.
    const double shown = std::stod(scene()->TimeLabel->text());
    EXPECT_GT(shown, 11.5);
    EXPECT_LE(shown, 12.5);
    EXPECT_EQ(scene()->TimeLabel->text().find('.'), scene()->TimeLabel->text().size() - 3);
    ASSERT_TRUE(Play(S2C::Ready(NowMs()), [&] { return scene()->TimeLabel->text() == "-"; }));
    ASSERT_TRUE(Play(S2C::Start(NowMs() - 10, 1000), [&] { return scene()->TimeLabel->text() == "0.00"; }));
}

TEST_F(BattleScene, OwnTapsChargeThenFireAndSuperPowerMakesEveryTapFire) {
    UserDatas& me = NetworkManager::Instance().UserData;
    me.SetFireType(4);
    me.fireEndTime = NetworkManager::Instance().GetServerNow().AddSeconds(3600);
    me.criticalRatePoint = 0.f;
    ASSERT_NO_FATAL_FAILURE(EnterRoom());
    BattelScene* s = scene();
    EXPECT_EQ(s->fire_max_count, 5);
    ASSERT_TRUE(Play(S2C::Start(NowMs() + 30000, 100000), [&] { return s->mState == BattelScene::GAME; }));

    // Four taps charge and the fifth fires.
    for (int count = 1; count <= 4; ++count) {
        TapField();
        auto p = Sent(P::PACKET_C2S_PROTOCOL_USER_ATTACK_READY);
        ASSERT_TRUE(p.has_value()) << count;
        EXPECT_EQ(IntAt(*p, 20), count);
        EXPECT_EQ(Charged(MY_TRACK - 1), count);
    }
    const float before = LocalData::Instance().SuperPowerProgress;
    TapField();
    auto shot = Sent(P::PACKET_C2S_PROTOCOL_USER_ATTACK);
    ASSERT_TRUE(shot.has_value());
    const int64_t plain = BattelScene::ShotDamage(BuffList::GetFirePower(4),
                                                  BuffList::Instance().GetBuffPower(BuffList::BUFF_TYPE_ATTACK_POINT),
                                                  me.GetCurrentStatL(EquipDB::EQUIP_STAT_ATK));
    EXPECT_GT(plain, 0);
    EXPECT_EQ(LongAt(*shot, 20), plain);
    EXPECT_EQ(s->fire_count, 0);
    EXPECT_GT(LocalData::Instance().SuperPowerProgress, before);

    // Two taps in one frame's worth of time: the second is dropped by the tap delay.
    backend.QueueTap(s->InputArea->GetScreenRect().Center());
    Frames(1);
    backend.QueueTap(s->InputArea->GetScreenRect().Center());
    Frames(1);
    EXPECT_EQ(s->fire_count, 1);
    Frames(5);

    // The super power: refused below a full gauge, then every tap fires with the extra stat.
    LocalData::Instance().SuperPowerProgress = 50.f;
    s->SetMySuperPower();
    EXPECT_TRUE(s->SuperPowerEndTimes[MY_TRACK - 1].IsMin());
    LocalData::Instance().SuperPowerProgress = 100.f;
    s->SetMySuperPower();
    auto sp = Sent(P::PACKET_C2S_PROTOCOL_USER_SUPERPOWER);
    ASSERT_TRUE(sp.has_value());
    EXPECT_EQ(LongAt(*sp, 12), s->SuperPowerActiveTime);
    EXPECT_GE(s->SuperPowerActiveTime, BattelScene::SUPER_POWER_BASE_MS);
    const int64_t boosted = BattelScene::ShotDamage(
        BuffList::GetFirePower(4), BuffList::Instance().GetBuffPower(BuffList::BUFF_TYPE_ATTACK_POINT),
        me.GetCurrentStatL(EquipDB::EQUIP_STAT_ATK) + me.GetCurrentStatL(EquipDB::EQUIP_STAT_SP));
    for (int i = 0; i < 3; ++i) {
        TapField();
        auto p = Sent(P::PACKET_C2S_PROTOCOL_USER_ATTACK);
        ASSERT_TRUE(p.has_value()) << i;
        EXPECT_EQ(LongAt(*p, 20), boosted);
    }
    // The gauge drains on the server's clock while the power runs, and a banner announced it.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Frames(1);
    EXPECT_LT(LocalData::Instance().SuperPowerProgress, 100.f);
    bool banner = false;
    for (Node* b : s->SPLabelActives)
        banner |= b->activeSelf();
    EXPECT_TRUE(banner);

    // The monster's attack on the own hero blocks taps until its end.
    ASSERT_TRUE(Play(S2C::Uid(P::PACKET_S2C_PROTOCOL_MONSTER_ATTACK, Me()), [&] { return s->isAttackBlock; }));
    TapField();
    EXPECT_FALSE(battle.ReadUntil(P::PACKET_C2S_PROTOCOL_USER_ATTACK, 200).has_value());
}

TEST(BattleSceneRules, DamageAndFractions) {
    EXPECT_EQ(BattelScene::ShotDamage(1.2f, 0.15f, 1000), 1380);
    EXPECT_EQ(BattelScene::ShotDamage(1.f, 0.f, 0), 0);
    EXPECT_FLOAT_EQ(BattelScene::HpFraction(12345, 100000), 0.12345f);
    EXPECT_EQ(BattelScene::HpFraction(5, 0), 0.f);
    EXPECT_EQ(BattelScene::HpFraction(5, -3), 0.f);
}

// Packets a server should not send, or sends in an odd order: nothing breaks, nothing shows wrong.
TEST_F(BattleScene, HostilePacketsAreGuarded) {
    ASSERT_NO_FATAL_FAILURE(EnterRoom());
    BattelScene* s = scene();
    // A seat outside 1 to 5 and members not in the room are ignored.
    ASSERT_TRUE(PlayAll({S2C::UserIn(S2C::PlayerRecord(8001, "유령", 7)), S2C::AttackReady(8002, 3),
                         S2C::Attack(8002, 50), S2C::Uid(P::PACKET_S2C_PROTOCOL_MONSTER_ATTACK, 8002),
                         S2C::SuperPower(8002, 3000), S2C::Uid(P::PACKET_S2C_PROTOCOL_USER_OUT, 8002)}));
    Frames(30);
    for (int seat : {1, 3, 4})
        EXPECT_FALSE(SeatShown(seat)) << seat;
    for (const ServerTime& t : s->SuperPowerEndTimes)
        EXPECT_TRUE(t.IsMin());

    // START with 0 hit points: no maximum to divide by; the bar reads empty, never NaN.
    ASSERT_TRUE(Play(S2C::Start(NowMs() + 30000, 0), [&] { return s->mState == BattelScene::GAME; }));
    Frames(10);
    EXPECT_TRUE(std::isfinite(s->current_hp_rate));
    EXPECT_TRUE(std::isfinite(s->HPGauge->sizeDelta.x));
    EXPECT_GE(s->HPGauge->sizeDelta.x, 0.f);
    EXPECT_EQ(s->HPLabel->text(), "0/0");

    // An attack that counted for nothing still shows the shooter's pose.
    s->mBattlePlayer->anis[0].clear();
    ASSERT_TRUE(Play(S2C::Attack(OTHER, 0), [&] { return s->mBattlePlayer->anis[0].rfind("CharacterAtk", 0) == 0; }));

    // A monster attack whose end overtakes its hit: the hero is not left black. Packets are
    // handled in arrival order, so a monster hit-point count sent after the pair, once shown,
    // says both were handled: game-time frames stepped before that would race the socket.
    int64_t mark = 1;
    auto playPair = [&](int64_t uid) {
        ++mark;
        return PlayAll({S2C::Uid(P::PACKET_S2C_PROTOCOL_MONSTER_ATTACK, uid),
                        S2C::Uid(P::PACKET_S2C_PROTOCOL_MONSTER_ATTACK_END, uid), S2C::MonsterHp(mark)}) &&
               StepUntil([&] { return s->HP == mark; });
    };
    ASSERT_TRUE(playPair(OTHER));
    Seconds(1.5f);
    EXPECT_FALSE(Hit(0));
    // The same for the own hero, which must also be able to fire again.
    ASSERT_TRUE(playPair(Me()));
    Seconds(1.5f);
    EXPECT_FALSE(Hit(MY_TRACK - 1));
    EXPECT_FALSE(s->isAttackBlock);
}

// A hostile server repeats a join or seats a second member on a taken seat: the seats and the
// log keep to who is really there.
TEST_F(BattleScene, RepeatedJoinsAndDoubleSeatingKeepTheSeatsTrue) {
    ASSERT_NO_FATAL_FAILURE(EnterRoom());
    BattelScene* s = scene();
    auto lines = [&](const std::string& text) {
        int n = 0;
        for (Node* line : s->LogNodes)
            n += Text(line, "BG/Log") == text;
        return n;
    };
    const std::string dooly = "둘리 님이 입장하셨습니다.", ddochi = "또치 님이 입장하셨습니다.";
    ASSERT_EQ(lines(dooly), 1);

    // Joins repeated, for a member seated from the room and for one who joined later.
    ASSERT_TRUE(PlayAll({S2C::UserIn(Dressed(OTHER, "둘리", 1, 4)), S2C::UserIn(Dressed(THIRD, "또치", 4, 2)),
                         S2C::UserIn(Dressed(THIRD, "또치", 4, 2))}));
    ASSERT_TRUE(StepUntil([&] { return SeatShown(3); }));
    Frames(20);
    EXPECT_EQ(lines(dooly), 1);
    EXPECT_EQ(lines(ddochi), 1);

    // Strangers on taken seats (another's and the player's own): neither takes the seat, and
    // their leaving hides nothing.
    ASSERT_TRUE(PlayAll({S2C::UserIn(Dressed(8101, "침입자", 1, 1)), S2C::UserIn(Dressed(8102, "도플", MY_TRACK, 1))}));
    Frames(20);
    EXPECT_EQ(Text(s->mBattlePlayer->SeatContainer(0), "Name"), "둘리");
    EXPECT_EQ(Text(s->mBattlePlayer->SeatContainer(MY_TRACK - 1), "Name"), NetworkManager::Instance().UserData.nickname);
    EXPECT_TRUE(s->mBattlePlayer->SeatContainer(MY_TRACK - 1)->Find("MyCharacter")->activeSelf());
    EXPECT_EQ(lines("침입자 님이 입장하셨습니다."), 0);
    ASSERT_TRUE(PlayAll({S2C::Uid(P::PACKET_S2C_PROTOCOL_USER_OUT, 8101), S2C::Uid(P::PACKET_S2C_PROTOCOL_USER_OUT, 8102)}));
    Frames(20);
    EXPECT_TRUE(SeatShown(0)) << "the stranger's leaving hid the seat of the one still there";
    EXPECT_TRUE(SeatShown(MY_TRACK - 1));
    EXPECT_EQ(lines("침입자 님이 퇴장하셨습니다."), 0);

    // The real occupant's leaving still hides the seat, and a member may then take it.
    ASSERT_TRUE(Play(S2C::Uid(P::PACKET_S2C_PROTOCOL_USER_OUT, OTHER), [&] { return !SeatShown(0); }));
    EXPECT_EQ(lines("둘리 님이 퇴장하셨습니다."), 1);
    ASSERT_TRUE(Play(S2C::UserIn(Dressed(8103, "새친구", 1, 2)), [&] { return SeatShown(0); }));
    EXPECT_EQ(Text(s->mBattlePlayer->SeatContainer(0), "Name"), "새친구");
}

// The wait before the results is the player's: 4.5 s of real time after a win, through its slow
// motion, and 2.5 s after a loss.
class ResultWait : public BattleSceneFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(ResultWait, IsRealTime) {
    const bool win = GetParam();
    ASSERT_NO_FATAL_FAILURE(EnterRoom());
    BattelScene* s = scene();
    ASSERT_TRUE(PlayAll({S2C::Ready(NowMs()), S2C::Start(NowMs() + 30000, 5000)}));
    ASSERT_TRUE(StepUntil([&] { return s->mState == BattelScene::GAME; }));
    // The engine's clocks advance by the stepped frames, so waits are counted frame by frame.
    if (win)
        ASSERT_TRUE(Play(S2C::MonsterHp(0), [&] { return s->mState == BattelScene::OVER; }));
    else
        ASSERT_TRUE(Play(S2C::GameOver(0, {{Me(), 1, 500, 1, 1, 30, 0}}), [&] { return s->mState == BattelScene::OVER; }));
    const double from = Time::realtimeSinceStartup;
    bool slowed = false;
    int frames = 0;
    while (!s->ResultPopup->activeSelf() && frames < 60 * 12) {
        Frames(1);
        ++frames;
        slowed = slowed || Time::timeScale < 1.f;
    }
    ASSERT_TRUE(s->ResultPopup->activeSelf());
    EXPECT_EQ(slowed, win);
    EXPECT_NEAR(Time::realtimeSinceStartup - from, win ? BattelScene::WAIT_WIN : BattelScene::WAIT_LOSE, 0.05);
}

INSTANTIATE_TEST_SUITE_P(BattleScene, ResultWait, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AfterAWin" : "AfterALoss"; });

TEST_F(BattleScene, GameOverBeforeStartIsALossWithEmptyGauges) {
    ASSERT_NO_FATAL_FAILURE(EnterRoom());
    BattelScene* s = scene();
    ASSERT_TRUE(Play(S2C::GameOver(0, {{Me(), 1, 500, 1, 1, 30, 0}}), [&] { return s->mState == BattelScene::OVER; }));
    EXPECT_FALSE(s->isWin);
    EXPECT_FALSE(SlowMotion::IsActive());
    ASSERT_TRUE(StepUntil([&] { return s->ResultNodes[0]->activeSelf(); }, 8.f));
    EXPECT_EQ(Text(s->ResultNodes[0], "Score"), "500(0.0%)");
    Image* gauge = s->ResultNodes[0]->Find("ScoreBG/ScoreGauge")->GetComponent<Image>();
    EXPECT_EQ(gauge->fillAmount(), 0.f);
    EXPECT_TRUE(s->ResultBGLose->activeSelf());
}

TEST_F(BattleScene, ResultsNameLeaversAndFillPrizesThenTheExitGoesHome) {
    ASSERT_NO_FATAL_FAILURE(EnterRoom());
    BattelScene* s = scene();
    ASSERT_TRUE(PlayAll({S2C::UserIn(S2C::PlayerRecord(THIRD, "또치", 4, 2)), S2C::Ready(NowMs()),
                         S2C::Start(NowMs() + 30000, 100000)}));
    ASSERT_TRUE(StepUntil([&] { return s->mState == BattelScene::GAME && SeatShown(3); }));
    // The third player leaves before the end; their result still carries their name.
    ASSERT_TRUE(Play(S2C::Uid(P::PACKET_S2C_PROTOCOL_USER_OUT, THIRD), [&] { return !SeatShown(3); }));
    ASSERT_TRUE(Play(S2C::MonsterHp(0), [&] { return s->mState == BattelScene::OVER; }));
    EXPECT_TRUE(s->isWin);
    // The monster died: slow motion, whose end gives time back.
    ASSERT_TRUE(StepUntil([] { return SlowMotion::IsActive(); }, 2.f));
    EXPECT_FLOAT_EQ(Time::timeScale, SlowMotion::SLOW_SCALE);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime, SlowMotion::SLOW_SCALE * SlowMotion::NORMAL_FIXED_STEP);
    // GAMEOVER after the kill does not start the sequence again; its results are the ones shown.
    ASSERT_TRUE(battle.Send(S2C::GameOver(0, {{Me(), 1, 12345, 2, 0, 300, 15},
                                              {THIRD, 2, 9000, 1, 1, 200, 0},
                                              {OTHER, 3, 100, 1, 1, 100, 0}})));
    ASSERT_TRUE(StepUntil([&] { return s->ResultBtn->activeSelf(); }, 15.f));
    EXPECT_FALSE(SlowMotion::IsActive());
    EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
    EXPECT_TRUE(s->ResultBGWin->activeSelf());
    EXPECT_FALSE(s->ResultBGLose->activeSelf());

    struct Expect {
        const char* name;
        const char* score;
        const char* gold;
        bool mine;
        int prizes;
    };
    const std::vector<Expect> expect = {
        {"", "12,345(12.3%)", "300", true, 2},
        {"또치", "9,000(9.0%)", "200", false, 0},
        {"둘리", "100(0.1%)", "100", false, 0},
    };
    for (size_t i = 0; i < expect.size(); ++i) {
        SCOPED_TRACE(i);
        Node* row = s->ResultNodes[i];
        EXPECT_TRUE(row->activeSelf());
        const std::string name = expect[i].mine ? NetworkManager::Instance().UserData.nickname : expect[i].name;
        EXPECT_EQ(Text(row, "Name"), name);
        EXPECT_EQ(Text(row, "Score"), expect[i].score);
        EXPECT_EQ(Text(row, "Reward"), expect[i].gold);
        EXPECT_EQ(row->Find("MyBG")->activeSelf(), expect[i].mine);
        int shown = 0;
        Node* prizes = row->Find("Rewards");
        for (int k = 0; k < prizes->childCount(); ++k)
            shown += prizes->GetChild(k)->activeSelf() ? 1 : 0;
        EXPECT_EQ(shown, expect[i].prizes);
        EXPECT_TRUE(s->ResultCharacters[i]->node->parent()->activeSelf());
    }
    // Own row: the box in slot 0 (label hidden), the ranking points in slot 1 with their count.
    Node* prizes = s->ResultNodes[0]->Find("Rewards");
    EXPECT_FALSE(prizes->GetChild(0)->GetChild(0)->activeSelf());
    EXPECT_EQ(prizes->GetChild(1)->GetComponent<Image>()->sprite, s->ResultIconRankPoint);
    EXPECT_EQ(Text(prizes->GetChild(1), "Label"), "15");
    EXPECT_FALSE(s->ResultNodes[3]->activeSelf());
    EXPECT_FLOAT_EQ(s->ResultNodes[0]->Find("ScoreBG/ScoreGauge")->GetComponent<Image>()->fillAmount(), 0.12345f);

    // The exit refreshes the profile, then closes the connection, which brings the hub.
    s->OnResultExit();
    EXPECT_TRUE(PopupManager::Instance->isWaitPopup());
    ASSERT_TRUE(StepUntil([] { return SceneManager::GetActiveSceneName() == "MainScene" && MainScene::Instance; }, 8.f));
    EXPECT_TRUE(battle.WaitClosed(3000));
    int refreshes = 0;
    for (const auto& e : events)
        if (e.type == "request")
            for (const auto& [k, v] : e.fields)
                if (k == "protocol" && std::holds_alternative<std::string>(v) && std::get<std::string>(v) == "protocolMemberDataR")
                    ++refreshes;
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(BattelScene::Instance, nullptr);
    EXPECT_EQ(BattleSceneCalls::Scene(), nullptr);
    EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
}

// A kill ends the battle before the server's GAMEOVER: the rows wait for this room's results
// instead of showing what the last battle left in the room model.
TEST_F(BattleScene, RowsWaitForThisRoomsResults) {
    ASSERT_NO_FATAL_FAILURE(EnterRoom());
    BattelScene* s = scene();
    BattleRoomInfo::Instance().Results = {ResultInfo(424242, 1, 999, 0, 0, 1, 1, 0)};
    ASSERT_TRUE(PlayAll({S2C::Start(NowMs() + 30000, 1000), S2C::MonsterHp(0)}));
    ASSERT_TRUE(StepUntil([&] { return s->ResultPopup->activeSelf(); }, 8.f));
    Seconds(2.f);
    EXPECT_FALSE(s->ResultNodes[0]->activeSelf());
    EXPECT_FALSE(s->ResultBtn->activeSelf());
    ASSERT_TRUE(Play(S2C::GameOver(0, {{Me(), 1, 1000, 1, 1, 50, 0}}), [&] { return s->ResultBtn->activeSelf(); }));
    EXPECT_EQ(Text(s->ResultNodes[0], "Score"), "1,000(100.0%)");
    EXPECT_EQ(Text(s->ResultNodes[0], "Name"), NetworkManager::Instance().UserData.nickname);
}

TEST_F(BattleScene, MoreResultsThanRowsShowTheFirstFive) {
    ASSERT_NO_FATAL_FAILURE(EnterRoom());
    BattelScene* s = scene();
    ASSERT_TRUE(Play(S2C::Start(NowMs() + 30000, 1000), [&] { return s->mState == BattelScene::GAME; }));
    std::vector<S2C::Result> results;
    for (int i = 0; i < 7; ++i)
        results.push_back({9000 + i, i + 1, 10, 1, 1, 1, 0});
    ASSERT_TRUE(Play(S2C::GameOver(0, results), [&] { return s->ResultBtn->activeSelf(); }, 15.f));
    for (Node* row : s->ResultNodes)
        EXPECT_TRUE(row->activeSelf());
}

// Leaving in slow motion (the server's ERROR) gives back normal time, and the hub shows why.
TEST_F(BattleScene, ErrorInSlowMotionReturnsToTheHubAtNormalSpeed) {
    ASSERT_NO_FATAL_FAILURE(EnterRoom());
    BattelScene* s = scene();
    ASSERT_TRUE(Play(S2C::Start(NowMs() + 30000, 1000), [&] { return s->mState == BattelScene::GAME; }));
    ASSERT_TRUE(Play(S2C::MonsterHp(0), [] { return SlowMotion::IsActive(); }));
    ASSERT_TRUE(battle.Send(S2C::Text(P::PACKET_BOTH_PROTOCOL_ERROR, "서버 점검 중입니다.")));
    ASSERT_TRUE(StepUntil([] { return SceneManager::GetActiveSceneName() == "MainScene" && MainScene::Instance; }, 8.f));
    EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime, SlowMotion::NORMAL_FIXED_STEP);
    EXPECT_FALSE(SlowMotion::IsActive());
    Frames(3);
    ASSERT_NE(PopupManager::Instance, nullptr);
    EXPECT_TRUE(PopupManager::Instance->isOnPopup());
    EXPECT_EQ(PopupManager::Instance->PopupMessage->text(), "서버 점검 중입니다.");
}

// A connection lost mid-fight returns to the hub too.
TEST_F(BattleScene, LostConnectionMidFightReturnsToTheHub) {
    ASSERT_NO_FATAL_FAILURE(EnterRoom());
    ASSERT_TRUE(Play(S2C::Start(NowMs() + 30000, 1000), [&] { return scene()->mState == BattelScene::GAME; }));
    battle.CloseConnection();
    ASSERT_TRUE(StepUntil([] { return SceneManager::GetActiveSceneName() == "MainScene" && MainScene::Instance; }, 8.f));
    EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
}

} // namespace
} // namespace hero::test

namespace hero::test {
namespace {

// A desktop player: Space (or Enter) is a tap on the field, S the "SP" button.
TEST_F(BattleScene, KeysAreTheFieldsTapAndTheSuperPowerButton) {
    UserDatas& me = NetworkManager::Instance().UserData;
    me.SetFireType(4);
    me.fireEndTime = NetworkManager::Instance().GetServerNow().AddSeconds(3600);
    ASSERT_NO_FATAL_FAILURE(EnterRoom());
    BattelScene* s = scene();
    ASSERT_EQ(s->fire_max_count, 5);
    ASSERT_TRUE(Play(S2C::Start(NowMs() + 30000, 100000), [&] { return s->mState == BattelScene::GAME; }));
    auto press = [&](KeyCode k) {
        backend.QueueKey(k);
        Frames(6);
    };
    press(KeyCode::Space);
    EXPECT_EQ(s->fire_count, 1) << "Space charged as a tap does";
    EXPECT_TRUE(Sent(P::PACKET_C2S_PROTOCOL_USER_ATTACK_READY).has_value());
    press(KeyCode::Return);
    EXPECT_EQ(s->fire_count, 2) << "Enter too";
    press(KeyCode::S);
    EXPECT_EQ(s->fire_count, 2) << "S is no tap";

    LocalData::Instance().SuperPowerProgress = 100.f;
    Frames(2);
    press(KeyCode::S);
    EXPECT_TRUE(Sent(P::PACKET_C2S_PROTOCOL_USER_SUPERPOWER).has_value()) << "S pressed the SP button";
}

} // namespace
} // namespace hero::test

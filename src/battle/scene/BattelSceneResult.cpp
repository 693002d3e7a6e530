// The end of "BattleScene": the monster's death or the server's GAMEOVER, the result popup and
// the way back to the hub.
#include "battle/scene/BattelScene.h"

#include <cstdio>

#include "battle/BattleHubCalls.h"
#include "battle/BattleRoomInfo.h"
#include "battle/TcpManager.h"
#include "battle/scene/BattelSceneNodes.h"
#include "battle/scene/BattlePlayer.h"
#include "battle/scene/SlowMotion.h"
#include "kit/NumberFormat.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/ObjectEnemy.h"
#include "protocol/NetworkManager.h"
#include "services/SoundManager.h"
#include "state/LocalData.h"
#include "tables/BoxDB.h"
#include "tables/ItemDB.h"

namespace hero {

using namespace battelscene;

void BattelScene::SetGameOver() {
    // The battle client calls this once the room model holds this battle's results.
    resultsArrived_ = true;
    EndBattle();
}

void BattelScene::EndBattle() {
    if (mState == OVER)
        return;
    mState = OVER;
    // A battle that never had a monster to kill (GAMEOVER before START) is not a win.
    isWin = HP < 1 && MaxHP > 0;
    SetEnemyMessage();
    HideEnemyBubbles();
    float wait = WAIT_LOSE;
    if (isWin) {
        if (mBattlePlayer && mBattlePlayer->Enemy)
            mBattlePlayer->Enemy->SetPlayDead();
        if (EnemyDeadEffect) {
            EnemyDeadEffect->node->SetActive(true);
            EnemyDeadEffect->Play("EnemyDead");
        }
        StartRoutine(SlowMotion::Play(SLOW_MOTION_SECONDS, [] { kit::PlayEffect(&SoundManager::EFFECT_ENEMY_DEAD_START); }));
        wait = WAIT_WIN;
    } else {
        if (EnemyAttackEffect) {
            EnemyAttackEffect->node->SetActive(true);
            EnemyAttackEffect->Play("EnemyAttackBGMy");
        }
        for (int seat = 0; seat < SEAT_COUNT; ++seat)
            StartEnemyAttack(seat, true);
    }
    StartRoutine(ResultProcess(wait));
    if (auto error = LocalData::Instance().SaveFile())
        Log::Warn("the local save was not written: " + *error);
}

Routine BattelScene::ResultProcess(float wait) {
    // Real time: on game time the win's slow motion would stretch the wait to over five seconds,
    // longer than a loss's and than the boss fight's same wait.
    co_await WaitForSecondsRealtime{wait};
    if (mBattlePlayer)
        for (int seat = 0; seat < SEAT_COUNT; ++seat)
            if (Node* c = mBattlePlayer->SeatContainer(seat))
                SetActive(c->Find("MyCharacter"), false);
    SetActive(ResultPopup, true);
    SetActive(ResultBGWin, isWin);
    SetActive(ResultBGLose, !isWin);
    if (SoundManager* s = SoundManager::Instance)
        s->StopBGM();
    kit::PlayEffect(isWin ? &SoundManager::EFFECT_BATTLE_WIN : &SoundManager::EFFECT_BATTLE_LOSE);
    co_await WaitForSeconds{ResultWaitTitle};
    // A kill ends the battle before the server's GAMEOVER; until it comes the room model still
    // holds the previous battle's results. A server that never sends it still lets the player out.
    const double waitUntil = Time::unscaledTime + RESULT_WAIT_LIMIT;
    co_await WaitUntil{[this, waitUntil] { return resultsArrived_ || Time::unscaledTime >= waitUntil; }};
    if (!resultsArrived_)
        Log::Warn("no results came for this battle");
    // Each row reads the results when it is reached, so a GAMEOVER that arrives meanwhile counts.
    for (size_t i = 0; resultsArrived_; ++i) {
        const auto& results = BattleRoomInfo::Instance().Results;
        if (i >= results.size())
            break;
        if (i >= ResultNodes.size()) {
            Log::Warn("more results than result rows: " + std::to_string(results.size()));
            break;
        }
        FillResultRow(i);
        if (i < RESULT_ROW_PAUSES.size())
            co_await WaitForSeconds{RESULT_ROW_PAUSES[i]};
        ResultNodes[i]->SetActive(true);
    }
    co_await WaitForSeconds{ResultWaitButton};
    SetActive(ResultBtn, true);
}

void BattelScene::FillResultRow(size_t i) {
    const ResultInfo r = BattleRoomInfo::Instance().Results[i];
    const bool mine = IsMe(r.MemberUID);
    const SeatLook look = LookOf(r.MemberUID);
    Node* row = ResultNodes[i];

    if (i < ResultCharacters.size() && ResultCharacters[i]) {
        ObjectCharacter* hero = ResultCharacters[i];
        Node* holder = hero->node->parent();
        hero->SetCharacter(look.skin, look.shirts, look.pants, look.face, look.hair, look.head, look.deco);
        if (Label* name = LabelAt(holder, "Name"))
            name->SetText(look.nickname, TextMode::AsTyped);
        SetActive(holder->Find("MyCharacter"), mine);
        holder->SetActive(true);
        if (hero->Ani)
            hero->Ani->Play(isWin ? "CharacterFallDown" : "CharacterIdle");
        if (i == 0)
            SetActive(holder->Find("Effect"), isWin);
        if (!isWin) {
            hero->SetHit();
            SetActive(holder->Find("HitEffect"), true);
        }
    }
    SetActive(row->Find("MyBG"), mine);
    if (Label* name = LabelAt(row, "Name"))
        name->SetText(look.nickname, TextMode::AsTyped);

    const float fraction = HpFraction(r.TotalPoint, MaxHP);
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f%%", static_cast<double>(fraction) * 100.0);
    if (Label* score = LabelAt(row, "Score"))
        score->SetText(NumberFormat::Format(r.TotalPoint, "#,##0") + "(" + percent + ")");
    if (Node* gauge = row->Find("ScoreBG/ScoreGauge"))
        if (Image* img = gauge->GetComponent<Image>())
            img->SetFillAmount(fraction);
    if (Label* gold = LabelAt(row, "Reward"))
        gold->SetText(NumberFormat::Currency(r.RewardGold));

    Node* prizes = row->Find("Rewards");
    int slot = 0;
    auto next = [&](const Sprite* sprite, const std::string* text) {
        if (!prizes || slot >= prizes->childCount())
            return;
        Node* s = prizes->GetChild(slot++);
        if (Image* img = s->GetComponent<Image>())
            img->sprite = sprite;
        s->SetActive(true);
        if (s->childCount() > 0) {
            Node* label = s->GetChild(0);
            label->SetActive(text != nullptr);
            if (text)
                if (Label* l = label->GetComponent<Label>())
                    l->SetText(*text);
        }
    };
    if (r.isSuccessTakeBox == 0)
        next(BoxDB::Instance().GetBoxImg(r.BoxType), nullptr);
    const int quest = BattleRoomInfo::Instance().QuestItemID;
    if (mine && quest > 0)
        next(ItemDB::Instance().GetItemIcon(quest), nullptr);
    if (r.RankPoint > 0) {
        const std::string points = std::to_string(r.RankPoint);
        next(ResultIconRankPoint, &points);
    }
}

void BattelScene::OnResultExit() {
    if (leaving_)
        return;
    ScreenRequest::Options options;
    options.report = ScreenRequest::Report::Caller;
    const bool sent = exitRequest_.Send(
        "user data after a battle",
        [](auto ok, auto err, auto fail) { NetworkManager::Instance().RequestUserData(ok, err, fail); }, options,
        [this](const JsonValue&) {
            LocalData::Instance().AddPlayCountForRate();
            LeaveBattle();
        },
        [this](int, const std::string&) { LeaveBattle(); }, [this](const std::string&) { LeaveBattle(); });
    if (!sent)
        Log::Debug("the exit is already under way");
}

void BattelScene::LeaveBattle() {
    leaving_ = true;
    if (!TcpManager::IsConnectionOpen()) {
        // Nothing left to close, so no completion will take the player home: go now.
        if (auto& hub = BattleHubCalls::Get(); hub.clearEffects)
            hub.clearEffects();
        SceneManager::LoadScene("MainScene");
        return;
    }
    // The disconnect's completion clears the pooled effects and loads the hub.
    TcpManager::Instance().socketDisconnect();
}

} // namespace hero

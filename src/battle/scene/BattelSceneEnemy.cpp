// The monster of "BattleScene": its hit points, its attacks on the seats and its speech bubbles.
#include "battle/scene/BattelScene.h"

#include "battle/scene/BattelSceneNodes.h"
#include "battle/scene/BattlePlayer.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"

namespace hero {

using namespace battelscene;

// Both counts become floats before the division, so 250 of 1000 gives 0.25 and not an integer 0.
// The result is not clamped.
float BattelScene::HpFraction(int64_t value, int64_t max) {
    if (max <= 0)
        return 0.f;
    return static_cast<float>(value) / static_cast<float>(max);
}

// Takes the monster's remaining hit points as a total, not as a loss. HP is stored before
// EndBattle runs, because EndBattle reads it to decide isWin.
void BattelScene::SetHP(int64_t _hp) {
    const int64_t old = HP;
    HP = _hp;
    if (_hp <= 0) {
        HP = 0;
        SetActive(HPIcon, false);
        EndBattle();
    }
    // At zero the icon is already hidden, so the killing blow starts no shake. The flag keeps a
    // second shake from overlapping one still running.
    if (HP < old && !isHpIconAni && HPIcon && HPIcon->activeInHierarchy())
        StartRoutine(IconShake());
}

// Jitters the icon's child for five frames, then centres it. HPUIUpdate keeps writing the icon's
// own position, so the shake has to move the child. The node is fetched again after each wait,
// since it may be gone by then.
Routine BattelScene::IconShake() {
    isHpIconAni = true;
    Node* child = HPIcon ? HPIcon->GetChild(0) : nullptr;
    NodeRef ref(child);
    for (int i = 0; i < 5; ++i) {
        if (Node* c = ref.Get())
            c->anchoredPosition = {Random::Range(-1.5f, 1.5f), 0.f};
        co_await NextFrame{};
    }
    if (Node* c = ref.Get())
        c->anchoredPosition = {0.f, 0.f};
    isHpIconAni = false;
}

void BattelScene::HPUIUpdate() {
    if (HPLabel)
        HPLabel->SetText(std::to_string(HP) + "/" + std::to_string(MaxHP));
    const float target = HpFraction(HP, MaxHP);
    // Closes a tenth of the gap on each call: a drop from 1 to 0.5 shows 0.95, then 0.905.
    current_hp_rate += (target - current_hp_rate) * 0.1f;
    if (HPGauge && HPArea) {
        const float width = HPArea->GetSize().x * current_hp_rate;
        HPGauge->sizeDelta.x = width;
        // Below 20 units the icon slides right as the bar empties: width 10 puts it at 14.5 and
        // width 0 at 22.
        if (HPIcon)
            HPIcon->anchoredPosition =
                width >= 20.f ? hpIcon_base_pos : Vector2{15.f * (1.f - width / 20.f) + 7.f, 0.f};
    }
}

// The seat indexes the array directly, so callers must rule out -1 first. Stopping the seat's
// previous routine leaves it one pending attack at most.
void BattelScene::StartEnemyAttack(int seat, bool hit) {
    if (!mBattlePlayer)
        return;
    RoutineHandle& pending = pendingHits_[static_cast<size_t>(seat)];
    mBattlePlayer->StopRoutine(pending);
    pending = mBattlePlayer->StartRoutine(mBattlePlayer->EnemyAttackProcess(seat, hit));
}

void BattelScene::SetEnemyAttack(int64_t _uid) {
    const int seat = GetPlayerTrack(_uid);
    if (seat < 0)
        return;
    StartEnemyAttack(seat, true);
    if (EnemyAttackEffect) {
        EnemyAttackEffect->node->SetActive(true);
        EnemyAttackEffect->Play(IsMe(_uid) ? "EnemyAttackBGMy" : "EnemyAttackBGOther");
    }
    if (IsMe(_uid))
        isAttackBlock = true;
}

void BattelScene::SetEnemyAttackEnd(int64_t _uid) {
    const int seat = GetPlayerTrack(_uid);
    if (seat >= 0 && mBattlePlayer) {
        // An end that overtakes the hit it ends: the hit must not land afterwards.
        mBattlePlayer->StopRoutine(pendingHits_[static_cast<size_t>(seat)]);
        pendingHits_[static_cast<size_t>(seat)] = {};
        mBattlePlayer->SetEnemyAttackEnd(seat);
    }
    // Runs even when the player no longer has a seat, so the block does not outlast a failed
    // lookup.
    if (IsMe(_uid))
        isAttackBlock = false;
}

void BattelScene::SetEnemyAttackMiss(int64_t _uid) {
    const int seat = GetPlayerTrack(_uid);
    if (seat < 0)
        return;
    StartEnemyAttack(seat, false);
    if (EnemyAttackEffect) {
        EnemyAttackEffect->node->SetActive(true);
        EnemyAttackEffect->Play("EnemyAttackBGMiss");
    }
}

void BattelScene::SetEnemyMessage() {
    if (!EnemyMessageDatas)
        return;
    int index = 2;
    if (mState == GAME)
        index = Random::Range(0, 100) < 50 ? 1 : 0;
    Node* bubble = EnemyMessage[static_cast<size_t>(index)];
    if (!bubble || bubble->childCount() == 0)
        return;
    Node* box = bubble->GetChild(0);
    if (Image* img = box->GetComponent<Image>(); img && !MessageBGImgs.empty())
        img->sprite = MessageBGImgs[static_cast<size_t>(Random::Range(0, static_cast<int>(MessageBGImgs.size())))];
    const char* key = "messageReady";
    if (mState == OVER)
        key = HP > 0 ? "messageLose" : "messageWin";
    else if (mState == GAME)
        key = "messageIdle";
    auto lines = EnemyMessageDatas->find(key);
    if (lines == EnemyMessageDatas->end() || lines->second.empty())
        return;
    const std::string& text = lines->second[static_cast<size_t>(Random::Range(0, static_cast<int>(lines->second.size())))];
    if (box->childCount() > 0)
        if (Label* label = box->GetChild(0)->GetComponent<Label>())
            label->SetText(text, TextMode::AsTyped);
    Restart(bubble);
}

// Leaves bubble 2 alone: EndBattle calls this right after SetEnemyMessage has put the closing line
// there.
void BattelScene::HideEnemyBubbles() {
    SetActive(EnemyMessage[0], false);
    SetActive(EnemyMessage[1], false);
}

} // namespace hero

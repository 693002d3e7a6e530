/*
 * Runs a timed fight against the last boss of the boss list, from the ready message to the reward
 * claim. The first Update sets the scene up through FirstFrame, and a delayed SetStartGame sets
 * BossEndTime, which opens the fight. From then on each frame passes taps to the battle system,
 * then advances boss attacks, stun, speech and clock until TimeUp or BossDead sets isEnd. Both
 * endings show their panel after a wait in real time. A win leads to a claim sent to the server,
 * and ExitScene leaves the scene once, however often it is called.
 */
#include "battle/scene/BossBattle.h"

#include "kit/NumberFormat.h"

#include <algorithm>
#include <cstdio>

#include "battle/BattleHubCalls.h"
#include "battle/BattleRoomInfo.h"
#include "battle/scene/BattlePlayer.h"
#include "battle/scene/BattleSoloSystem.h"
#include "battle/scene/SlowMotion.h"
#include "kit/PopupManager.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/Animator.h"
#include "platform/engine/BackKeyDispatcher.h"
#include "platform/engine/BehaviourRef.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/UINode.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/ObjectEnemy.h"
#include "protocol/NetworkManager.h"
#include "services/SoundManager.h"
#include "state/BossList.h"
#include "tables/EquipDB.h"
#include "tables/MonsterDB.h"

namespace hero {

namespace {

void SetActive(Node* n, bool on) {
    if (n)
        n->SetActive(on);
}

// Switched off and on so its clip plays from the start.
void Restart(Node* n) {
    if (!n)
        return;
    n->SetActive(false);
    n->SetActive(true);
}

void Dress(ObjectCharacter* hero) {
    if (!hero)
        return;
    const UserDatas& u = NetworkManager::Instance().UserData;
    hero->SetCharacter(u.skinID, u.shirtsID, u.pantsID, u.faceID, u.hairID, u.headID, u.decoID);
}

} // namespace

// ---------------------------------------------------------------- registration and lifecycle

void BossBattle::Register() {
    SceneManager::Register(SCENE_NAME, [](Node& root) { Build(root); });
}

void BossBattle::Awake() { ClaimInstance(); }

void BossBattle::OnDestroy() {
    // Whichever way the scene is left, slow motion must not outlive it.
    SlowMotion::Restore();
    BackKeyDispatcher::Unregister(backEntry_);
    ReleaseInstance();
}

// Defence is taken off as a percentage: 40 leaves 60% of STUN_BASE. STUN_MIN is the floor, which
// also covers a defence of 100 or more, where the product is zero or negative.
float BossBattle::StunSeconds(float defence) {
    return std::max(STUN_MIN, STUN_BASE * (1.f - defence / 100.f));
}

// Seconds with two decimals, so 1500 gives "1.50". A time already past is held at "0.00".
std::string BossBattle::TimerText(int64_t remainingMs) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(std::max<int64_t>(0, remainingMs)) / 1000.0);
    return text;
}

// The phase is derived, not stored. isEnd is asked first because BossEndTime stays set after the
// fight, and won_ has a meaning only once isEnd is true.
BossBattle::Phase BossBattle::phase() const {
    if (!isEnd)
        return BossEndTime.IsMin() ? Phase::Ready : Phase::Fight;
    return won_ ? Phase::Won : Phase::Lost;
}

void BossBattle::FirstFrame() {
    // Set before anything else, so setup runs once even when it returns early below.
    firstFrameDone_ = true;
    backEntry_ = BackKeyDispatcher::Register(this, [this] {
        // An open popup answers the key itself; after the end the key does nothing here.
        if (isEnd || (PopupManager::Instance && PopupManager::Instance->isOnPopup()))
            return false;
        ExitScene();
        return true;
    });

    const auto& bosses = BossList::Instance().Bosses;
    // The last entry is the one fought; an empty list gives -1, which the next check catches.
    CurrentBossIdx = static_cast<int>(bosses.size()) - 1;
    if (CurrentBossIdx < 0) {
        Log::Warn("the boss scene opened with an empty boss list");
        if (auto& hub = BattleHubCalls::Get(); hub.setLoadSceneMessage)
            hub.setLoadSceneMessage(TEXT_NO_BOSS);
        // Marks the fight as over before leaving, so the back key handler and a late SetStartGame
        // do nothing.
        isEnd = true;
        ExitScene();
        return;
    }
    const BossList::BossMember& boss = bosses[static_cast<size_t>(CurrentBossIdx)];
    // Kept for the end of the fight: the win panel shows the amounts, and AlreadyClaimed falls
    // back on the state if the index no longer fits the list.
    rewardGold_ = boss.rewardGold();
    rewardCash_ = boss.rewardCash();
    bossState_ = boss.state;

    BattleRoomInfo& room = BattleRoomInfo::Instance();
    if (BackgroundImg)
        if (auto bg = room.BattleBGs.find(Random::Range(1, BattleRoomInfo::BG_COUNT + 1));
            bg != room.BattleBGs.end() && bg->second)
            BackgroundImg->sprite = bg->second;

    // Looked up again per scene: the resource cache hands back the same pictures, and a cache
    // that was emptied meanwhile leaves no stale ones here.
    MessageBGImgs = {Resources::LoadSprite("UI/Battle/messagebox_1"), Resources::LoadSprite("UI/Battle/messagebox_2")};
    Enemys.clear();
    if (EnemysRoot)
        for (ObjectEnemy* e : EnemysRoot->GetComponentsInChildren<ObjectEnemy>(true))
            if (UINode* id = e->node->GetComponent<UINode>()) {
                // Figures are keyed by their UINode ID, which is compared with the boss's
                // monsterUID below. If two share an ID the later one takes the entry. All are
                // hidden here, and the chosen one is shown again once it is the row's enemy.
                Enemys[id->ID] = e;
                e->node->SetActive(false);
            }

    MonsterDB& monsters = MonsterDB::Instance();
    EnemyMessageDatas.reset();
    // Zero means that the boss does not attack, and it stays so when the monster has no table row.
    attackDelay_ = 0.f;
    if (monsters.Monsters.Contains(boss.monsterUID)) {
        const auto& row = monsters.GetMonster(boss.monsterUID);
        if (mBattleSystem && mBattleSystem->EnemyNameLabel)
            mBattleSystem->EnemyNameLabel->SetText(row.monsterName, TextMode::AsTyped);
        // Expects an object with an array of strings under each key. A missing key leaves an empty
        // list and entries that are not strings are skipped. If the text does not parse to an
        // object, EnemyMessageDatas stays unset and the boss says nothing.
        if (auto json = JsonValue::Parse(row.monsterSpeak); json && json->IsObject()) {
            std::map<std::string, std::vector<std::string>> lines;
            for (const char* key : {"messageReady", "messageIdle", "messageWin", "messageLose"}) {
                JsonValue arr = (*json)[key];
                auto& out = lines[key];
                for (size_t i = 0; arr.IsArray() && i < arr.Size(); ++i)
                    if (auto s = arr[i].AsString())
                        out.push_back(*s);
            }
            EnemyMessageDatas = std::move(lines);
        }
        // A period of 0 or less (or not a number) would attack every frame: such a boss does not attack.
        if (row.monsterAttackDelay > 0.f)
            attackDelay_ = row.monsterAttackDelay;
        else
            Log::Warn("boss monster " + std::to_string(boss.monsterUID) + " has no attack period; it will not attack");
    } else {
        Log::Warn("boss monster " + std::to_string(boss.monsterUID) + " is not in the monster table");
    }

    if (mBattleSystem) {
        // Has to come before the bar updates further down, which read the HP and MaxHP set here.
        mBattleSystem->Init(boss.hp);
        ObjectEnemy* target = nullptr;
        if (auto it = Enemys.find(static_cast<int>(boss.monsterUID)); it != Enemys.end())
            target = it->second;
        else if (!Enemys.empty()) {
            // A boss without a figure of its own fights as the lowest-numbered one.
            Log::Warn("no figure for boss monster " + std::to_string(boss.monsterUID));
            target = std::min_element(Enemys.begin(), Enemys.end(),
                                      [](const auto& a, const auto& b) { return a.first < b.first; })
                         ->second;
        }
        if (BattlePlayer* row = mBattleSystem->mBattlePlayer) {
            if (target) {
                row->SetEnemy(target);
                target->node->SetActive(true);
            }
            if (BattleSoloSystem::MY_SEAT < static_cast<int>(row->Characters.size()))
                if (ObjectCharacter* hero = row->Characters[BattleSoloSystem::MY_SEAT]) {
                    // Nothing here ends the fall: Update moves the hero to the idle pose once no
                    // clip is playing.
                    if (hero->Ani)
                        hero->Ani->Play("CharacterFallDown");
                    if (Node* seat = row->SeatContainer(BattleSoloSystem::MY_SEAT)) {
                        if (Node* name = seat->Find("Name"))
                            if (Label* l = name->GetComponent<Label>())
                                l->SetText(NetworkManager::Instance().UserData.nickname, TextMode::AsTyped);
                        seat->SetActive(true);
                    }
                }
        }
    }
    // The bars show the boss's full health during the ready phase already.
    if (mBattleSystem) {
        mBattleSystem->HPUIUpdate();
        mBattleSystem->SuperPowerUIUpdate();
    }
    SetUserInEffectSound();
    Dress(ResultCharacter);
    Dress(FailCharacter);

    // BossEndTime is not set yet, so this picks a ready line.
    SetEnemyMessage();
    if (LabelReady) {
        LabelReady->node->SetActive(true);
        LabelReady->Play("MessageReady");
    }
    // Taps have no effect until this fires, because Update returns before reaching the battle
    // system while BossEndTime is at its minimum.
    Invoke("SetStartGame", READY_SECONDS, [this] { SetStartGame(); });
    if (SoundManager* s = SoundManager::Instance)
        s->PlayBGM(Random::Range(0, 2) == 0 ? s->BGM_Battle_1 : s->BGM_Battle_2);
}

void BossBattle::SetUserInEffectSound() {
    Invoke("SetUserInEffectSound", FALL_SOUND_DELAY, [] { kit::PlayEffect(&SoundManager::EFFECT_HERO_FALL); });
}

void BossBattle::SetStartGame() {
    // The delayed call can still arrive after an empty boss list has ended the scene.
    if (isEnd)
        return;
    if (LabelStart) {
        LabelStart->node->SetActive(true);
        LabelStart->Play("MessageStart");
    }
    // The end is a moment on the server clock, so the time left does not depend on adding up frame
    // times. From this assignment on, phase() reports a fight.
    BossEndTime = NetworkManager::Instance().GetServerNow().AddMillis(FIGHT_MS);
    BossAttackTimer = 0.f;
    EnemyMessageTimer = Random::Range(MESSAGE_MIN, MESSAGE_MAX);
    if (UILabelTimer)
        UILabelTimer->SetText(TimerText(FIGHT_MS));
}

// ---------------------------------------------------------------- frames

void BossBattle::Update(float dt) {
    if (!firstFrameDone_)
        FirstFrame();
    // Also stops the frame in which FirstFrame itself has just left the scene.
    if (leaving_ || !mBattleSystem)
        return;
    // The hero stands at ease once the fall-in is over (attack poses return by themselves).
    if (BattlePlayer* row = mBattleSystem->mBattlePlayer;
        row && BattleSoloSystem::MY_SEAT < static_cast<int>(row->Characters.size()))
        if (ObjectCharacter* hero = row->Characters[BattleSoloSystem::MY_SEAT];
            hero && hero->Ani && !hero->isHit() && !hero->Ani->IsPlaying())
            hero->Ani->Play("CharacterIdle");
    if (BossEndTime.IsMin())
        return;
    // Goes on after the end as well, so the bars finish easing; InputBlock, set by both endings,
    // keeps taps out.
    mBattleSystem->OnUpdate();
    if (!isEnd)
        FightFrame(dt);
    // The clock is read first: a fight that has timed out stays lost even if bullets still in
    // flight empty the bar.
    if (!isEnd && mBattleSystem->HP < 1)
        BossDead();
}

// Update calls this only with a battle system present and the fight not over, and the steps below
// rely on that. The order matters a little: a stun set by an attack already loses this frame's dt.
void BossBattle::FightFrame(float dt) {
    if (LabelReady && LabelReady->node->activeSelf() && !LabelReady->IsPlaying("MessageReady"))
        LabelReady->node->SetActive(false);

    if (attackDelay_ > 0.f) {
        BossAttackTimer += dt;
        // One attack at most per frame. With a period of 2 and a timer that a long frame took to
        // 5, this frame attacks and keeps 3, and the next attacks again.
        if (BossAttackTimer >= attackDelay_) {
            // The remainder is kept, so the attacks fall at whole multiples of the period.
            BossAttackTimer -= attackDelay_;
            SetBossAttack();
        }
    }
    if (PlayerStunTimer > 0.f) {
        PlayerStunTimer -= dt;
        // Runs once, on the frame the timer crosses zero; 0 then stands for no stun. Input is
        // opened again only here, so a hit during a stun simply restarts the wait.
        if (PlayerStunTimer <= 0.f) {
            PlayerStunTimer = 0.f;
            mBattleSystem->InputBlock = false;
            if (mBattleSystem->mBattlePlayer)
                mBattleSystem->mBattlePlayer->SetEnemyAttackEnd(BattleSoloSystem::MY_SEAT);
        }
    }
    if (EnemyMessageTimer > 0.f) {
        EnemyMessageTimer -= dt;
        if (EnemyMessageTimer <= 0.f) {
            SetEnemyMessage();
            EnemyMessageTimer = Random::Range(MESSAGE_MIN, MESSAGE_MAX);
        }
    }
    const int64_t remaining = (BossEndTime - NetworkManager::Instance().GetServerNow()).count();
    if (remaining <= 0)
        TimeUp();
    // Written after TimeUp too, so the label ends on "0.00" instead of the last positive time.
    if (UILabelTimer)
        UILabelTimer->SetText(TimerText(remaining));
}

void BossBattle::SetBossAttack() {
    const UserDatas& u = NetworkManager::Instance().UserData;
    // Evasion decides between hit and miss. A miss still shows its effect, but neither lengthens
    // nor ends a stun that is already running.
    const bool hit = IsHit(Random::Range(0.f, 100.f), u.GetCurrentStatF(EquipDB::EQUIP_STAT_EVA));
    if (BattlePlayer* row = mBattleSystem ? mBattleSystem->mBattlePlayer : nullptr)
        row->SetEnemyAttack(BattleSoloSystem::MY_SEAT, hit);
    if (hit && mBattleSystem) {
        mBattleSystem->InputBlock = true;
        PlayerStunTimer = StunSeconds(u.GetCurrentStatF(EquipDB::EQUIP_STAT_DEF));
    }
    if (EnemyAttackEffect) {
        EnemyAttackEffect->node->SetActive(true);
        EnemyAttackEffect->Play(hit ? "EnemyAttackBGMy" : "EnemyAttackBGMiss");
    }
}

// The loss is shown as a last boss attack that lands whatever the evasion. Input stays blocked
// afterwards, since the stun countdown in FightFrame no longer runs.
void BossBattle::TimeUp() {
    won_ = false;
    if (EnemyAttackEffect) {
        EnemyAttackEffect->node->SetActive(true);
        EnemyAttackEffect->Play("EnemyAttackBGMy");
    }
    if (BattlePlayer* row = mBattleSystem->mBattlePlayer)
        row->SetEnemyAttack(BattleSoloSystem::MY_SEAT, true);
    StartRoutine(AfterRealSeconds(WAIT_FAIL, &BossBattle::SetFailBossBattle));
    // Must be set before SetEnemyMessage, which picks the closing line from isEnd and won_.
    isEnd = true;
    mBattleSystem->InputBlock = true;
    SetEnemyMessage();
}

// Update gets here only while isEnd is false, so a kill on the frame the time runs out does not
// turn the loss into a win.
void BossBattle::BossDead() {
    won_ = true;
    if (BattlePlayer* row = mBattleSystem->mBattlePlayer; row && row->Enemy)
        row->Enemy->SetPlayDead();
    if (EnemyDeadEffect) {
        EnemyDeadEffect->node->SetActive(true);
        EnemyDeadEffect->Play("EnemyDead");
    }
    StartRoutine(SlowMotion::Play(SLOW_MOTION_SECONDS, [] { kit::PlayEffect(&SoundManager::EFFECT_ENEMY_DEAD_START); }));
    // Counted in real seconds, so the slow motion started above does not delay the result panel.
    StartRoutine(AfterRealSeconds(WAIT_WIN, &BossBattle::SetEndBossBattle));
    isEnd = true;
    mBattleSystem->InputBlock = true;
    SetEnemyMessage();
}

// Waits on the unscaled clock, then calls the given member function on this object. The endings
// use it to chain their steps.
Routine BossBattle::AfterRealSeconds(float seconds, void (BossBattle::*step)()) {
    co_await WaitForSecondsRealtime{seconds};
    (this->*step)();
}

// Picks a bubble and a line for the current phase. It needs the bubble's first child to be the box
// with the picture, and that box's first child to be the label.
void BossBattle::SetEnemyMessage() {
    if (!EnemyMessageDatas)
        return;
    const bool started = !BossEndTime.IsMin();
    // Bubble 2 serves the ready, win and lose lines; during the fight bubbles 0 and 1 are chosen
    // at even odds.
    int index = 2;
    if (started && !isEnd)
        index = Random::Range(0, 100) < 50 ? 1 : 0;
    Node* bubble = EnemyMessage[static_cast<size_t>(index)];
    if (!bubble || bubble->childCount() == 0)
        return;
    Node* box = bubble->GetChild(0);
    if (Image* img = box->GetComponent<Image>(); img && !MessageBGImgs.empty())
        img->sprite = MessageBGImgs[static_cast<size_t>(Random::Range(0, static_cast<int>(MessageBGImgs.size())))];
    const char* key = "messageIdle";
    if (isEnd)
        key = won_ ? "messageWin" : "messageLose";
    else if (!started)
        key = "messageReady";
    auto lines = EnemyMessageDatas->find(key);
    // Returns before the restart, so a phase without lines does not pop up a bubble with old text.
    if (lines == EnemyMessageDatas->end() || lines->second.empty())
        return;
    const std::string& text = lines->second[static_cast<size_t>(Random::Range(0, static_cast<int>(lines->second.size())))];
    if (box->childCount() > 0)
        if (Label* label = box->GetChild(0)->GetComponent<Label>())
            label->SetText(text, TextMode::AsTyped);
    // Puts away a bubble left over from the fight, so that it does not stand beside the closing
    // line.
    if (isEnd) {
        SetActive(EnemyMessage[0], false);
        SetActive(EnemyMessage[1], false);
    }
    Restart(bubble);
}

// ---------------------------------------------------------------- the endings

void BossBattle::SetEndBossBattle() {
    if (SoundManager* s = SoundManager::Instance)
        s->StopBGM();
    kit::PlayEffect(&SoundManager::EFFECT_BATTLE_WIN);
    if (UILabelRewardGold)
        UILabelRewardGold->SetText(NumberFormat::Currency(rewardGold_));
    if (UILabelRewradCash)
        UILabelRewradCash->SetText(NumberFormat::Currency(rewardCash_));
    SetActive(ResultBase, true);
    if (ResultCharacter && ResultCharacter->Ani)
        ResultCharacter->Ani->Play("CharacterVictory");
    // The claim button comes later than the panel, so the player cannot claim the moment it opens.
    StartRoutine(AfterRealSeconds(WAIT_REWARD_BUTTON, &BossBattle::SetActiveRewardBtn));
}

void BossBattle::SetActiveRewardBtn() { SetActive(BtnResultReward, true); }

void BossBattle::SetFailBossBattle() {
    if (SoundManager* s = SoundManager::Instance)
        s->StopBGM();
    kit::PlayEffect(&SoundManager::EFFECT_BATTLE_LOSE);
    if (FailCharacter)
        FailCharacter->SetHit();
    SetActive(FailBase, true);
}

void BossBattle::SetMySuperPower() {
    // Lets the super power start only between SetStartGame and the end. Whether the gauge is full
    // is checked by the battle system.
    if (mBattleSystem && !isEnd && !BossEndTime.IsMin())
        mBattleSystem->SetMySuperPower();
}

// ---------------------------------------------------------------- the claim

bool BossBattle::AlreadyClaimed() const {
    // The current list is asked first, since its state may have changed after the fight began. The
    // copy taken in FirstFrame serves only when the index is out of range. A state above 0 counts
    // as claimed.
    const auto& bosses = BossList::Instance().Bosses;
    if (CurrentBossIdx >= 0 && CurrentBossIdx < static_cast<int>(bosses.size()))
        return bosses[static_cast<size_t>(CurrentBossIdx)].state > 0;
    return bossState_ > 0;
}

void BossBattle::GetReward() {
    // A second tap while a claim is on its way is ignored, so one panel does not send two at once.
    if (leaving_ || request_.busy())
        return;
    // Nothing is left to claim, so the button simply leaves the scene without a request.
    if (AlreadyClaimed()) {
        ExitScene();
        return;
    }
    SendClaim(false);
}

void BossBattle::GetRewardAD() {
    // The claim itself waits for the video: SendClaim runs from the callback, not from the tap.
    if (leaving_ || request_.busy())
        return;
    if (AlreadyClaimed()) {
        ExitScene();
        return;
    }
    // The ads adapter's app-wide handlers replace this popup with a failure or close it.
    kit::WatchVideoThen(this, [this] { SendClaim(true); });
}

// Both kinds of claim share one request slot, whose busy state GetReward and GetRewardAD check.
// Only the server call and the label passed with it differ; a successful answer goes to
// ClaimAnswer in either case.
void BossBattle::SendClaim(bool doubled) {
    request_.Send(
        doubled ? "boss clear, doubled" : "boss clear",
        [doubled](auto ok, auto err, auto fail) {
            if (doubled)
                NetworkManager::Instance().RequestBossClearDoubleReward(ok, err, fail);
            else
                NetworkManager::Instance().RequestBossClear(ok, err, fail);
        },
        {}, [this](const JsonValue& answer) { ClaimAnswer(answer); },
        // The message popup says why; the panel stays so the claim can be tried again, and from
        // now on offers a way out, as a claim refused for good would otherwise hold the player.
        [this](int, const std::string&) { SetActive(BtnResultExit, true); },
        [this](const std::string&) { SetActive(BtnResultExit, true); });
}

void BossBattle::ClaimAnswer(const JsonValue& answer) {
    const JsonValue gold = answer["rewardGold"];
    // Tests that a value is there, not how large it is: a missing, null or empty rewardGold means
    // no reward, while a 0 still counts as one.
    const bool hasReward = gold.Exists() && !gold.IsNull() && !(gold.IsString() && gold.AsStringView().empty());
    if (hasReward && OnRewardInfos)
        OnRewardInfos(answer);
    else if (!hasReward)
        Log::Info("the boss clear answer carries no reward to present");
    // Leaves with or without a reward, and only after OnRewardInfos has been handed the answer.
    ExitScene();
}

void BossBattle::ExitScene() {
    if (leaving_)
        return;
    // Set before the cleanup: from here on Update, GetReward and GetRewardAD return at once, and a
    // second call does not load the scene again.
    leaving_ = true;
    // Normal speed is restored before the next scene is requested, as a slow motion may still be
    // running.
    SlowMotion::Restore();
    if (mBattleSystem)
        mBattleSystem->SetClear();
    SceneManager::LoadScene("MainScene");
}

} // namespace hero

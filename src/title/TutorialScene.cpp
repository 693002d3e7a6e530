#include "title/TutorialScene.h"

#include <algorithm>

#include "battle/scene/BattlePlayer.h"
#include "battle/scene/BattleSoloSystem.h"
#include "battle/scene/SlowMotion.h"
#include "kit/ObjDialogNode.h"
#include "kit/PopupManager.h"
#include "kit/SceneLoader.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Button.h"
#include "platform/engine/Input.h"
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
#include "state/EquipList.h"
#include "tables/EquipDB.h"

namespace hero {

namespace {

void SetActive(Node* n, bool on) {
    if (n)
        n->SetActive(on);
}

// Null when there is no battle, no player row, or the row has too few characters for the seat, so
// callers test the result before animating the hero.
ObjectCharacter* MyHero(BattleSoloSystem* solo) {
    BattlePlayer* row = solo ? solo->mBattlePlayer : nullptr;
    if (!row || BattleSoloSystem::MY_SEAT >= static_cast<int>(row->Characters.size()))
        return nullptr;
    return row->Characters[BattleSoloSystem::MY_SEAT];
}

// Steps where a tap alone moves the talk on. Step 53 also has a message but is left out, because
// it ends when the super power runs, not on a tap.
bool IsNarration(int step) {
    return (step >= 10 && step <= 13) || (step >= 31 && step <= 34) || step == 51 || step == 52 ||
           (step >= 60 && step <= 63);
}

} // namespace

// ---------------------------------------------------------------- texts

std::string TutorialScene::MessageText(int step) {
    switch (step) {
    case 10: return "집중해라, 히어로 지망생!";
    case 11: return "이제 히어로 육성 훈련의 마지막 단계만 남았다!";
    case 12: return "이 훈련장에 준비된 훈련용 적을 쓰러트리면 합격이다!";
    case 13: return "자! 화면을 터치해서 적을 공격해 쓰러트려라!";
    case 31: return "물론 적도 가만히 맞아주기만 하지는 않는다!";
    case 32: return "훈련 과정을 버텨낸 히어로라면 적의 공격에 쓰러지지는 않겠지만..";
    case 33: return "피해를 회복하는 동안 공격을 할 순 없을거다!";
    case 34: return "실전에선 시간이 금이라는걸 명심해라!";
    case 51: return "봐라! 슈퍼파워 에너지가 가득 찼다!";
    case 52: return "알고있겠지만 슈퍼파워를 사용하면 공격력과 공격속도가 상승한다!";
    case 53: return "화면의 아이콘을 터치해 슈퍼파워를 사용해라!";
    case 60: return "훈련 종료!\n아주 잘했다!";
    case 61: return "이제 자네는 지망생이 아닌 프로 히어로로서 활동을 시작할 수 있게됐다!";
    case 62: return "본부로 돌아가 히어로 활동을 시작하게!";
    case 63: return "돌아가면 훈련 완료 보상부터 지급하지!";
    default: return {};
    }
}

std::string TutorialScene::ToastText(int step) {
    switch (step) {
    case 20: return "화면을 마구 터치해 공격이다!";
    case 35: return "회피율 능력치로 적의 공격을 피할 수 있다!";
    case 54: return "슈퍼파워 공격력은 슈퍼파워 능력치로 올릴 수 있다!";
    default: return {};
    }
}

// Before step 54 the floor is a tenth of the maximum, cut to a whole number and at least 1: 1698
// gives 169, and 5 gives 1 instead of 0. From step 54 on it is 0, which KeepEnemyAlive takes as no
// floor, so the enemy can die.
int64_t TutorialScene::HPFloor(int step, int64_t maxHP) {
    if (step >= 54)
        return 0;
    return std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(maxHP) * HP_FLOOR_RATE));
}

// ---------------------------------------------------------------- lifecycle

void TutorialScene::Register() {
    SceneManager::Register(SCENE_NAME, [](Node& root) { Build(root); });
}

void TutorialScene::Awake() { ClaimInstance(); }

// What the controller sets up on creation; its layout is bound only after it is attached.
void TutorialScene::Setup() {
    SetActive(ObjUI1, false);
    SetActive(ObjUI2, false);
    SetActive(GuideSuperPower, false);
    if (BtnSuperPower)
        if (Button* b = BtnSuperPower->GetComponent<Button>())
            b->interactable = false;
    for (ObjDialogNode* bubble : {ObjMessage, ObjMessageToast})
        if (bubble) {
            bubble->SetNode(SPEAKER_NAME, SPEAKER_PORTRAIT);
            bubble->node->SetActive(false);
        }
}

void TutorialScene::Start() {
    if (mBattleSystem) {
        mBattleSystem->Init(ENEMY_HP);
        if (BattlePlayer* row = mBattleSystem->mBattlePlayer; row && Enemy) {
            row->SetEnemy(Enemy);
            Enemy->node->SetActive(true);
        }
    }
    // The first call acts on -1 and plays the intro, leaving Step at 0. The delayed one acts on 0
    // two seconds later and opens the talk at step 10.
    SetStep();
    Invoke("SetStep", 2.f, [this] { SetStep(); });
    if (ObjectCharacter* hero = MyHero(mBattleSystem); hero && hero->Ani)
        hero->Ani->Play("CharacterFallDown");
    if (LabelNickname)
        LabelNickname->SetText(NetworkManager::Instance().UserData.nickname, TextMode::AsTyped);
    if (SoundManager* s = SoundManager::Instance)
        s->PlayBGM(s->BGM_Training);
}

void TutorialScene::OnDestroy() {
    // The pauses and the slow motion change process-wide time: never leave them behind.
    SlowMotion::Restore();
    ReleaseInstance();
}

// ---------------------------------------------------------------- the step machine

void TutorialScene::SetStep() {
    // Step moves on before Act runs, so Act receives the step being left while Step already names
    // the next. Leaving 10 therefore shows message 11. A case that assigns Step overrides the
    // increment and makes a jump, as 13 to 20 does.
    const int value = Step;
    ++Step;
    Act(value);
}

void TutorialScene::Act(int value) {
    switch (value) {
    case -1:
        if (AniIntro) {
            AniIntro->node->SetActive(true);
            AniIntro->Play("TutorialIntro");
        }
        break;
    case 0:
        Step = 10;
        SetMessage();
        break;
    case 9: case 10: case 11: case 12:
    case 30: case 31: case 32: case 33:
    case 60: case 61: case 62:
        SetMessage();
        break;
    case 13:
    case 19:
        Step = 20;
        SetActive(ObjUI1, true);
        SetActive(ObjUI2, true);
        SetOffMessage();
        SetToastMessage();
        break;
    case 20:
        Step = 30;
        Pause();
        break;
    case 29:
    case 49:
        Pause();
        break;
    case 34:
        Time::timeScale = 1.f;
        SetOffMessage();
        SetToastMessage();
        Act(Step); // 35: the fight goes on at once
        break;
    case 35:
        Step = 40;
        break;
    case 40:
        Step = 50;
        Pause();
        break;
    case 50: case 51: case 52:
        SetMessage();
        if (Step == 53) {
            _invoke_time = Time::realtimeSinceStartup;
            SetActive(GuideSuperPower, true);
            if (Animator* bob = GuideSuperPower ? GuideSuperPower->GetComponent<Animator>() : nullptr)
                bob->Play("GuideBob");
        }
        break;
    case 53:
        Time::timeScale = 1.f;
        // The lesson's super power is seen working: the enemy's next blow comes a full period
        // after it is fired, and a blow still stunning the hero from before the lesson ends now.
        // Otherwise a blow due within the five seconds would stun the hero through most of it.
        _boss_attack_timer = 0.f;
        if (IsInvoking("SetEnemyAttackEnd")) {
            CancelInvoke("SetEnemyAttackEnd");
            SetEnemyAttackEnd();
        }
        SetActive(GuideSuperPower, false);
        SetOffMessage();
        SetToastMessage();
        break;
    case 55:
    case 59:
        Step = 60;
        SetActive(ObjUI1, false);
        SetActive(ObjUI2, false);
        SetActive(ObjMessageToast ? ObjMessageToast->node : nullptr, false);
        SetMessage();
        break;
    case 63:
        CompleteTutorial();
        break;
    default: break;
    }
}

// Stops scaled time and notes the real time of the stop. Update measures the wait from that mark,
// because a wait counted in scaled time would never end.
void TutorialScene::Pause() {
    Time::timeScale = 0.f;
    _invoke_time = Time::realtimeSinceStartup;
}

void TutorialScene::SetMessage() {
    const std::string text = MessageText(Step);
    if (!ObjMessage || text.empty())
        return;
    // One instructor bubble at a time: a narration line takes the place of the last hint.
    if (ObjMessageToast)
        ObjMessageToast->node->SetActive(false);
    ObjMessage->node->SetActive(true);
    ObjMessage->SetMessage(text);
}

void TutorialScene::SetOffMessage() {
    if (ObjMessage)
        ObjMessage->node->SetActive(false);
}

void TutorialScene::SetToastMessage() {
    if (!ObjMessageToast)
        return;
    ObjMessageToast->node->SetActive(true);
    ObjMessageToast->SetMessage(ToastText(Step));
    // A hint is brought to its end state at once, since no tap is spent on finishing it.
    ObjMessageToast->SetEndMessage();
}

void TutorialScene::SetActiveSPButton() {
    spButtonActive = true;
    if (BtnSuperPower)
        if (Button* b = BtnSuperPower->GetComponent<Button>())
            b->interactable = true;
}

// The button's callback. It checks spButtonActive itself, so the power cannot start before step 53
// unlocks it, nor after the enemy has died.
void TutorialScene::SetMySuperPower() {
    if (spButtonActive && mBattleSystem && !enemyDead_)
        mBattleSystem->SetMySuperPower();
}

// ---------------------------------------------------------------- frames

bool TutorialScene::PressedThisFrame() {
    for (int i = 0; i < Input::touchCount(); ++i)
        if (Input::GetTouch(i).phase == TouchPhase::Began)
            return true;
    return Input::touchCount() == 0 && (Input::GetMouseButtonDown(0) || Input::GetFieldKeyDown());
}

void TutorialScene::Update(float dt) {
    if (leaving_)
        return;
    // A tap made while a popup is open belongs to the popup and must not advance the talk.
    const bool pressed = PressedThisFrame() && !(PopupManager::Instance && PopupManager::Instance->isOnPopup());
    const double realSincePause = Time::realtimeSinceStartup - _invoke_time;

    if (Step >= 20)
        KeepEnemyAlive();

    if (Step == 0) {
        if (ObjectCharacter* hero = MyHero(mBattleSystem); hero && hero->Ani && !hero->Ani->IsPlaying("CharacterFallDown"))
            hero->Ani->Play("CharacterIdle");
    } else if (IsNarration(Step)) {
        if (pressed && ObjMessage) {
            // The first tap completes a message still being told; the next one moves to the
            // following step.
            if (ObjMessage->isEndMessage())
                SetStep();
            else
                ObjMessage->SetEndMessage();
        }
    } else if (Step == 20 || Step == 40 || Step == 54) {
        Fight(dt);
    } else if (Step == 30 || Step == 50) {
        if (realSincePause > PAUSE_REAL_SECONDS)
            SetStep();
    } else if (Step == 53) {
        if (!spButtonActive && realSincePause > PAUSE_REAL_SECONDS)
            SetActiveSPButton();
        // Here a tap only completes the message. The step ends once the battle reports the super
        // power running.
        if (pressed && ObjMessage && !ObjMessage->isEndMessage())
            ObjMessage->SetEndMessage();
        if (mBattleSystem && mBattleSystem->isSuperPowerRunning())
            SetStep();
    } else if (Step == 64 && completeFailed_ && pressed && !request_.busy()) {
        // The server did not take the end of the tutorial: a tap tries again.
        CompleteTutorial();
    }

    // Not during the pauses: the hero stands at ease once a fall or a pose is over.
    if (Step > 0 && Time::timeScale > 0.f)
        if (ObjectCharacter* hero = MyHero(mBattleSystem); hero && hero->Ani && !hero->isHit() && !hero->Ani->IsPlaying())
            hero->Ani->Play("CharacterIdle");
}

void TutorialScene::KeepEnemyAlive() {
    if (!mBattleSystem)
        return;
    // With the full 1698 hit points, a blow that leaves 50 before step 54 is corrected to 169.
    const int64_t floor = HPFloor(Step, mBattleSystem->MaxHP);
    if (floor <= 0 || mBattleSystem->HP >= floor)
        return;
    mBattleSystem->SetHP(floor);
    SetActive(mBattleSystem->HPIcon, true);
}

void TutorialScene::Fight(float dt) {
    if (!mBattleSystem)
        return;
    mBattleSystem->OnUpdate();
    // Repeated right after the battle's update, so damage dealt in this frame is raised to the
    // floor before isDead is asked below.
    KeepEnemyAlive();
    _boss_attack_timer += dt;
    // The first attack needs both one second of fight and 60 SP, so a player who does not build up
    // SP is not interrupted. Later steps attack every 10 seconds. The IsInvoking test keeps a step
    // change already on its way from being queued again.
    if (Step == 20) {
        if (_boss_attack_timer >= FIRST_ATTACK_AFTER && mBattleSystem->SP >= FIRST_ATTACK_SP &&
            !IsInvoking("SetStep")) {
            SetEnemyAttack();
            Invoke("SetStep", 0.3f, [this] { SetStep(); });
        }
    } else if (_boss_attack_timer >= ENEMY_ATTACK_PERIOD) {
        SetEnemyAttack();
    }
    // A full gauge leads to the super power lesson. Step is 50 and time is stopped after the call,
    // so the rest of this frame's fight is skipped.
    if (Step == 40 && mBattleSystem->SP >= 100.f) {
        SetStep();
        return;
    }
    if (mBattleSystem->isDead() && !enemyDead_)
        EnemyDead();
}

// Called from Fight, which has already checked mBattleSystem. The flag makes this run once and
// keeps a pending SetEnemyAttackEnd from unblocking input.
void TutorialScene::EnemyDead() {
    enemyDead_ = true;
    if (Enemy)
        Enemy->SetPlayDead();
    if (EnemyDeadEffect) {
        EnemyDeadEffect->node->SetActive(true);
        EnemyDeadEffect->Play("EnemyDead");
    }
    SetSlowMotion(SLOW_MOTION_SECONDS);
    Invoke("SetStep", 5.f, [this] { SetStep(); });
    mBattleSystem->InputBlock = true;
    // Moves 54 to 55 at once, which takes Update out of the fight. The call queued above then acts
    // on 55 five seconds later and opens the closing talk at 60.
    SetStep();
}

// Taps are blocked from here until SetEnemyAttackEnd 2.5 seconds later. Resetting the timer first
// starts the next 10-second period at the beginning of the blow.
void TutorialScene::SetEnemyAttack() {
    _boss_attack_timer = 0.f;
    if (EnemyAttackEffect) {
        EnemyAttackEffect->node->SetActive(true);
        EnemyAttackEffect->Play("EnemyAttackBGMy");
    }
    if (BattlePlayer* row = mBattleSystem ? mBattleSystem->mBattlePlayer : nullptr)
        row->SetEnemyAttack(BattleSoloSystem::MY_SEAT, true);
    if (mBattleSystem)
        mBattleSystem->InputBlock = true;
    Invoke("SetEnemyAttackEnd", ENEMY_ATTACK_SECONDS, [this] { SetEnemyAttackEnd(); });
}

void TutorialScene::SetEnemyAttackEnd() {
    if (BattlePlayer* row = mBattleSystem ? mBattleSystem->mBattlePlayer : nullptr)
        row->SetEnemyAttackEnd(BattleSoloSystem::MY_SEAT);
    // After the enemy's death taps stay blocked.
    if (mBattleSystem && !enemyDead_)
        mBattleSystem->InputBlock = false;
}

void TutorialScene::SetSlowMotion(float _time) {
    StartRoutine(SlowMotion::Play(_time, [] { kit::PlayEffect(&SoundManager::EFFECT_ENEMY_DEAD_START); }));
}

// ---------------------------------------------------------------- leaving

void TutorialScene::CompleteTutorial() {
    completeFailed_ = false;
    request_.Send(
        "tutorial complete",
        [](auto ok, auto err, auto fail) { NetworkManager::Instance().RequestCompleteTutorial(ok, err, fail); }, {},
        [this](const JsonValue&) { LeaveToHub(); },
        [this](int, const std::string&) { completeFailed_ = true; },
        [this](const std::string&) { completeFailed_ = true; });
}

void TutorialScene::LeaveToHub() {
    if (leaving_)
        return;
    // Never reset: it stops Update for good and prevents a second scene load.
    leaving_ = true;
    const UserDatas& u = NetworkManager::Instance().UserData;
    // The board shows the piece only when the player owns it and the table knows it.
    const bool hasPiece = EquipList::Instance().EquipsMap.count(REWARD_EQUIP_ID) > 0 &&
                          EquipDB::Instance().Equips.Contains(REWARD_EQUIP_ID);
    if (!hasPiece)
        Log::Warn("the tutorial's reward piece " + std::to_string(REWARD_EQUIP_ID) +
                  " is not in the player's collection; the reward board leaves it out");
    // With the piece the result looks like
    // {"rewardGold":500,"rewardCash":20,"rewardEquipID":138,"boxType":1}; without it the
    // rewardEquipID key is absent altogether.
    std::string summary = "{\"rewardGold\":" + std::to_string(u.gold) + ",\"rewardCash\":" + std::to_string(u.cash);
    if (hasPiece)
        summary += ",\"rewardEquipID\":" + std::to_string(REWARD_EQUIP_ID);
    summary += ",\"boxType\":" + std::to_string(REWARD_BOX_TYPE) + "}";
    if (auto json = JsonValue::Parse(summary)) {
        if (SceneLoader::SetHubRewardInfos)
            SceneLoader::SetHubRewardInfos(*json);
        else
            Log::Info("no hub to take the tutorial's reward summary: " + summary);
    }
    // Normal time has to be back before the hub loads, because the time scale is shared by the
    // whole process.
    SlowMotion::Restore();
    if (mBattleSystem)
        mBattleSystem->SetClear();
    StartRoutine(SceneLoader::LoadMainProcess("MainScene"));
}

} // namespace hero

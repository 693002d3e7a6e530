/*
 * Runs the training tab as a loop of taps, landed hits and server answers. OnHubFrame eases the
 * gauges and passes an accepted tap to OnTrainingInput, whose strike reports back to
 * OnTrainingHit; that adds to the locally stored progress and, at full, shows the gains, closes
 * the bout and sends the finish request. OnFinishAnswered then either schedules the robot change
 * and the reopening, or takes the gains back and reopens at once. _is_on_training gates taps, bout
 * ends and leaving, and SetTrainingInfo sets it again. A health reset asked for while the finish
 * request is out is held until its answer.
 */
#include "hub/TrainingPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "battle/scene/BattlePlayer.h"
#include "hub/HubRequests.h"
#include "hub/MainScene.h"
#include "kit/NumberFormat.h"
#include "kit/PopupManager.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Button.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Image.h"
#include "platform/engine/Input.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Rigidbody2D.h"
#include "platform/log/Log.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/ObjectEnemy.h"
#include "protocol/NetworkManager.h"
#include "services/SoundManager.h"
#include "state/BuffList.h"
#include "state/LocalData.h"
#include "tables/ConfigDB.h"

namespace hero {

namespace {

// Returns a reference to the live profile, so its fields can hold new values after an answer; code
// that waits must copy what it needs, as TrainingAllEffectProcess does.
UserDatas& Profile() { return NetworkManager::Instance().UserData; }

void SaveLocal() {
    if (auto error = LocalData::Instance().SaveFile())
        Log::Warn("training: local save not written: " + *error);
}

void Restart(Node* n) {
    if (!n)
        return;
    // Switching off first makes the node's enable step run again even when the effect is still
    // showing from the previous gain; switching an active node on would change nothing.
    n->SetActive(false);
    n->SetActive(true);
}

} // namespace

// ---------------------------------------------------------------- texts

std::string TrainingPanel::FormatWhole(int64_t value) { return "+" + NumberFormat::Format(value, "0"); }

std::string TrainingPanel::FormatFraction(float value) {
    return "+" + NumberFormat::Format(static_cast<double>(value), "0.00");
}

std::string TrainingPanel::FormatUpToTwo(float value) { return NumberFormat::Format(static_cast<double>(value), "0.##"); }

// Type 7 gives index 2, and type 2, which is not in the table, gives -1; callers must test for the
// negative before using the result as an array index.
int TrainingPanel::RobotIndex(int _type) {
    for (size_t i = 0; i < ROBOT_TYPES.size(); ++i)
        if (ROBOT_TYPES[i] == _type)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- hub hooks

void TrainingPanel::OnHubCreate() {
    // The home position must be taken while the base still stands there: SetTrainingInfo puts the
    // base back to it and the roll-in clip measures its offsets from it.
    if (TrainingTargetBase)
        TrainingTargetBasePos = TrainingTargetBase->anchoredPosition;
}

void TrainingPanel::OnHubFirstFrame() {
    if (!TrainingPlayer)
        return;
    TrainingPlayer->Init();
    TrainingPlayer->SetEnemy(TrainingPlayer->Enemy);
}

void TrainingPanel::OnTabShown(TabEntry) {
    DressFigures();
    if (TrainingPlayer)
        TrainingPlayer->SetClear();
    SetTrainingInfo();
}

// The key is consumed in every case: it closes the popup first if that is open, and while a bout
// is ending it does nothing, because SetExitTraining then returns early.
bool TrainingPanel::OnBackKey() {
    if (TrainingHealthResetPopup && TrainingHealthResetPopup->activeSelf()) {
        TrainingHealthResetPopup->SetActive(false);
        return true;
    }
    SetExitTraining();
    return true;
}

void TrainingPanel::OnHubLeave() {
    if (TrainingPlayer)
        TrainingPlayer->SetClear();
}

void TrainingPanel::DressFigures() {
    const UserDatas& u = Profile();
    auto dress = [&u](ObjectCharacter* c) {
        if (c)
            c->SetCharacter(u.skinID, u.shirtsID, u.pantsID, u.faceID, u.hairID, u.headID, u.decoID);
    };
    if (TrainingPlayer && !TrainingPlayer->Characters.empty())
        dress(TrainingPlayer->Characters[0]);
    dress(TrainingHealthResetCharacter);
}

// ---------------------------------------------------------------- every frame

void TrainingPanel::OnHubFrame(float dt) {
    _training_input_delay_timer = std::max(0.f, _training_input_delay_timer - dt);
    // A watched video's reset waits for the finish answer behind the wait popup (the video's
    // close may have taken it away).
    if (resetWaiting_ && PopupManager::Instance && !PopupManager::Instance->isOnPopup())
        kit::ShowWaitPopup();

    const UserDatas& u = Profile();
    LocalData& local = LocalData::Instance();
    local.TrainingProgress = TrainingRules::SanitizeProgress(local.TrainingProgress);
    if (TrainingInfoGauge) {
        float target = std::clamp(TrainingRules::SafeRatio(local.TrainingProgress, TrainingRules::PROGRESS_FULL), 0.f, 1.f);
        float f = TrainingInfoGauge->fillAmount();
        // Each frame closes a tenth of the gap: from 0 towards 1 the fill goes 0.1, 0.19, 0.271.
        // The step does not use dt, so the pace follows the frame rate.
        TrainingInfoGauge->SetFillAmount(f + (target - f) * GAUGE_LERP);
    }
    if (TrainingInfoGaugeHealth) {
        float target = std::clamp(TrainingRules::SafeRatio(u.trainingHealthCurrent, u.trainingHealthMax), 0.f, 1.f);
        float f = TrainingInfoGaugeHealth->fillAmount();
        TrainingInfoGaugeHealth->SetFillAmount(f + (target - f) * GAUGE_LERP);
    }

    if (!_is_on_training || _training_input_delay_timer > 0.f)
        return;
    if (PopupManager::Instance && PopupManager::Instance->isOnPopup())
        return;
    // The reset popup belongs to this panel and is checked on its own, apart from PopupManager, so
    // a tap on its buttons does not also strike the robot.
    if (TrainingHealthResetPopup && TrainingHealthResetPopup->activeSelf())
        return;
    if (kit::TappedThisFrame(TrainingInputArea, hub ? hub->mCamera : nullptr))
        OnTrainingInput();
}

// ---------------------------------------------------------------- taps and hits

void TrainingPanel::OnTrainingInput() {
    int64_t damage = 0;
    // Strikes alternate: the count starts at 0, so the first tap sends damage 0, the second the
    // computed damage, the third 0 again. The roll is drawn just for strikes that carry damage.
    // The gauge does not depend on the amount, which the landing callback ignores.
    if (_training_fire_count == 1) {
        const UserDatas& u = Profile();
        const BuffList& buffs = BuffList::Instance();
        const float roll = Random::Range(0.f, 100.f);
        damage = TrainingRules::StrikeDamage(u.GetCurrentStatL(1), u.GetCurrentStatL(5), u.GetCurrentStatF(4),
                                             buffs.GetBuffPower(BuffList::BUFF_TYPE_ATTACK_POINT),
                                             buffs.GetBuffPower(BuffList::BUFF_TYPE_CRITICAL_RATE_POINT), roll);
    }
    if (TrainingPlayer) {
        // The strike lands later, when the panel may be gone; the reference then yields null and
        // the hit is dropped.
        BehaviourRef<TrainingPanel> self(this);
        TrainingPlayer->SetCharacterFire(true, 0, damage, 0, [self](int64_t) {
            if (TrainingPanel* p = self.Get())
                p->OnTrainingHit();
        });
    }
    _training_input_delay_timer = TrainingRules::INPUT_DELAY;
    _training_fire_count = _training_fire_count == 0 ? 1 : 0;
}

void TrainingPanel::OnTrainingHit() {
    const UserDatas& u = Profile();
    LocalData& local = LocalData::Instance();
    const int n = ConfigDB::Instance().GetTrainingAttackCount(u.nextTrainingType);
    const float bonus = BuffList::Instance().GetBuffPower(BuffList::BUFF_TYPE_TRAINING_POINT);
    // Progress is added before the gate below, so a hit that lands after the bout closed still
    // counts up but cannot end it a second time.
    local.TrainingProgress =
        TrainingRules::SanitizeProgress(local.TrainingProgress) + TrainingRules::HitStep(n, u.trainingHealthCurrent, bonus);
    if (!_is_on_training || local.TrainingProgress < TrainingRules::PROGRESS_FULL)
        return;

    // The bout ends: its gains are shown now, as the server announced them.
    boutGains_ = {};
    // A single type shows its gain at once; the all type runs as a routine whose handle is kept so
    // that UndoBoutGains can stop it midway.
    if (u.nextTrainingType != ConfigDB::TRAINING_TYPE_ALL)
        SetTrainingCompleteEffect(u.nextTrainingType, u.nextTrainingBigint, u.nextTrainingFloat);
    else
        allEffect_ = StartRoutine(TrainingAllEffectProcess());

    // Closed before the request goes out: a failure can be answered inside Send and reopen the
    // bout through SetTrainingInfo, and closing it afterwards would leave taps blocked.
    _is_on_training = false;
    if (TrainingPlayer && TrainingPlayer->Enemy)
        TrainingPlayer->Enemy->node->SetActive(false);
    const int robot = RobotIndex(u.nextTrainingRewardType);
    if (robot >= 0 && TrainingTargetsEnd[static_cast<size_t>(robot)])
        TrainingTargetsEnd[static_cast<size_t>(robot)]->SetActive(true);
    Restart(TrainingEffectFinish);
    kit::PlayEffect(&SoundManager::EFFECT_HERO_DAMAGE);
    kit::PlayEffect(&SoundManager::EFFECT_TRAINING_COMPLETE);
    SendTrainingFinish();
}

void TrainingPanel::SendTrainingFinish() {
    // Set first: the answer can come back before Send returns.
    finishOutstanding_ = true;
    const bool sent = finishRequest_.Send(
        "training finish",
        [](ScreenRequest::Success s, auto e, auto f) {
            NetworkManager::Instance().RequestTrainingFinish(std::move(s), std::move(e), std::move(f));
        },
        HubRequests::TrainingFinish, [this](const JsonValue&) { OnFinishAnswered(true); },
        [this](int, const std::string& shown) {
            OnFinishAnswered(false);
            kit::ShowMessage(shown);
        },
        // The bout stays full and the next landed hit asks again; the player hears why the
        // gauge did not pay.
        [this](const std::string& shown) {
            OnFinishAnswered(false);
            kit::ShowMessage(shown);
        });
    // Settled here as a failure; otherwise finishOutstanding_ would stay set, the bout would stay
    // closed and a later health reset would be held back.
    if (!sent)
        OnFinishAnswered(false);
}

void TrainingPanel::OnFinishAnswered(bool success) {
    finishOutstanding_ = false;
    if (success) {
        boutGains_ = {};
        // The robot change starts after 0.5 s and its clip lasts 1.2 s, so the roll-in is over at
        // about 1.7 s, before SetTrainingInfo reopens the bout at 2.5 s.
        Invoke("SetTrainingTargetChange", TARGET_CHANGE_DELAY, [this] { SetTrainingTargetChange(); });
        Invoke("SetTrainingInfo", TRAINING_RESUME_DELAY, [this] { SetTrainingInfo(); });
    } else {
        // The bout stays at 100 % and ends again on the next landed hit; the gains it showed
        // are taken back so that bout counts once.
        UndoBoutGains();
        SetTrainingInfo();
    }
    if (resetWaiting_) {
        // Cleared before sending, so OnHubFrame stops raising the wait popup for the held reset.
        // This runs after success and failure alike, as the video has been watched either way.
        resetWaiting_ = false;
        SendHealthReset();
    }
}

void TrainingPanel::UndoBoutGains() {
    if (allEffect_) {
        // Stopped first: a step still to come would add its gain after the subtraction below. With
        // three of six steps played the record holds just those three, so an attack total of 120
        // that includes 20 goes back to 100.
        StopRoutine(allEffect_);
        allEffect_ = {};
    }
    TrainingStatAtk -= boutGains_.attack;
    TrainingStatCriAtk -= boutGains_.criticalAttack;
    TrainingStatSP -= boutGains_.superPower;
    TrainingStatCriRate -= boutGains_.criticalRate;
    TrainingStatEva -= boutGains_.evasion;
    TrainingStatDef -= boutGains_.defence;
    boutGains_ = {};
    SetTrainingInfoCurrentState();
}

// ---------------------------------------------------------------- gains

Label* TrainingPanel::StatLabel(int _type) const {
    // These numbers must agree with the switch in SetTrainingCompleteEffect, or a gain would be
    // added to one total and float over another.
    switch (_type) {
    case 1: return TrainingInfoStateAtk;
    case 2: return TrainingInfoStateDef;
    case 3: return TrainingInfoStateEva;
    case 4: return TrainingInfoStateCriRate;
    case 5: return TrainingInfoStateCriAtk;
    case 6: return TrainingInfoStateSP;
    default: return nullptr;
    }
}

void TrainingPanel::Push(Node* effectLabel) {
    if (!effectLabel)
        return;
    effectLabel->SetActive(true);
    // Position and velocity are reset so that a repeated gain starts from the same point and not
    // from where the last one flew to.
    effectLabel->anchoredPosition = {};
    if (auto* body = effectLabel->GetComponent<Rigidbody2D>()) {
        body->velocity = {};
        // Upward force, scaled by WORLD_UNIT just as the layout scales the label's gravity, so the
        // throw and the fall stay in proportion.
        body->AddForce(Vector2{0.f, 1.f} * (GAIN_FORCE * BattlePlayer::WORLD_UNIT));
    }
}

// Adds one gain to the visit's totals and to boutGains_, then floats it over its stat. Types 1, 5
// and 6 use the whole number, 2, 3 and 4 the fraction. Currency types show the amount alone and
// record nothing, so an undo has nothing to take back for them.
void TrainingPanel::SetTrainingCompleteEffect(int _type, int64_t _bigint, float _float) {
    const UserDatas& u = Profile();
    if (_type >= 1 && _type <= 6) {
        switch (_type) {
        case 1: TrainingStatAtk += _bigint; break;
        case 2: TrainingStatDef += _float; break;
        case 3: TrainingStatEva += _float; break;
        case 4: TrainingStatCriRate += _float; break;
        case 5: TrainingStatCriAtk += _bigint; break;
        case 6: TrainingStatSP += _bigint; break;
        }
        boutGains_.Add(_type, _bigint, _float);
        Label* label = StatLabel(_type);
        Node* area = label ? label->node->parent() : nullptr;
        Node* effect = area ? area->Find(u.nextTrainingRewardType == ConfigDB::TRAINING_ROBOT_TYPE_GOLD
                                             ? "TrainingFinishGold"
                                             : "TrainingFinish")
                            : nullptr;
        if (effect) {
            Node* effectLabel = effect->Find("EffectLabel");
            const bool whole = _type == 1 || _type == 5 || _type == 6;
            if (Label* text = effectLabel ? effectLabel->GetComponent<Label>() : nullptr)
                text->SetText(whole ? FormatWhole(_bigint) : FormatFraction(_float));
            Restart(effect);
            Push(effectLabel);
        }
        SetTrainingInfoCurrentState();
        return;
    }
    if (_type == ConfigDB::TRAINING_TYPE_CASH || _type == ConfigDB::TRAINING_TYPE_MONEY ||
        _type == ConfigDB::TRAINING_TYPE_PT) {
        if (TrainingProductFinishLabel)
            TrainingProductFinishLabel->SetText(FormatWhole(u.nextTrainingBigint));
        const int reward = _type == ConfigDB::TRAINING_TYPE_MONEY  ? ConfigDB::ITEM_TYPE_GOLD
                           : _type == ConfigDB::TRAINING_TYPE_CASH ? ConfigDB::ITEM_TYPE_CASH
                                                                    : 4;
        if (TrainingProductFinishIcon)
            TrainingProductFinishIcon->sprite = ConfigDB::Instance().GetProductImg(reward, 0);
        Restart(TrainingProductFinishObj);
        if (TrainingProductFinishLabel)
            Push(TrainingProductFinishLabel->node);
        return;
    }
    SetTrainingInfoCurrentState();
}

Routine TrainingPanel::TrainingAllEffectProcess() {
    if (TrainingTypes.empty())
        for (int t = 1; t <= 6; ++t)
            TrainingTypes.push_back(t);
    // Shuffles by sorting on random keys: keys 0.7, 0.2 and 0.5 for types 1, 2 and 3 give the
    // order 2, 3, 1.
    std::vector<std::pair<float, int>> keyed;
    for (int t : TrainingTypes)
        keyed.emplace_back(Random::Value(), t);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        TrainingTypes[i] = keyed[i].second;
    // Copied before the first wait, because an answer may change the profile and a new run may
    // reorder the shared list while this routine is suspended.
    const int64_t big = Profile().nextTrainingBigint;
    const float frac = Profile().nextTrainingFloat;
    const std::vector<int> order = TrainingTypes;
    for (int t : order) {
        SetTrainingCompleteEffect(t, big, frac);
        co_await WaitForSeconds{Random::Range(ALL_STEP_MIN, ALL_STEP_MAX)};
    }
    allEffect_ = {};
}

void TrainingPanel::SetTrainingInfoCurrentState() {
    if (TrainingInfoStateAtk)
        TrainingInfoStateAtk->SetText(FormatWhole(TrainingStatAtk));
    if (TrainingInfoStateCriAtk)
        TrainingInfoStateCriAtk->SetText(FormatWhole(TrainingStatCriAtk));
    if (TrainingInfoStateSP)
        TrainingInfoStateSP->SetText(FormatWhole(TrainingStatSP));
    if (TrainingInfoStateCriRate)
        TrainingInfoStateCriRate->SetText(FormatFraction(TrainingStatCriRate));
    if (TrainingInfoStateEva)
        TrainingInfoStateEva->SetText(FormatFraction(TrainingStatEva));
    if (TrainingInfoStateDef)
        TrainingInfoStateDef->SetText(FormatFraction(TrainingStatDef));
}

void TrainingPanel::SetTrainingHealthLabel() {
    const UserDatas& u = Profile();
    if (TrainingInfoHealthLabel)
        TrainingInfoHealthLabel->SetText("체력 " + FormatUpToTwo(u.trainingHealthCurrent) + " / " +
                                         FormatUpToTwo(u.trainingHealthMax));
}

// ---------------------------------------------------------------- targets

void TrainingPanel::SetTrainingInfo() {
    if (TrainingTargetBase)
        TrainingTargetBase->anchoredPosition = TrainingTargetBasePos;
    if (TrainingAniFinish)
        TrainingAniFinish->Stop();
    SetTrainingHealthLabel();
    for (ObjectEnemy* t : TrainingTargets)
        if (t)
            t->node->SetActive(false);
    if (TrainingPlayer)
        TrainingPlayer->SetClearEnemy();
    const int robot = RobotIndex(Profile().nextTrainingRewardType);
    ObjectEnemy* live = robot >= 0 ? TrainingTargets[static_cast<size_t>(robot)] : nullptr;
    if (live)
        live->node->SetActive(true);
    if (TrainingPlayer)
        TrainingPlayer->SetEnemy(live);
    for (Node* n : TrainingTargetsEnd)
        if (n)
            n->SetActive(false);
    for (Node* n : TrainingTargetsDummy)
        if (n)
            n->SetActive(false);
    if (TrainingEffectFinish)
        TrainingEffectFinish->SetActive(false);
    // Only repaired, not reset: after a failed finish the bar must stay full so that the next
    // landed hit ends the bout again.
    LocalData::Instance().TrainingProgress = TrainingRules::SanitizeProgress(LocalData::Instance().TrainingProgress);
    SetTrainingInfoCurrentState();
    _is_on_training = true;
}

void TrainingPanel::SetTrainingTargetChange() {
    for (Node* n : TrainingTargetsDummy)
        if (n)
            n->SetActive(false);
    const int robot = RobotIndex(Profile().nextTrainingRewardType);
    if (robot >= 0 && TrainingTargetsDummy[static_cast<size_t>(robot)])
        TrainingTargetsDummy[static_cast<size_t>(robot)]->SetActive(true);
    kit::PlayEffect(&SoundManager::EFFECT_TRAINING_ANI);
    if (TrainingAniFinish)
        TrainingAniFinish->Play(TRAINING_ANI_FINISH);
    SetTrainingHealthLabel();
    // The one place here where the progress goes back to 0. It runs after a successful finish, and
    // the save follows so that a restart does not bring the full gauge back.
    LocalData::Instance().TrainingProgress = 0.f;
    SaveLocal();
}

// ---------------------------------------------------------------- health reset

void TrainingPanel::SetTrainingHealthResetPopup() {
    if (!TrainingHealthResetPopup)
        return;
    // Both buttons are placed from the same draw, so they take opposite seats and never share one.
    const bool swap = Random::Range(0, 2) == 1;
    if (TrainingHealthBtnReset)
        TrainingHealthBtnReset->node->anchoredPosition = swap ? _TrainingHealthBtnPosR : _TrainingHealthBtnPosL;
    if (TrainingHealthBtnClose)
        TrainingHealthBtnClose->node->anchoredPosition = swap ? _TrainingHealthBtnPosL : _TrainingHealthBtnPosR;
    TrainingHealthResetPopup->SetActive(true);
}

void TrainingPanel::SetTrainingHealthReset() {
    if (resetWaiting_ || resetRequest_.busy())
        return;
    kit::WatchVideoThen(this, [this] {
        // The reset answer must not cross the finish answer: it waits for it.
        if (finishOutstanding_)
            resetWaiting_ = true;
        else
            SendHealthReset();
    });
}

void TrainingPanel::SendHealthReset() {
    const bool sent = resetRequest_.Send(
        "training health reset",
        [](ScreenRequest::Success s, auto e, auto f) {
            NetworkManager::Instance().RequestTrainingHealthReset(std::move(s), std::move(e), std::move(f));
        },
        HubRequests::TrainingHealthReset, [this](const JsonValue&) {
            SetTrainingHealthLabel();
            if (TrainingHealthResetPopup)
                TrainingHealthResetPopup->SetActive(false);
            kit::ShowMessage(TEXT_HEALTH_RESET);
        });
    if (!sent)
        kit::ShowMessage(ScreenRequest::TEXT_RETRY);
}

// ---------------------------------------------------------------- leaving

void TrainingPanel::SetExitTraining() {
    // While a bout is ending the totals must stay: a failed answer still subtracts boutGains_ from
    // them, and from zeroed totals that would give negative gains.
    if (!_is_on_training)
        return;
    TrainingStatAtk = 0;
    TrainingStatCriAtk = 0;
    TrainingStatSP = 0;
    TrainingStatCriRate = 0.f;
    TrainingStatEva = 0.f;
    TrainingStatDef = 0.f;
    if (TrainingPlayer)
        TrainingPlayer->SetClear();
    // Gains still floating are hidden so that they do not carry over into the next visit. The
    // names are the ones Build gives the six stat areas.
    if (TrainingInfoBase)
        for (const char* area : {"AreaAtk", "AreaCriRate", "AreaCri", "AreaEv", "AreaDef", "AreaSP"})
            if (Node* a = TrainingInfoBase->Find(area)) {
                if (Node* e = a->Find("TrainingFinish"))
                    e->SetActive(false);
                if (Node* e = a->Find("TrainingFinishGold"))
                    e->SetActive(false);
            }
    if (hub)
        hub->SetBtnState(MainScene::BtnStateMain);
    SaveLocal();
}

} // namespace hero

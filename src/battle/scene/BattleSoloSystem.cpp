/*
 * Turns taps on the input area into charges and shots at a single monster. Init resets the fight
 * and comes first; OnUpdate then counts down the input delay, passes a tap to OnInput and redraws
 * both bars. A shot does not touch HP at the tap: the row is handed a callback that lowers it
 * through SetHP. Shots also fill SP, and at 100 SetMySuperPower can start a timed phase in which
 * each accepted tap fires. SuperPowerEndTime at its minimum means that no such phase is running.
 */
#include "battle/scene/BattleSoloSystem.h"

#include <algorithm>

#include "battle/scene/BattlePlayer.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/Animator.h"
#include "platform/engine/BehaviourRef.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Input.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "presentation/EffectFactory.h"
#include "presentation/ObjectCharacter.h"
#include "protocol/NetworkManager.h"
#include "state/BuffList.h"
#include "tables/EquipDB.h"

namespace hero {

namespace {

void SetActive(Node* n, bool on) {
    if (n && n->activeSelf() != on)
        n->SetActive(on);
}

// Moves the icon's first child rather than the icon, whose own position HPUIUpdate rewrites. Both
// objects are looked up again after each wait, since either may be gone by the next frame.
Routine IconShake(BattleSoloSystem* self, Node* icon) {
    BehaviourRef<BattleSoloSystem> me(self);
    NodeRef child(icon && icon->childCount() > 0 ? icon->GetChild(0) : nullptr);
    for (int i = 0; i < BattleSoloSystem::ICON_SHAKE_FRAMES; ++i) {
        if (Node* c = child.Get())
            c->anchoredPosition = {Random::Range(-1.5f, 1.5f), 0.f};
        co_await NextFrame{};
    }
    if (Node* c = child.Get())
        c->anchoredPosition = {0.f, 0.f};
    // Until this is cleared SetHP starts no further shake, so quick hits do not stack routines on
    // one icon.
    if (auto* s = me.Get())
        s->isHpIconAni = false;
}

} // namespace

int64_t BattleSoloSystem::ShotDamage(float firePower, float attackBonus, int64_t attack) {
    // The bonus is truncated before the fire power applies: attack 15 with bonus 0.1 gives 16, and
    // fire power 2 makes that 32, not 33.
    const int64_t boosted = static_cast<int64_t>(static_cast<float>(attack) * (1.f + attackBonus));
    return static_cast<int64_t>(firePower * static_cast<float>(boosted));
}

void BattleSoloSystem::DressHero(Node* under) const {
    if (!under)
        return;
    // The node itself is tried first, then its descendants, so both a hero's own node and a panel
    // that holds a hero can be passed.
    auto* hero = under->GetComponent<ObjectCharacter>();
    if (!hero)
        hero = under->GetComponentInChildren<ObjectCharacter>(true);
    if (!hero)
        return;
    const UserDatas& u = NetworkManager::Instance().UserData;
    hero->SetCharacter(u.skinID, u.shirtsID, u.pantsID, u.faceID, u.hairID, u.headID, u.decoID);
}

void BattleSoloSystem::Init(int64_t _hp) {
    if (mBattlePlayer)
        mBattlePlayer->Init();
    const UserDatas& u = NetworkManager::Instance().UserData;
    // The tutorial may fight before an account exists.
    if (u.memberUID != -1 && mBattlePlayer && MY_SEAT < static_cast<int>(mBattlePlayer->Characters.size()))
        if (ObjectCharacter* hero = mBattlePlayer->Characters[MY_SEAT])
            DressHero(hero->node);
    MaxHP = HP = _hp;
    // Set directly, so the bar starts full instead of easing up from the previous fight's value.
    current_hp_rate = 1.f;
    SP = 0.f;
    SuperPowerEndTime = ServerTime::MinValue();
    fire_count = 0;
    current_fire_type = u.fireType();
    fire_max_count = BattlePlayer::GetAttackCount(current_fire_type);
    if (mBattlePlayer) {
        mBattlePlayer->InitAttackCountGauge(MY_SEAT, current_fire_type);
        mBattlePlayer->SetCharacterAttackCount(MY_SEAT, 0);
    }
    SetActive(HPIcon, HP > 0);
}

void BattleSoloSystem::OnUpdate() {
    // At 60 frames per second the 0.06 set by a tap runs out on the fourth frame after it. Taps
    // before that are dropped, not queued.
    input_delay_timer = std::max(0.f, input_delay_timer - Time::deltaTime);
    if (!InputBlock && input_delay_timer <= 0.f && InputArea && InputArea->activeInHierarchy() &&
        kit::TappedThisFrame(InputArea, mCamera))
        OnInput();
    HPUIUpdate();
    SuperPowerUIUpdate();
}

void BattleSoloSystem::OnInput() {
    fire_count += 1;
    int64_t damage = 0;
    // With fire_max_count 2 the first tap only charges and leaves damage at 0; the second fires
    // and puts the count back to 0.
    if (fire_count >= fire_max_count) {
        const UserDatas& u = NetworkManager::Instance().UserData;
        BuffList& buffs = BuffList::Instance();
        int64_t d = std::max<int64_t>(1, u.GetCurrentStatL(EquipDB::EQUIP_STAT_ATK));
        const float roll = Random::Range(0.f, 100.f);
        // The stat is in percent and the buff is a fraction: a stat of 10 and a buff of 0.05 make
        // a limit of 15 on the 0 to 100 roll.
        if (roll <= u.GetCurrentStatF(EquipDB::EQUIP_STAT_CRI_RATE) +
                        100.f * buffs.GetBuffPower(BuffList::BUFF_TYPE_CRITICAL_RATE_POINT))
            d += u.GetCurrentStatL(EquipDB::EQUIP_STAT_CRI_ATK);
        if (isSuperPowerRunning()) {
            d += u.GetCurrentStatL(EquipDB::EQUIP_STAT_SP);
            // Kept at the maximum so that the next tap fires again. The first tap after the super
            // power therefore fires too, and only then does charging restart.
            fire_count = fire_max_count;
        } else {
            // At 2.5 a shot, 40 shots fill an empty gauge.
            if (HP > 0)
                SP = std::clamp(SP + SPAddAmount, 0.f, 100.f);
            fire_count = 0;
        }
        damage = ShotDamage(BuffList::GetFirePower(current_fire_type), buffs.GetBuffPower(BuffList::BUFF_TYPE_ATTACK_POINT),
                            d);
    }
    if (mBattlePlayer) {
        // Fire type 3 lands three bullets of a third each.
        const int64_t perBullet = current_fire_type == 3 ? damage / 3 : damage;
        // The bullet may land after this object is gone, hence the reference. The amount is fixed
        // at the tap and the callback's own argument is ignored; for type 3 a damage of 100 takes
        // 33 per landing.
        BehaviourRef<BattleSoloSystem> self(this);
        mBattlePlayer->SetCharacterFire(true, MY_SEAT, damage, current_fire_type, [self, perBullet](int64_t) {
            if (auto* s = self.Get())
                s->SetHP(s->HP - perBullet);
        });
        if (damage != 0)
            mBattlePlayer->SetCharacterAttackFire(MY_SEAT);
        else
            mBattlePlayer->SetCharacterAttackCount(MY_SEAT, fire_count);
    }
    input_delay_timer = INPUT_DELAY;
}

void BattleSoloSystem::SetHP(int64_t _hp) {
    const int64_t old = HP;
    HP = _hp;
    if (_hp <= 0) {
        HP = 0;
        SetActive(HPIcon, false);
    }
    // Only a real drop shakes the icon; further bullets on an empty bar leave HP at 0 and do
    // nothing here.
    if (HP < old && !isHpIconAni) {
        isHpIconAni = true;
        StartRoutine(IconShake(this, HPIcon));
    }
}

void BattleSoloSystem::SetMySuperPower() {
    // While the super power runs SP holds the time left, not a charge, so the running state is
    // checked as well.
    if (SP < 100.f || isSuperPowerRunning())
        return;
    SuperPowerEndTime = NetworkManager::Instance().GetServerNow().AddMillis(SUPER_POWER_MS);
    if (mBattlePlayer)
        mBattlePlayer->SetCharacterSuperPower(MY_SEAT);
    SetSuperPowerLabelActive();
    if (SPIconEffect) {
        SPIconEffect->node->SetActive(true);
        SPIconEffect->Play("SPEffectActive");
    }
}

void BattleSoloSystem::SetSuperPowerLabelActive() {
    if (!SPLabelActive)
        return;
    DressHero(SPLabelActive);
    if (auto* hero = SPLabelActive->GetComponentInChildren<ObjectCharacter>(true); hero && hero->Ani)
        hero->Ani->Play("CharacterAtk" + std::to_string(Random::Range(1, 8)) + "_2");
    SPLabelActive->SetActive(false);
    SPLabelActive->SetActive(true);
    if (auto* ani = SPLabelActive->GetComponent<Animator>())
        ani->Play("MessageSP" + std::to_string(Random::Range(1, 3)));
}

void BattleSoloSystem::SuperPowerUIUpdate() {
    const ServerTime now = NetworkManager::Instance().GetServerNow();
    if (isSuperPowerRunning() && (SuperPowerEndTime - now).count() < 0) {
        SuperPowerEndTime = ServerTime::MinValue();
        if (mBattlePlayer)
            mBattlePlayer->SetCharacterSuperPowerOff(MY_SEAT);
    }
    if (isSuperPowerRunning()) {
        const double left = static_cast<double>((SuperPowerEndTime - now).count());
        // The gauge doubles as a countdown: 2500 ms left of 5000 shows as 50.
        SP = static_cast<float>(std::clamp(left / SUPER_POWER_MS * 100.0, 0.0, 100.0));
    } else {
        const bool ready = SP >= 100.f;
        SetActive(SPIconOn, ready);
        SetActive(SPIconOff, !ready);
        if (SPIconEffect) {
            // The use burst plays out before the effect follows the button again.
            if (!SPIconEffect->IsPlaying("SPEffectActive"))
                SetActive(SPIconEffect->node, ready);
            if (ready && SPIconEffect->node->activeSelf() && !SPIconEffect->IsPlaying())
                SPIconEffect->Play("SPEffectIdle");
        }
    }
    if (SPGauge && SPArea)
        SPGauge->sizeDelta.y = std::clamp(SP / 100.f, 0.f, 1.f) * SPArea->GetSize().y;
}

void BattleSoloSystem::HPUIUpdate() {
    if (HPLabel)
        HPLabel->SetText(std::to_string(HP) + "/" + std::to_string(MaxHP));
    const float target = MaxHP > 0 ? static_cast<float>(HP) / static_cast<float>(MaxHP) : 0.f;
    // Closes a tenth of the gap per call: from 1 towards 0.5 it goes to 0.95, then 0.905.
    current_hp_rate += (target - current_hp_rate) * 0.1f;
    if (HPGauge && HPArea) {
        const float width = HPArea->GetSize().x * current_hp_rate;
        HPGauge->sizeDelta.x = width;
        // Below a width of 20 the icon slides right: width 10 puts it at 14.5 and width 0 at 22.
        // At exactly 20 the formula gives 7, the default base position, so there is no jump.
        if (HPIcon)
            HPIcon->anchoredPosition =
                width >= 20.f ? hpIcon_base_pos : Vector2{15.f * (1.f - width / 20.f) + 7.f, 0.f};
    }
}

void BattleSoloSystem::SetClear() {
    if (EffectFactory::Instance)
        EffectFactory::Instance->SetClear();
}

} // namespace hero

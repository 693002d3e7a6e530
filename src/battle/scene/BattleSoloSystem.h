#pragma once
#include <cstdint>
#include <string>

#include "clock/ServerTime.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Vector2.h"

namespace hero {

class Animator;
class BattlePlayer;
class Camera;
class Label;
class Node;

// A fight of the player's hero alone against one monster, decided on the device: taps become
// charges and shots from the player's stats, landing bullets lower the monster's hit points, and
// the hit-point bar and the super power gauge follow. Time limits, monster attacks and rewards
// belong to the owner, which calls OnUpdate every frame while the fight runs.
class BattleSoloSystem : public Behaviour {
public:
    // The player's hero sits in the middle seat of the row.
    static constexpr int MY_SEAT = 2;
    static constexpr float INPUT_DELAY = 0.06f;
    // The super power lasts this long whatever the player's upgrades.
    static constexpr int SUPER_POWER_MS = 5000;
    static constexpr int ICON_SHAKE_FRAMES = 5;

    Camera* mCamera = nullptr;
    Node* InputArea = nullptr;
    bool InputBlock = false;
    BattlePlayer* mBattlePlayer = nullptr;
    ServerTime SuperPowerEndTime = ServerTime::MinValue();
    int fire_count = 0;
    int fire_max_count = 2;
    int current_fire_type = 0;
    float input_delay_timer = 0.f;
    int64_t MaxHP = 1000;
    int64_t HP = 1000;
    float current_hp_rate = 1.f;
    Label* EnemyNameLabel = nullptr;
    Label* HPLabel = nullptr;
    Node* HPArea = nullptr;
    Node* HPGauge = nullptr;
    Node* HPIcon = nullptr;
    Vector2 hpIcon_base_pos{7.f, 0.f};
    float SP = 0.f;
    float SPAddAmount = 2.5f;
    Node* SPArea = nullptr;
    Node* SPGauge = nullptr;
    Node* SPIconOn = nullptr;
    Node* SPIconOff = nullptr;
    Animator* SPIconEffect = nullptr;
    Node* SPLabelActive = nullptr;
    bool isHpIconAni = false;

    void Init(int64_t _hp);
    // One frame of the fight, on the engine's frame time.
    void OnUpdate();
    void OnInput();
    void SetHP(int64_t _hp);
    bool isDead() const { return HP <= 0; }
    void SetMySuperPower();
    void SetClear();
    void HPUIUpdate();
    void SuperPowerUIUpdate();
    void SetSuperPowerLabelActive();

    bool isSuperPowerRunning() const { return !SuperPowerEndTime.IsMin(); }
    // Damage of a firing tap before the fire power: at least 1, plus the critical and super
    // power additions, times the attack bonus; in single precision, truncated.
    static int64_t ShotDamage(float firePower, float attackBonus, int64_t attack);

private:
    void DressHero(Node* under) const;
    int shakeFrames_ = -1; // frames of the icon shake left; -1 when it does not run
};

} // namespace hero

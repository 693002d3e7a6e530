#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/Vector2.h"

namespace hero {

class Animator;
class Image;
class Node;
class ObjectCharacter;
class ObjectEnemy;
struct EffectTemplate;
struct Sprite;

// The combatant row: up to five heroes attacking one monster. It plays attack poses, flies
// bullets to the monster, shows sparks, damage numbers and battle cries, keeps each seat's charge
// gauge and plays the monster's attacks on a seat. It decides nothing: callers pass the damage
// to show and hear when a bullet lands.
//
// Each hero figure sits in a seat container (its parent) holding "FireArea", optionally
// "AttackGaugeArea" (a "BG" and five gauge nodes) and optionally "SuperPower" (particles).
class BattlePlayer : public Behaviour {
public:
    static constexpr int SEAT_COUNT = 5;
    static constexpr int GAUGE_NODES = 5;
    static constexpr int POOL_SIZE = 50;
    static constexpr int POOL_SIZE_SMALL = 10;
    // Distances and speeds of the flight are in world units of 100 canvas units.
    static constexpr float WORLD_UNIT = 100.f;
    static constexpr float BULLET_SPEED = 15.f;
    static constexpr float BULLET_BASE_SCALE = 0.7f;
    static constexpr float DAMAGE_FORCE = 150.f;
    static constexpr float ENEMY_ATTACK_DELAY = 0.5f;

    static constexpr Color ColorAttackCountActive{0.22f, 0.72f, 1.f, 1.f};
    static constexpr Color ColorAttackCountInactive{0.5f, 0.5f, 0.5f, 1.f};

    static const std::array<const char*, 13> MESSAGES;
    static const std::array<const char*, 10> MESSAGES_HIT;
    static const std::array<const char*, 9> MESSAGES_MISS;
    static constexpr const char* MESSAGE_SUPER_POWER = "오";

    // Charges a fire type takes: 1 -> 1, 2 -> 2, 3 -> 3, 4 -> 5, anything else 2.
    static int GetAttackCount(int _type);

    using HitCallback = std::function<void(int64_t)>;

    // Templates (static, so the process-wide pool keys stay valid across scenes).
    const EffectTemplate* EffectBullet = nullptr;
    const EffectTemplate* EffectBullet1 = nullptr;
    const EffectTemplate* EffectBullet2 = nullptr;
    const EffectTemplate* EffectBullet3 = nullptr;
    const EffectTemplate* EffectBullet4 = nullptr;
    const EffectTemplate* EffectFire = nullptr;
    const EffectTemplate* EffectHit = nullptr;
    const EffectTemplate* EffectDamage = nullptr;
    const EffectTemplate* EffectMessage = nullptr;
    const EffectTemplate* EffectMessageEX = nullptr;
    const EffectTemplate* EffectFireGaugeBG = nullptr;
    const EffectTemplate* EffectPlayerHit = nullptr;
    std::vector<const Sprite*> MessageImgs;

    Node* BulletBase = nullptr;
    Node* DamageBase = nullptr;
    Node* MessageBase = nullptr;
    Node* FireBase = nullptr; // the flash layer

    std::vector<ObjectCharacter*> Characters;
    ObjectEnemy* Enemy = nullptr;

    // Filled by Init, one entry per seat.
    std::vector<Animator*> Animations;
    std::vector<Node*> FirePoints;
    std::vector<Node*> AttackCountNodeBG;
    std::vector<std::vector<Image*>> AttackCountNodes;
    std::vector<std::vector<Animator*>> AttackCountNodeEffects;

    Node* HitArea = nullptr;
    std::vector<Node*> HitPoints;

    std::array<int, SEAT_COUNT> ani_type{};
    std::array<std::string, SEAT_COUNT> anis{};
    std::array<int, SEAT_COUNT> fire_count{};

    void Init();
    void SetEnemy(ObjectEnemy* _enemy);
    void SetCharacterFire(bool _my_fire, int _pos, int64_t _damage, int _type, HitCallback _onHit);
    void InitAttackCountGauge(int _pos, int _type);
    void SetCharacterAttackCount(int _pos, int _count);
    void SetCharacterAttackFire(int _pos);
    void SetCharacterSuperPower(int _pos);
    void SetCharacterSuperPowerOff(int _pos);
    Routine EnemyAttackProcess(int _track, bool _isHit);
    void SetEnemyAttack(int _track, bool _isHit);
    void SetEnemyAttackEnd(int _track);
    Routine FireBullet(bool _my_bullet, int _pos, Node* _fire_point, Node* _hit_point, int64_t _damage, int _type,
                       HitCallback _onHit);
    void SetMessage(Node* _pos);
    void SetMessageHit(Node* _pos);
    void SetMessageMiss(Node* _pos);
    Node* GetEffectMessage(Node* _pos, const EffectTemplate* _obj);
    // Hides the bubbles on show that `bubble` overlaps.
    void DismissBubblesUnder(Node* bubble);
    // Moves a new damage number beside or above the numbers on show until it covers none.
    void StackDamageNumber(Node* number);
    // Places tried in turn, in steps of the number's size: where it landed, then beside, then up.
    static constexpr Vector2 STACK_PLACES[] = {{0.f, 0.f},  {1.f, 0.f},  {-1.f, 0.f}, {2.f, 0.f}, {-2.f, 0.f},
                                               {0.f, 1.f},  {1.f, 1.f},  {-1.f, 1.f}, {0.f, 2.f}, {1.f, 2.f},
                                               {-1.f, 2.f}, {0.f, 3.f}};
    // Wide enough that two numbers side by side never read as one.
    static constexpr float STACK_GAP = 26.f;
    void SetClear();
    void SetClearEnemy();

    // The template a fire type's bullets use.
    const EffectTemplate* BulletTemplate(int _type) const;
    // The seat container of a seat (the hero figure's parent), or null.
    Node* SeatContainer(int _pos) const;
    // Bullets in flight now (diagnostics and tests).
    int bulletsInFlight() const { return *bulletsInFlight_; }

    // Places a node at a world (canvas) point inside `parent`, whatever the parent's transform.
    static void PlaceAtWorld(Node* child, Node* parent, Vector2 world);

protected:
    void Update(float dt) override;

private:
    bool ValidSeat(int _pos) const { return _pos >= 0 && _pos < static_cast<int>(Characters.size()); }
    void Land(bool _my_bullet, Vector2 _target, int64_t _damage, const HitCallback& _onHit);
    Node* ShowBubble(Node* _pos, const EffectTemplate* _obj, const std::string& _text);
    std::shared_ptr<int> bulletsInFlight_ = std::make_shared<int>(0);
    // Which flight draws a pooled bullet now.
    std::unordered_map<const Node*, uint64_t> flightOwner_;
    uint64_t flightSerial_ = 0;
};

} // namespace hero

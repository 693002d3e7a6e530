/*
 * Drives the visible side of a fight: a shot goes from SetCharacterFire through one FireBullet
 * routine per bullet to Land, which draws the spark and the number and then calls the caller's
 * callback. Monster attacks run the other way, through EnemyAttackProcess to a seat's stars and
 * cry. Characters must be filled before Init, which sizes the per-seat lists from it, and SetEnemy
 * supplies the points that shots aim at. Effects are borrowed from the shared EffectFactory, so
 * each use sets parent, scale and rotation again before switching the node on. SetClear ends the
 * routines before it clears the pool.
 */
#include "battle/scene/BattlePlayer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/ScreenJobs.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/ParticleEffect.h"
#include "platform/engine/Random.h"
#include "platform/engine/Rigidbody2D.h"
#include "platform/engine/Time.h"
#include "platform/engine/UINode.h"
#include "presentation/EffectFactory.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/ObjectEnemy.h"
#include "services/SoundManager.h"

namespace hero {

// The size in the array's type has to match the number of strings. Lines are drawn by size(), so a
// size left too large would pad the end with null pointers, and ShowBubble would build a
// std::string from one.
const std::array<const char*, 13> BattlePlayer::MESSAGES = {
    "이얍!", "얍!", "아뵤!", "하앗!", "합!", "끼요옷", "찌요오옷", "정의의\n힘으로!", "받아라!", "이얏!",
    "모두의 힘을\n모아서!", "흡!", "흐음!"};
const std::array<const char*, 10> BattlePlayer::MESSAGES_HIT = {
    "으아아아악!", "당했다~~~", "아야", "끄아아아악!", "아 왜 나만", "않이!!!", "꾸에에에엑", "아 피했는데", "컥!",
    "어흑 마이깟"};
const std::array<const char*, 9> BattlePlayer::MESSAGES_MISS = {
    "어림도 없지!", "소용없다!!", "피했다!", "버텨냈다!", "안맞았지롱", "괜찮아 튕겨냈다", "눈도 깜짝 안한다!",
    "그건 제 잔상입니다", "샤샥!"};

namespace {

// Switched off and on so the effect's clip and particles start over.
void Restart(Node* n) {
    n->SetActive(false);
    n->SetActive(true);
}

// Places a pooled node under a layer with no rotation and the given scale.
void Adopt(Node* n, Node* layer, float scale) {
    // A pooled node still carries the transform of its last use, so both rotation and scale are
    // set again here.
    n->SetParent(layer);
    n->localRotation = 0.f;
    n->localScale = {scale, scale};
}

SoundManager* Sound() { return SoundManager::Instance; }

} // namespace

// The largest answer, 5, equals GAUGE_NODES, so each charge has a gauge mark to show it. A type
// with more charges would need more marks as well.
int BattlePlayer::GetAttackCount(int _type) {
    switch (_type) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 5;
    default: return 2;
    }
}

const EffectTemplate* BattlePlayer::BulletTemplate(int _type) const {
    switch (_type) {
    case 1: return EffectBullet1;
    case 2: return EffectBullet2;
    case 3: return EffectBullet3;
    case 4: return EffectBullet4;
    default: return EffectBullet;
    }
}

Node* BattlePlayer::SeatContainer(int _pos) const {
    if (!ValidSeat(_pos) || !Characters[static_cast<size_t>(_pos)])
        return nullptr;
    return Characters[static_cast<size_t>(_pos)]->node->parent();
}

// The parent is set first because the local position is worked out against it. With a parent at
// (100, 0) scaled by 2, world (300, 0) becomes local (100, 0). Without a parent, or when its
// matrix cannot be inverted (a zero scale, for example), the world point is used as the local one.
void BattlePlayer::PlaceAtWorld(Node* child, Node* parent, Vector2 world) {
    child->SetParent(parent);
    Affine2 inv;
    if (parent && parent->GetWorldMatrix().Inverse(inv))
        child->SetLocalPosition(inv.Apply(world));
    else
        child->SetLocalPosition(world);
}

// Registers the effect templates with the pool, then looks up each seat's parts by node name. Each
// list is assigned afresh, so a second call rebuilds the lists instead of appending to them.
void BattlePlayer::Init() {
    EffectFactory& pool = EffectFactory::Ensure();
    for (const EffectTemplate* t : {EffectBullet, EffectBullet1, EffectBullet2, EffectBullet3, EffectBullet4,
                                    EffectFire, EffectHit, EffectDamage, EffectMessage, EffectFireGaugeBG})
        pool.SetEffect(t, POOL_SIZE);
    pool.SetEffect(EffectMessageEX, POOL_SIZE_SMALL);
    pool.SetEffect(EffectPlayerHit, POOL_SIZE_SMALL);

    // One entry is made per seat even where the hero is null, so a seat number indexes all of
    // these lists alike and a missing part stays null.
    const size_t seats = Characters.size();
    Animations.assign(seats, nullptr);
    FirePoints.assign(seats, nullptr);
    AttackCountNodeBG.assign(seats, nullptr);
    AttackCountNodes.assign(seats, {});
    AttackCountNodeEffects.assign(seats, {});
    for (size_t i = 0; i < seats; ++i) {
        ObjectCharacter* hero = Characters[i];
        if (!hero)
            continue;
        // SetAni runs before Ani is read on the next line.
        hero->SetAni();
        Animations[i] = hero->Ani;
        Node* seat = hero->node->parent();
        if (!seat)
            continue;
        FirePoints[i] = seat->Find("FireArea");
        Node* gauge = seat->Find("AttackGaugeArea");
        if (!gauge)
            continue;
        // Gauge marks are recognised by their UINode component, at most GAUGE_NODES of them. Image
        // and Animator are pushed together, null or not, so index k means the same mark in both
        // lists.
        std::vector<UINode*> marks = gauge->GetComponentsInChildren<UINode>(true);
        for (size_t k = 0; k < marks.size() && k < static_cast<size_t>(GAUGE_NODES); ++k) {
            AttackCountNodes[i].push_back(marks[k]->node->GetComponent<Image>());
            AttackCountNodeEffects[i].push_back(marks[k]->node->GetComponent<Animator>());
        }
        AttackCountNodeBG[i] = gauge->Find("BG");
    }
}

// Replaces the target and its aiming points. Passing null clears them, after which aiming finds
// nothing and no bullet is started.
void BattlePlayer::SetEnemy(ObjectEnemy* _enemy) {
    Enemy = _enemy;
    HitPoints.clear();
    HitArea = nullptr;
    if (!_enemy)
        return;
    HitArea = _enemy->node->Find("HitArea");
    // The monster's own root may carry a UINode too; it is left out because it is not an aiming
    // point.
    for (UINode* mark : _enemy->node->GetComponentsInChildren<UINode>(true))
        if (mark->node != _enemy->node)
            HitPoints.push_back(mark->node);
    // Seat numbers index this list, so the names must sort in seat order: HitPoint0 first,
    // HitPoint4 last. The comparison is by text, so a HitPoint10 would sort before HitPoint2.
    std::stable_sort(HitPoints.begin(), HitPoints.end(), [](Node* a, Node* b) { return a->name < b->name; });
}

// Returns a hero to idle once its attack clip has ended. A non-empty entry in anis means an attack
// pose is being watched; clearing it keeps idle from being started again each frame.
void BattlePlayer::Update(float) {
    for (size_t i = 0; i < Animations.size() && i < anis.size(); ++i) {
        if (anis[i].empty() || !Animations[i])
            continue;
        if (!Animations[i]->IsPlaying(anis[i])) {
            Animations[i]->Play("CharacterIdle");
            anis[i].clear();
        }
    }
}

// Zero damage is the wind-up and only changes the pose; positive damage also fires. The callback
// runs once per bullet that lands, and not at all when the shot is refused or the routine is
// stopped by SetClear.
void BattlePlayer::SetCharacterFire(bool _my_fire, int _pos, int64_t _damage, int _type, HitCallback _onHit) {
    // Both limits are needed: ValidSeat checks against Characters, which may hold any number,
    // while ani_type and anis have exactly SEAT_COUNT entries.
    if (!ValidSeat(_pos) || _pos >= SEAT_COUNT || !Characters[static_cast<size_t>(_pos)])
        return;
    const size_t p = static_cast<size_t>(_pos);
    ObjectCharacter* hero = Characters[p];
    // A hero whose isHit() is true neither poses nor fires, so a caller must not wait for the
    // callback of such a shot.
    if (hero->isHit())
        return;
    // The wind-up draws a new pose number and the shot that follows reuses it, so both halves
    // match: pose 1 winds up with CharacterAtk1_2 and fires with CharacterAtk1_1. A shot with no
    // wind-up before it, where the number is still 0, draws its own.
    if (_damage == 0 || ani_type[p] == 0)
        ani_type[p] = Random::Range(1, ObjectCharacter::ATTACK_POSES + 1);
    anis[p] = "CharacterAtk" + std::to_string(ani_type[p]) + "_" + (_damage == 0 ? "2" : "1");
    if (p < Animations.size() && Animations[p]) {
        Animations[p]->Stop();
        Animations[p]->Play(anis[p]);
    }
    if (_damage <= 0)
        return;

    // A seat without a FireArea fires from the hero figure itself.
    Node* fire = p < FirePoints.size() ? FirePoints[p] : nullptr;
    if (!fire)
        fire = hero->node;
    auto aim = [this](int idx) -> Node* {
        if (idx >= 0 && idx < static_cast<int>(HitPoints.size()))
            return HitPoints[static_cast<size_t>(idx)];
        // A target with fewer aiming points than seats is aimed at as a whole.
        return HitArea ? HitArea : (Enemy ? Enemy->node : nullptr);
    };
    // Type 3 fires three bullets that share the damage by whole-number division: 100 gives three
    // of 33. The two extra ones aim at the neighbours' points, and an end seat takes the two
    // nearest: seat 2 aims at 1, 3 and 2, seat 0 at 1, 2 and 0. The callback then runs three
    // times, with 33 each time.
    if (_type == 3) {
        _damage /= 3;
        int a = _pos - 1, b = _pos + 1;
        if (_pos == 0) {
            a = 1;
            b = 2;
        } else if (_pos == 4) {
            a = 3;
            b = 2;
        }
        for (int extra : {a, b})
            if (Node* target = aim(extra))
                StartRoutine(FireBullet(_my_fire, _pos, fire, target, _damage, _type, _onHit));
    }
    if (Node* target = aim(_pos))
        StartRoutine(FireBullet(_my_fire, _pos, fire, target, _damage, _type, _onHit));

    Node* seat = hero->node->parent();
    // The flash takes the seat's anchored position as it stands, which is right only while
    // FireBase and the seats' parent share one frame. Type 1 shows no flash.
    if (_type != 1 && seat && FireBase && EffectFactory::Instance)
        if (Node* flash = EffectFactory::Instance->GetEffect(EffectFire)) {
            // The template's own scale: the flash's clip scales the instance as it plays.
            Adopt(flash, FireBase, 1.f);
            flash->anchoredPosition = seat->anchoredPosition;
            Restart(flash);
        }
    SetMessage(seat);
}

// Flies one bullet, or shows one beam, and then calls Land. The callback is taken by value because
// the routine goes on over later frames, after the caller's own copy may be gone.
Routine BattlePlayer::FireBullet(bool _my_bullet, int _pos, Node* _fire_point, Node* _hit_point, int64_t _damage,
                                 int _type, HitCallback _onHit) {
    if (!EffectFactory::Instance || !_fire_point || !_hit_point)
        co_return;
    Node* bullet = EffectFactory::Instance->GetEffect(BulletTemplate(_type));
    if (!bullet)
        co_return;
    // The node may be destroyed during the flight, so the loop asks this reference again after
    // each wait instead of keeping the raw pointer.
    NodeRef bulletRef(bullet);
    // A pool that wraps hands a bullet still in flight to a newer shot: the older flight then
    // stops drawing it but still lands its damage.
    const uint64_t flight = ++flightSerial_;
    // Serials start at 1, so the 0 that the map yields for an unknown node matches no flight. An
    // older flight therefore stays shut out even after the newer one has erased its entry.
    flightOwner_[bullet] = flight;
    if (SoundManager* s = Sound()) {
        const AudioClip* clip = Random::Range(0, 2) == 0 ? s->EFFECT_HERO_FIRE_START_1 : s->EFFECT_HERO_FIRE_START_2;
        if (_my_bullet)
            s->PlayEffects(clip);
        else
            s->PlayEffectEnv(clip);
    }

    Vector2 start = _fire_point->GetWorldPosition();
    // The muzzle point is scattered by up to 10 canvas units on each axis; a beam starts exactly
    // at the fire point.
    if (_type != 1)
        start += Vector2{Random::Range(-0.1f, 0.1f), Random::Range(-0.1f, 0.1f)} * WORLD_UNIT;
    Node* layer = BulletBase ? BulletBase : node;
    // Switched off while it is moved and reset, so the effect starts over at the muzzle and not
    // where its last use ended.
    bullet->SetActive(false);
    PlaceAtWorld(bullet, layer, start);
    bullet->localScale = {1.f, 1.f};
    bullet->localRotation = 0.f;
    bullet->SetActive(true);

    Vector2 target = _hit_point->GetWorldPosition() +
                     Vector2{Random::Range(-0.3f, 0.3f), Random::Range(-0.2f, 0.2f)} * WORLD_UNIT;
    Vector2 toTarget = target - start;
    const float distance = toTarget.Length();
    // When start and target coincide there is no direction to normalise, so straight down stands
    // in and a division by zero is avoided.
    const Vector2 direction = distance > 1e-4f ? toTarget / distance : Vector2{0.f, -1.f};

    // The angle is measured from the x axis while the sprite points up, hence the 90 degrees taken
    // off: a target straight above gives 90 - 90 = 0, one to the right gives -90. A beam lands at
    // once, with no frames of flight.
    if (_type == 1) {
        // A beam: its up axis turns toward the target and it reaches all the way there.
        bullet->localRotation = std::atan2(direction.y, direction.x) * 57.29578f - 90.f;
        if (distance > 1.f)
            bullet->sizeDelta.y = distance;
        Land(_my_bullet, target, _damage, _onHit);
        co_return;
    }

    // Counted while flying. A stopped routine's frame is freed later, maybe after this row: the
    // guard keeps the counter alive itself.
    struct InFlight {
        std::shared_ptr<int> n;
        explicit InFlight(std::shared_ptr<int> c) : n(std::move(c)) { ++*n; }
        ~InFlight() { --*n; }
    } inFlight(bulletsInFlight_);
    // Flies until it reaches the target's height (or would pass the target), growing as it comes.
    Vector2 pos = start;
    for (;;) {
        Vector2 left = target - pos;
        // Going down, only the height is compared. Otherwise the dot product of the way left and
        // the direction is used: it is positive while the target is ahead and turns to zero or
        // less once it is reached or passed, so a long frame cannot carry the bullet on for ever.
        bool before = direction.y < 0.f ? pos.y > target.y : (left.x * direction.x + left.y * direction.y) > 0.f;
        if (distance <= 1e-4f || !before)
            break;
        co_await NextFrame{};
        // 15 world units a second is 1500 canvas units: a target 600 away is reached in about 0.4
        // seconds.
        pos += direction * (BULLET_SPEED * WORLD_UNIT * Time::deltaTime);
        Node* b = bulletRef.Get();
        // The position has already moved on, so a flight that lost its node still lands at the
        // proper time.
        if (!b || flightOwner_[b] != flight)
            continue;
        PlaceAtWorld(b, layer, pos);
        float remaining = (target - pos).Length();
        // Grows from about 0.7 at the start through 1.2 halfway to about 1.7 at the target. The
        // division is safe from zero because the loop has already ended for a tiny distance.
        float s = (distance - remaining) / distance + BULLET_BASE_SCALE;
        b->localScale = {s, s};
    }
    // Only the flight that still owns the node may hide it; otherwise it would blank a newer
    // shot's bullet.
    if (Node* b = bulletRef.Get(); b && flightOwner_[b] == flight) {
        b->SetActive(false);
        flightOwner_.erase(b);
    }
    Land(_my_bullet, target, _damage, _onHit);
}

// Each visual part is skipped on its own when its layer or pool is absent, but the callback is
// still called, so the caller's count of landed hits does not depend on what could be drawn.
void BattlePlayer::Land(bool _my_bullet, Vector2 _target, int64_t _damage, const HitCallback& _onHit) {
    EffectFactory* pool = EffectFactory::Instance;
    if (pool && HitArea)
        if (Node* spark = pool->GetEffect(EffectHit)) {
            Rect r = HitArea->GetLocalRect();
            Adopt(spark, HitArea, 1.f);
            spark->SetLocalPosition({Random::Range(r.x, r.x + r.width), Random::Range(r.y, r.y + r.height)});
            Restart(spark);
        }
    if (pool && DamageBase)
        if (Node* number = pool->GetEffect(EffectDamage)) {
            number->SetActive(false);
            PlaceAtWorld(number, DamageBase, _target);
            // The player's own hits show numbers half as large again as the others'.
            float scale = _my_bullet ? 1.5f : 1.f;
            number->localScale = {scale, scale};
            number->localRotation = 0.f;
            if (Label* text = number->GetComponentInChildren<Label>(true))
                text->SetText(std::to_string(_damage));
            // The text and scale have to be set by now, because stacking measures the drawn size;
            // doing it before the restart means the number first appears in its final place.
            StackDamageNumber(number);
            Restart(number);
            if (auto* body = number->GetComponent<Rigidbody2D>()) {
                // A reused body would keep the speed of its last flight, so it is zeroed before
                // the new push, which points nearly straight up.
                body->velocity = {};
                Vector2 push = Vector2{Random::Range(-0.1f, 0.1f), 1.f}.Normalized();
                body->AddForce(push * (DAMAGE_FORCE * WORLD_UNIT));
            }
        }
    if (Enemy)
        Enemy->SetPlayHit();
    if (_onHit)
        _onHit(_damage);
}

// Tries STACK_PLACES in order and stops at the first free one. When all are covered the number
// stays at the last place tried, three heights above where it landed.
void BattlePlayer::StackDamageNumber(Node* number) {
    // Numbers land on the same few points: one that would cover a number still showing goes
    // beside it, or above when both sides are taken. Side by side they rise in columns and
    // never cross; one above another can be caught up by the newer, faster one.
    Label* mine = number->GetComponent<Label>();
    Node* layer = number->parent();
    if (!mine || !layer)
        return;
    auto textSize = [](const Node& n, const Label& l) {
        const Vector2 d = l.GetDrawnSize();
        return Vector2{d.x * std::abs(n.localScale.x), d.y * std::abs(n.localScale.y)};
    };
    const Vector2 size = textSize(*number, *mine);
    // Reads the number's position anew on each call, since the loop below moves it between tries.
    // Hidden, destroyed and almost faded numbers do not block a place.
    auto covers = [&] {
        const Vector2 at = number->GetWorldPosition();
        for (const auto& other : layer->children()) {
            if (other.get() == number || !other->activeSelf() || other->IsDestroyed())
                continue;
            const Label* l = other->GetComponent<Label>();
            if (!l || l->color.a <= 0.05f)
                continue;
            const Vector2 o = other->GetWorldPosition();
            const Vector2 os = textSize(*other, *l);
            // Two boxes overlap when twice the distance of their positions is less than the sum of
            // their sizes, on both axes. Two numbers 80 wide overlap sideways while less than 80
            // apart.
            if (std::abs(o.x - at.x) * 2.f < size.x + os.x && std::abs(o.y - at.y) * 2.f < size.y + os.y)
                return true;
        }
        return false;
    };
    const Vector2 base = number->anchoredPosition;
    // A number 80 wide steps sideways by 80 + 26 = 106 units, and upwards by exactly its own
    // height.
    const Vector2 step{size.x + STACK_GAP, size.y};
    for (const Vector2 k : STACK_PLACES) {
        number->anchoredPosition = {base.x + k.x * step.x, base.y + k.y * step.y};
        if (!covers())
            return;
    }
}

void BattlePlayer::InitAttackCountGauge(int _pos, int _type) {
    if (_pos < 0 || _pos >= static_cast<int>(AttackCountNodeBG.size()) || !AttackCountNodeBG[static_cast<size_t>(_pos)])
        return;
    const size_t p = static_cast<size_t>(_pos);
    const int a = GetAttackCount(_type);
    // Each mark takes 12 units, plus 2 for the border, and the marks in use are centred on the
    // panel. Three charges give a width of 38 and marks at -12, 0 and 12; five give 62 and marks
    // from -24 to 24.
    AttackCountNodeBG[p]->sizeDelta = {12.f * static_cast<float>(a) + 2.f, 15.f};
    for (size_t i = 0; i < AttackCountNodes[p].size(); ++i) {
        Image* img = AttackCountNodes[p][i];
        if (!img)
            continue;
        const int k = static_cast<int>(i);
        img->node->SetActive(k < a);
        if (k < a)
            img->node->anchoredPosition.x = static_cast<float>(6 - 6 * a + 12 * k);
    }
}

// Colours the first _count marks as charged, so 2 lights marks 0 and 1. Zero greys all of them and
// a count above the marks lights all. Which marks are visible is left to InitAttackCountGauge.
void BattlePlayer::SetCharacterAttackCount(int _pos, int _count) {
    if (_pos < 0 || _pos >= static_cast<int>(AttackCountNodes.size()))
        return;
    const size_t p = static_cast<size_t>(_pos);
    for (size_t i = 0; i < AttackCountNodes[p].size(); ++i) {
        const bool charged = static_cast<int>(i) < _count;
        Animator* fx = i < AttackCountNodeEffects[p].size() ? AttackCountNodeEffects[p][i] : nullptr;
        // A mark that is charged again stops blinking from the previous shot.
        if (charged && fx && fx->IsPlaying())
            fx->Stop();
        if (Image* img = AttackCountNodes[p][i])
            img->color = charged ? ColorAttackCountActive : ColorAttackCountInactive;
    }
}

void BattlePlayer::SetCharacterAttackFire(int _pos) {
    if (_pos < 0 || _pos >= static_cast<int>(AttackCountNodes.size()))
        return;
    const size_t p = static_cast<size_t>(_pos);
    // Replays the clip the mark last used, or its start clip if it has none yet.
    for (Animator* fx : AttackCountNodeEffects[p])
        if (fx && !fx->currentClip().empty())
            fx->Play(fx->currentClip());
        else if (fx && !fx->playOnStart.empty())
            fx->Play(fx->playOnStart);
    Node* bg = AttackCountNodeBG[p];
    if (!bg || !EffectFactory::Instance)
        return;
    if (Node* flash = EffectFactory::Instance->GetEffect(EffectFireGaugeBG)) {
        Adopt(flash, bg, 1.f);
        flash->SetAsFirstSibling();
        // The size is read from the panel at this moment, so the flash fits the width
        // InitAttackCountGauge gave it for the current fire type.
        flash->sizeDelta = bg->GetSize();
        flash->anchoredPosition = {};
        Restart(flash);
    }
}

// The sound plays even when the seat has no SuperPower node. While the particles play, SetMessage
// shows the super power cry in place of a random one.
void BattlePlayer::SetCharacterSuperPower(int _pos) {
    kit::PlayEffect(&SoundManager::EFFECT_HERO_SP);
    Node* seat = SeatContainer(_pos);
    Node* sp = seat ? seat->Find("SuperPower") : nullptr;
    if (!sp)
        return;
    sp->SetActive(true);
    if (auto* fx = sp->GetComponent<ParticleEffect>()) {
        fx->Clear(true);
        fx->Play(true);
    }
}

// Stops the particles but leaves the node active.
void BattlePlayer::SetCharacterSuperPowerOff(int _pos) {
    Node* seat = SeatContainer(_pos);
    Node* sp = seat ? seat->Find("SuperPower") : nullptr;
    if (auto* fx = sp ? sp->GetComponent<ParticleEffect>() : nullptr)
        fx->Stop(true);
}

// The monster starts its attack at once; the stars, cry and hit state follow after
// ENEMY_ATTACK_DELAY. The stars appear for a hit and a miss alike, and only a hit puts the hero in
// the hit state.
Routine BattlePlayer::EnemyAttackProcess(int _track, bool _isHit) {
    if (!ValidSeat(_track) || !Characters[static_cast<size_t>(_track)])
        co_return;
    ObjectCharacter* hero = Characters[static_cast<size_t>(_track)];
    if (Enemy)
        Enemy->SetPlayAttack(hero->node);
    co_await WaitForSeconds{ENEMY_ATTACK_DELAY};
    Node* seat = SeatContainer(_track);
    if (seat && EffectFactory::Instance)
        if (Node* fx = EffectFactory::Instance->GetEffect(EffectPlayerHit)) {
            Adopt(fx, seat, 1.f);
            // The stars circle over the head.
            fx->anchoredPosition = {0.f, seat->GetSize().y * 0.38f};
            Restart(fx);
        }
    if (_isHit) {
        kit::PlayEffect(&SoundManager::EFFECT_HERO_DAMAGE);
        SetMessageHit(seat);
        hero->SetHit();
    } else {
        SetMessageMiss(seat);
    }
}

// Run as a routine of this object, so SetClear also cancels an attack still waiting out its delay.
void BattlePlayer::SetEnemyAttack(int _track, bool _isHit) { StartRoutine(EnemyAttackProcess(_track, _isHit)); }

void BattlePlayer::SetEnemyAttackEnd(int _track) {
    if (ValidSeat(_track) && Characters[static_cast<size_t>(_track)])
        Characters[static_cast<size_t>(_track)]->SetHitEnd();
}

// Takes a bubble from the pool and places it, without text or restart; ShowBubble adds those. The
// seat's anchored position is used directly, so the message layer must share the seats' frame.
Node* BattlePlayer::GetEffectMessage(Node* _pos, const EffectTemplate* _obj) {
    if (!_pos || !EffectFactory::Instance)
        return nullptr;
    Node* bubble = EffectFactory::Instance->GetEffect(_obj);
    if (!bubble)
        return nullptr;
    bubble->SetParent(MessageBase ? MessageBase : node);
    bubble->anchoredPosition = _pos->anchoredPosition + Vector2{static_cast<float>(Random::Range(-15, 15)),
                                                                120.f + static_cast<float>(Random::Range(0, 30))};
    bubble->localRotation = 0.f;
    float s = Random::Range(0.7f, 1.1f);
    bubble->localScale = {s, s};
    if (!MessageImgs.empty())
        if (Image* bg = bubble->GetComponent<Image>())
            bg->sprite = MessageImgs[static_cast<size_t>(Random::Range(0, static_cast<int>(MessageImgs.size())))];
    // Comes after position and scale are set, because the overlap is measured on the bubble's
    // final screen rectangle.
    DismissBubblesUnder(bubble);
    return bubble;
}

void BattlePlayer::DismissBubblesUnder(Node* bubble) {
    // A new cry ends the ones it would cover, so every bubble on show can be read.
    Node* layer = bubble->parent();
    if (!layer)
        return;
    const Rect mine = bubble->GetScreenRect();
    for (const auto& other : layer->children()) {
        if (other.get() == bubble || !other->activeSelf() || other->IsDestroyed())
            continue;
        const Rect r = other->GetScreenRect();
        if (r.x < mine.x + mine.width && mine.x < r.x + r.width && r.y < mine.y + mine.height && mine.y < r.y + r.height)
            other->SetActive(false);
    }
}

// The label is expected on the first child of the bubble's first child. If it is not there, the
// bubble still shows, with its text untouched.
Node* BattlePlayer::ShowBubble(Node* _pos, const EffectTemplate* _obj, const std::string& _text) {
    Node* bubble = GetEffectMessage(_pos, _obj);
    if (!bubble)
        return nullptr;
    Node* inner = bubble->childCount() > 0 ? bubble->GetChild(0) : nullptr;
    Node* textNode = inner && inner->childCount() > 0 ? inner->GetChild(0) : nullptr;
    if (Label* text = textNode ? textNode->GetComponent<Label>() : nullptr)
        text->SetText(_text);
    Restart(bubble);
    return bubble;
}

void BattlePlayer::SetMessage(Node* _pos) {
    if (!_pos)
        return;
    Node* sp = _pos->Find("SuperPower");
    ParticleEffect* fx = sp ? sp->GetComponent<ParticleEffect>() : nullptr;
    if (fx && fx->isPlaying()) {
        ShowBubble(_pos, EffectMessage, MESSAGE_SUPER_POWER);
        return;
    }
    // About half of the ordinary attacks stay silent, while the super power cry above is shown
    // each time.
    if (Random::Range(0, 100) < 50)
        return;
    ShowBubble(_pos, EffectMessage, MESSAGES[static_cast<size_t>(Random::Range(0, static_cast<int>(MESSAGES.size())))]);
}

void BattlePlayer::SetMessageHit(Node* _pos) {
    const char* line = MESSAGES_HIT[static_cast<size_t>(Random::Range(0, static_cast<int>(MESSAGES_HIT.size())))];
    // The clip is started after ShowBubble has restarted the node, so that the restart does not
    // undo the choice. A null seat yields no bubble and nothing is played.
    if (Node* bubble = ShowBubble(_pos, EffectMessageEX, line))
        if (auto* ani = bubble->GetComponent<Animator>())
            ani->Play("MessageFadeOutHit");
}

void BattlePlayer::SetMessageMiss(Node* _pos) {
    const char* line = MESSAGES_MISS[static_cast<size_t>(Random::Range(0, static_cast<int>(MESSAGES_MISS.size())))];
    if (Node* bubble = ShowBubble(_pos, EffectMessageEX, line))
        if (auto* ani = bubble->GetComponent<Animator>())
            ani->Play("MessageFadeOutMiss");
}

// Routines stop first, so no bullet goes on using nodes the pool is about to clear. Bullets in
// flight never land and their callbacks are not called. The flight serial is not reset, so later
// flights keep unique numbers.
void BattlePlayer::SetClear() {
    StopAllRoutines();
    flightOwner_.clear();
    if (EffectFactory::Instance)
        EffectFactory::Instance->SetClear();
}

// Land puts its sparks under HitArea, so hiding the children there removes them from the monster.
void BattlePlayer::SetClearEnemy() {
    if (!HitArea)
        return;
    for (const auto& child : HitArea->children())
        child->SetActive(false);
}

} // namespace hero

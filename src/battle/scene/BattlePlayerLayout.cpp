/*
 * Builds the node trees that BattlePlayer works on: the row of seats with its effect layers, a
 * monster figure, and a stage that shows a single hero. The two sides are tied together by node
 * names and UINode marks, which Init and SetEnemy search for, so a name changed here must change
 * there too. Creation order among siblings decides what draws on top. The builders call neither
 * Init nor SetEnemy; parts are picked up only once those run, after the tree is complete.
 */
#include "battle/scene/BattlePlayerLayout.h"

#include <cmath>

#include "battle/scene/BattleEffects.h"
#include "battle/scene/BattlePlayer.h"
#include "battle/scene/BattleSoloSystem.h"
#include "kit/LayoutBuilder.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/ParticleEffect.h"
#include "platform/engine/Resources.h"
#include "platform/engine/UINode.h"
#include "presentation/ObjAniEnemyHit.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/ObjectEnemy.h"
#include "presentation/ParticleImage.h"

namespace hero {

namespace {

// Anchored to all four corners with no extra size, a layer always covers its parent exactly.
// Sibling layers therefore share one frame, and an anchored position read in one is valid in
// another.
Node* Layer(Node* parent, const char* name) {
    Node* n = Node::Create(name, parent);
    n->anchorMin = {0.f, 0.f};
    n->anchorMax = {1.f, 1.f};
    n->sizeDelta = {};
    return n;
}

// The panel is made before the marks so that they draw over it. It carries no UINode, which keeps
// Init from counting it as a mark.
void BuildGauge(Node* seat) {
    Node* area = Node::Create("AttackGaugeArea", seat);
    area->anchoredPosition = {0.f, -18.f};
    area->sizeDelta = {64.f, 15.f};
    Node* bg = Node::Create("BG", area);
    bg->sizeDelta = {62.f, 15.f};
    auto* bgImg = bg->AddComponent<Image>();
    bgImg->color = Color(0.08f, 0.1f, 0.18f, 0.85f);
    bgImg->raycastTarget = false;
    for (int i = 0; i < BattlePlayer::GAUGE_NODES; ++i) {
        Node* n = Node::Create("Count" + std::to_string(i), area);
        n->sizeDelta = {10.f, 11.f};
        // The marks stand at -24, -12, 0, 12 and 24, the same places InitAttackCountGauge gives a
        // type with five charges.
        n->anchoredPosition = {static_cast<float>(-24 + 12 * i), 0.f};
        n->AddComponent<UINode>()->ID = i;
        auto* img = n->AddComponent<Image>();
        img->color = BattlePlayer::ColorAttackCountInactive;
        img->raycastTarget = false;
        auto* ani = n->AddComponent<Animator>();
        AnimationClip blink;
        blink.name = "CountBlink";
        blink.length = 0.3f;
        // Half a sine wave: the scale goes from 1 to 1.4 at 0.15 seconds and back to 1 at 0.3, so
        // the mark ends at its normal size.
        blink.sample = [](Node& node, float t) {
            float s = 1.f + 0.4f * std::sin(t / 0.3f * 3.1415927f);
            node.localScale = {s, s};
        };
        ani->AddClip(std::move(blink));
        // Besides starting the blink, this name is what SetCharacterAttackFire falls back on when
        // the mark has no current clip.
        ani->playOnStart = "CountBlink";
    }
}

} // namespace

// A shallow arch from left to right with its top in the middle. The place in the list is the seat
// number, and the monster's aiming points run left to right in the same order.
std::vector<Vector2> BattlePlayerLayout::FiveSeats() {
    return {{-250.f, 180.f}, {-125.f, 220.f}, {0.f, 240.f}, {125.f, 220.f}, {250.f, 180.f}};
}

// Characters gets one hero per entry in options.seats, in that order, so list index and seat
// number agree.
BattlePlayer* BattlePlayerLayout::Build(Node* parent, const std::string& name, const Options& options) {
    Node* root = Layer(parent, name.c_str());
    root->name = name;
    auto* row = root->AddComponent<BattlePlayer>();
    BattleEffects::Assign(*row);
    Node* seats = Layer(root, "Seats");
    for (size_t i = 0; i < options.seats.size(); ++i) {
        Node* seat = Node::Create("Seat" + std::to_string(i), seats);
        seat->anchoredPosition = options.seats[i];
        seat->sizeDelta = ObjectCharacter::FIGURE_SIZE * options.figureScale;
        // Made before the figure, so the aura draws behind the hero.
        if (options.withSuperPower) {
            Node* sp = Node::Create("SuperPower", seat);
            sp->anchoredPosition = {0.f, 90.f * options.figureScale};
            sp->sizeDelta = Vector2{230.f, 260.f} * options.figureScale;
            auto* aura = sp->AddComponent<Image>();
            aura->SetSprite("Effect/super_power");
            aura->color.a = 0.f;
            aura->raycastTarget = false;
            auto* fx = sp->AddComponent<ParticleEffect>();
            fx->looping = true;
            sp->AddComponent<ParticleImage>();
        }
        // The figure is placed half the seat's height below its centre, on the bottom edge. Being
        // a direct child of the seat matters: BattlePlayer finds the seat as the hero node's
        // parent.
        ObjectCharacter* hero = ObjectCharacter::CreateFigure(seat, "Character", {0.f, -seat->sizeDelta.y * 0.5f},
                                                              options.figureScale);
        hero->node->anchorMin = hero->node->anchorMax = {0.5f, 0.5f};
        row->Characters.push_back(hero);
        Node* fire = Node::Create("FireArea", seat);
        fire->anchoredPosition = FIRE_AREA_POS * options.figureScale;
        fire->sizeDelta = {8.f, 8.f};
        if (options.withGauge)
            BuildGauge(seat);
        // The same clip that BattlePlayer's Update returns to after an attack.
        if (Animator* ani = hero->node->GetComponent<Animator>())
            ani->playOnStart = "CharacterIdle";
    }
    // The monster stands between the heroes and the effects, which draw over both in this
    // order: bullets, flashes, bubbles, numbers.
    Layer(root, ENEMY_BASE);
    row->BulletBase = Layer(root, "BulletBase");
    row->FireBase = Layer(root, "FireBase");
    // Bubbles and flashes are placed by the seats' anchored positions: their layers share the
    // seats' frame.
    row->MessageBase = Layer(root, "MessageBase");
    row->DamageBase = Layer(root, "DamageBase");
    return row;
}

// Builds the monster from a sprite name, with optional "_hit" and "_dead" variants. The clips move
// the body child and not the root, so the root keeps the position given by the caller. Their
// functions hold raw pointers to nodes under that root, which must live as long as the clips do.
ObjectEnemy* BattlePlayerLayout::BuildEnemy(Node* parent, const std::string& name, const std::string& sprite,
                                            Vector2 pos, Vector2 size) {
    Node* root = Node::Create(name, parent);
    root->anchoredPosition = pos;
    root->sizeDelta = size;
    Node* body = Node::Create("Body", root);
    body->anchorMin = {0.f, 0.f};
    body->anchorMax = {1.f, 1.f};
    body->sizeDelta = {};
    auto* img = body->AddComponent<Image>();
    img->SetSprite(sprite);
    img->raycastTarget = false;

    auto* enemy = root->AddComponent<ObjectEnemy>();
    auto* ani = root->AddComponent<Animator>();
    AnimationClip idle;
    idle.name = enemy->AniIdle;
    idle.length = 1.6f;
    idle.loop = true;
    // Bobs 6 units up and down, starting and ending at 0 so the loop has no jump. The scale is
    // written too, which clears whatever stretch an attack or a hit left on the body.
    idle.sample = [body](Node&, float t) {
        body->anchoredPosition = {0.f, 6.f * std::sin(t / 1.6f * 6.2831853f)};
        body->localScale = {1.f, 1.f};
    };
    ani->AddClip(std::move(idle));
    AnimationClip attack;
    attack.name = enemy->AniAttack;
    attack.length = 0.7f;
    attack.sample = [body](Node&, float t) {
        // Rears up, then lunges at the heroes above.
        float k = t / 0.7f;
        // The body sinks to -20 by 0.35 seconds, rises to 40 at 0.525 and is back at -20 at 0.7.
        float lift = k < 0.5f ? -20.f * (k / 0.5f) : -20.f + 60.f * std::sin((k - 0.5f) / 0.5f * 3.1415927f);
        body->anchoredPosition = {0.f, lift};
        float s = 1.f + 0.08f * std::sin(k * 3.1415927f);
        body->localScale = {s, s};
    };
    // Fires just inside the clip's 0.7 seconds. The line is looked up by name when the event runs,
    // because its node is only created further down.
    attack.events.push_back({0.69f, "", [root] {
                                 if (Node* line = root->Find("AttackLine"))
                                     line->SetActive(false);
                             }});
    ani->AddClip(std::move(attack));
    enemy->Ani = ani;
    ani->playOnStart = enemy->AniIdle;

    Node* line = Node::Create("AttackLine", root);
    // With the pivot at the bottom centre, the line grows and turns from the monster's end.
    line->pivot = {0.5f, 0.f};
    line->sizeDelta = {18.f, 420.f};
    auto* lineImg = line->AddComponent<Image>();
    lineImg->color = Color(1.f, 0.25f, 0.2f, 0.7f);
    lineImg->raycastTarget = false;
    line->SetActive(false);
    enemy->ImgAttackLine = line;

    Node* flash = Node::Create("HitFlash", root);
    flash->anchorMin = {0.f, 0.f};
    flash->anchorMax = {1.f, 1.f};
    flash->sizeDelta = {};
    auto* flashImg = flash->AddComponent<Image>();
    // A figure with its own flinch frame shows it on a hit; others flash a tinted copy.
    const bool ownHitFrame = Resources::LoadSprite(sprite + "_hit") != nullptr;
    flashImg->SetSprite(ownHitFrame ? sprite + "_hit" : sprite);
    flashImg->color = Color(1.f, 1.f, 1.f, 0.f);
    flashImg->raycastTarget = false;
    auto* flashAni = flash->AddComponent<Animator>();
    AnimationClip hit;
    hit.name = "Hit";
    hit.length = 0.15f;
    // An own flinch frame stays opaque for the first 60 percent, 0.09 seconds, then fades: at 80
    // percent its alpha is 0.5. The tinted copy fades evenly from 0.7. Meanwhile the body is
    // squashed to 1.04 wide by 0.96 high and eases back to normal.
    hit.sample = [flashImg, body, ownHitFrame](Node&, float t) {
        float k = t / 0.15f;
        flashImg->color = ownHitFrame ? Color(1.f, 1.f, 1.f, k < 0.6f ? 1.f : (1.f - k) / 0.4f)
                                      : Color(1.f, 0.55f, 0.5f, 0.7f * (1.f - k));
        body->localScale = {1.f + 0.04f * (1.f - k), 1.f - 0.04f * (1.f - k)};
    };
    // Makes sure the flash ends fully transparent even if the last sample falls short of the
    // clip's end.
    hit.events.push_back({0.15f, "", [flashImg] { flashImg->color.a = 0.f; }});
    flashAni->AddClip(std::move(hit));
    flash->AddComponent<ObjAniEnemyHit>();

    // ImgDead is set only when a "_dead" sprite exists, so a user of it has to allow for a figure
    // without one.
    if (Resources::LoadSprite(sprite + "_dead")) {
        Node* dead = Node::Create("DeadFrame", root);
        dead->anchorMin = {0.f, 0.f};
        dead->anchorMax = {1.f, 1.f};
        dead->sizeDelta = {};
        auto* deadImg = dead->AddComponent<Image>();
        deadImg->SetSprite(sprite + "_dead");
        deadImg->raycastTarget = false;
        dead->SetActive(false);
        enemy->ImgDead = dead;
    }

    Node* area = Node::Create("HitArea", root);
    // Sparks are scattered over this rectangle, so it covers only the middle 60 percent: a 400 by
    // 300 monster gets 240 by 180.
    area->sizeDelta = size * 0.6f;
    // One aiming point per seat, marked with a UINode so that SetEnemy finds it. Any other UINode
    // put under the monster would be taken for an aiming point too. A monster 400 wide gets them
    // at -120, -60, 0, 60 and 120.
    for (int i = 0; i < BattlePlayer::SEAT_COUNT; ++i) {
        Node* p = Node::Create("HitPoint" + std::to_string(i), root);
        p->sizeDelta = {10.f, 10.f};
        p->anchoredPosition = {size.x * (-0.3f + 0.15f * static_cast<float>(i)), size.y * 0.05f};
        p->AddComponent<UINode>()->ID = i;
    }
    return enemy;
}

// Builds the full row of five and hides all but one seat, so seat numbers, gauges and aiming
// points work as in a full row. The monster is not built here; enemyBase is the layer meant to
// hold it, between the heroes and the effects.
BattlePlayerLayout::SoloStage BattlePlayerLayout::BuildSoloStage(Node* screen, Vector2 heroSeat,
                                                               const std::string& nameNode, float nameY) {
    SoloStage out;
    out.stage = LayoutBuilder(screen).Fill("Stage").node();
    Options options;
    options.seats = FiveSeats();
    // Only the place of the shown seat changes; its index stays MY_SEAT.
    options.seats[BattleSoloSystem::MY_SEAT] = heroSeat;
    options.figureScale = 1.f;
    out.row = Build(out.stage, "BattlePlayer", options);
    for (int seat = 0; seat < BattlePlayer::SEAT_COUNT; ++seat) {
        Node* container = out.row->SeatContainer(seat);
        if (!container)
            continue;
        if (seat == BattleSoloSystem::MY_SEAT) {
            // The name hangs under the seat container, so it moves and hides together with the
            // seat.
            out.nickname = LayoutBuilder(container).UserText(nameNode, {0.f, nameY}, {220.f, 34.f}, 24, Color::White(),
                                                             TextAnchor::MiddleCenter);
            out.nickname->fontStyle = FontStyle::Bold;
            out.nickname->horizontalOverflow = TextOverflow::Overflow;
        }
        container->SetActive(seat == BattleSoloSystem::MY_SEAT);
    }
    out.enemyBase = out.row->node->Find(ENEMY_BASE);
    return out;
}

} // namespace hero

// The boss screen's layout: background, the boss's name, bar and the clock, the hero in the middle
// seat below the boss figure, taunt bubbles, the super power gauge and banner, the start banners,
// the attack flash and the win and fail panels. 720x1280 portrait units, from the parent's centre.
#include <algorithm>
#include <cmath>

#include "battle/BattleRoomInfo.h"
#include "battle/scene/BattlePlayer.h"
#include "battle/scene/BattlePlayerLayout.h"
#include "battle/scene/BattleSoloSystem.h"
#include "battle/scene/BossBattle.h"
#include "kit/LayoutBuilder.h"
#include "kit/PopupManager.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Button.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Resources.h"
#include "platform/engine/UINode.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/ObjectEnemy.h"
#include "presentation/ObjectPlayOnEnable.h"

namespace hero {

namespace {

const Color kInk = Color::FromBytes(60, 45, 35);
const Color kBar = Color::FromBytes(10, 14, 30, 220);

// The boss ladder's monsters, each with its own figure.
constexpr int BOSS_MONSTER_IDS[] = {2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010};
constexpr Vector2 MONSTER_POS{0.f, 120.f};
constexpr Vector2 MONSTER_SIZE{460.f, 460.f};
// The hero's seat, below the boss.
constexpr Vector2 HERO_SEAT{0.f, -300.f};

// Thin calls on the kit's layout builder, one parent at a time.
Node* Box(Node* parent, const std::string& name, Vector2 pos, Vector2 size) {
    return LayoutBuilder(parent).Panel(name, pos, size).node();
}
Node* Stretch(Node* parent, const std::string& name) { return LayoutBuilder(parent).Fill(name).node(); }
Image* Picture(Node* parent, const std::string& name, const std::string& sprite, Vector2 pos, Vector2 size,
               Color color = Color::White()) {
    return LayoutBuilder(parent).Picture(name, sprite, pos, size, color).image;
}
Label* Text(Node* parent, const std::string& name, const std::string& text, Vector2 pos, Vector2 size, int fontSize,
            Color color = Color::White(), TextAnchor alignment = TextAnchor::MiddleCenter) {
    return LayoutBuilder(parent).Text(name, text, pos, size, fontSize, color, alignment);
}
// For what the server names (the boss, its lines, the player's nickname): drawn as given.
Label* UserText(Node* parent, const std::string& name, Vector2 pos, Vector2 size, int fontSize,
                Color color = Color::White(), TextAnchor alignment = TextAnchor::MiddleCenter) {
    return LayoutBuilder(parent).UserText(name, pos, size, fontSize, color, alignment);
}
Button* TextButton(Node* parent, const std::string& name, const std::string& sprite, const std::string& text,
                   Vector2 pos, Vector2 size, int fontSize, std::function<void()> onClick) {
    return LayoutBuilder(parent).TextButton(name, sprite, text, pos, size, fontSize, std::move(onClick));
}

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

void AddClip(Animator* ani, const std::string& name, float length, std::function<void(Node&, float)> sample,
             bool loop = false) {
    AnimationClip clip;
    clip.name = name;
    clip.length = length;
    clip.loop = loop;
    clip.sample = std::move(sample);
    ani->AddClip(std::move(clip));
}

Animator* Banner(Node* root, const char* name, const char* clip, const std::string& text, Color colour) {
    Label* label = Text(root, name, text, {0.f, 60.f}, {680.f, 140.f}, 96, colour);
    label->fontStyle = FontStyle::Bold;
    auto* ani = label->node->AddComponent<Animator>();
    AddClip(ani, clip, 1.f, [label, colour](Node& n, float t) {
        const float in = Clamp01(t / 0.25f);
        const float s = 0.4f + 0.6f * (1.f - (1.f - in) * (1.f - in));
        n.localScale = {s, s};
        Color c = colour;
        c.a = t < 0.7f ? 1.f : 1.f - Clamp01((t - 0.7f) / 0.3f);
        label->color = c;
    });
    label->node->SetActive(false);
    return ani;
}

Node* SpeechBubble(Node* parent, const char* name, Vector2 pos) {
    Node* bubble = Box(parent, name, pos, {300.f, 110.f});
    Image* box = Picture(bubble, "Box", "UI/Battle/messagebox_1", {}, {300.f, 110.f});
    Label* text = UserText(box->node, "Text", {0.f, 8.f}, {270.f, 80.f}, 26, kInk);
    text->fontStyle = FontStyle::Bold;
    auto* ani = bubble->AddComponent<Animator>();
    AddClip(ani, "EnemyMessagePop", 2.6f, [box, text](Node& n, float t) {
        const float in = Clamp01(t / 0.18f);
        n.localScale = {0.6f + 0.4f * in, 0.6f + 0.4f * in};
        const float a = t < 2.2f ? 1.f : 1.f - Clamp01((t - 2.2f) / 0.4f);
        box->color.a = a;
        text->color.a = a;
    });
    auto* play = bubble->AddComponent<ObjectPlayOnEnable>();
    play->clip = "EnemyMessagePop";
    play->hideOnEnd = true;
    bubble->SetActive(false);
    return bubble;
}

void BuildHud(BattleSoloSystem* solo, BossBattle* scene, Node* root) {
    Image* top = Picture(root, "HPBase", "", {0.f, 575.f}, {700.f, 110.f}, kBar);
    solo->EnemyNameLabel = UserText(top->node, "EnemyNameLabel", {-150.f, 28.f}, {380.f, 44.f}, 30, Color::White(),
                                               TextAnchor::MiddleLeft);
    solo->EnemyNameLabel->fontStyle = FontStyle::Bold;
    scene->UILabelTimer = Text(top->node, "UILabelTimer", "30.00", {250.f, 28.f}, {180.f, 44.f}, 34,
                                          Color::FromBytes(255, 226, 90), TextAnchor::MiddleRight);
    scene->UILabelTimer->fontStyle = FontStyle::Bold;

    Image* area = Picture(top->node, "HPArea", "", {0.f, -22.f}, {640.f, 34.f}, Color::FromBytes(50, 20, 28));
    solo->HPArea = area->node;
    Image* gauge = Picture(area->node, "HPGauge", "", {}, {640.f, 34.f}, Color::FromBytes(226, 52, 64));
    gauge->node->anchorMin = gauge->node->anchorMax = {0.f, 0.5f};
    gauge->node->pivot = {0.f, 0.5f};
    solo->HPGauge = gauge->node;
    Node* icon = Box(gauge->node, "HPIcon", {7.f, 0.f}, {44.f, 44.f});
    icon->anchorMin = icon->anchorMax = {1.f, 0.5f};
    Picture(icon, "Icon", "Effect/hit_spark", {}, {44.f, 44.f}, Color::FromBytes(255, 210, 120));
    solo->HPIcon = icon;
    solo->HPLabel = Text(area->node, "HPLabel", "0/0", {}, {640.f, 34.f}, 22, Color::White());
    solo->HPLabel->fontStyle = FontStyle::Bold;
}

void BuildSuperPower(BattleSoloSystem* solo, BossBattle* scene, Node* root) {
    Image* area = Picture(root, "SPArea", "", {318.f, -380.f}, {44.f, 220.f}, kBar);
    solo->SPArea = area->node;
    Image* gauge = Picture(area->node, "SPGauge", "", {}, {44.f, 0.f}, Color::FromBytes(90, 200, 255));
    gauge->node->anchorMin = gauge->node->anchorMax = {0.5f, 0.f};
    gauge->node->pivot = {0.5f, 0.f};
    solo->SPGauge = gauge->node;

    Button* button = TextButton(root, "BtnSuperPower", "UI/Common/button_blue", "", {300.f, -560.f},
                                           {130.f, 130.f}, 24, [scene] { scene->SetMySuperPower(); });
    Node* btn = button->node;
    Image* on = Picture(btn, "SPIconOn", "Effect/super_power", {}, {120.f, 120.f});
    Text(on->node, "Label", "SP", {}, {120.f, 60.f}, 40, Color::White())->fontStyle = FontStyle::Bold;
    solo->SPIconOn = on->node;
    Image* off = Picture(btn, "SPIconOff", "Effect/super_power", {}, {120.f, 120.f},
                                    Color::FromBytes(90, 90, 90, 200));
    Text(off->node, "Label", "SP", {}, {120.f, 60.f}, 40, Color::FromBytes(170, 170, 170));
    solo->SPIconOff = off->node;
    Image* fx = Picture(btn, "SPIconEffect", "Effect/hit_spark", {}, {170.f, 170.f},
                                   Color::FromBytes(140, 220, 255, 180));
    fx->raycastTarget = false;
    auto* fxAni = fx->node->AddComponent<Animator>();
    AddClip(fxAni, "SPEffectIdle", 1.2f, [fx](Node& n, float t) {
        n.localRotation = 300.f * t / 1.2f;
        fx->color.a = 0.45f + 0.25f * std::sin(t / 1.2f * 6.2831853f);
    }, true);
    AddClip(fxAni, "SPEffectActive", 0.6f, [fx](Node& n, float t) {
        const float k = t / 0.6f;
        n.localScale = {1.f + 1.5f * k, 1.f + 1.5f * k};
        fx->color.a = 1.f - k;
    });
    fxAni->onClipEnd = [node = fx->node](const std::string& clip) {
        if (clip == "SPEffectActive")
            node->localScale = {1.f, 1.f};
    };
    fx->node->SetActive(false);
    solo->SPIconEffect = fxAni;

    // The banner announcing the hero's super power.
    Node* banner = Box(root, "SPLabelActive", {-150.f, 420.f}, {380.f, 62.f});
    Image* bg = Picture(banner, "BG", "UI/Character/Color/item_color_0", {}, {380.f, 62.f});
    Label* name = Text(bg->node, "Name", "슈퍼파워!", {40.f, 0.f}, {280.f, 50.f}, 26, Color::White(),
                                  TextAnchor::MiddleLeft);
    name->fontStyle = FontStyle::Bold;
    ObjectCharacter::CreateFigure(banner, "Character", {-150.f, -40.f}, 0.38f);
    auto* ani = banner->AddComponent<Animator>();
    for (int k = 1; k <= 2; ++k)
        AddClip(ani, "MessageSP" + std::to_string(k), 2.2f, [bg, name, k](Node& n, float t) {
            const float in = Clamp01(t / 0.25f);
            n.anchoredPosition.x = -150.f + (k == 1 ? -1.f : 1.f) * 300.f * (1.f - in);
            const float a = t < 1.8f ? 1.f : 1.f - Clamp01((t - 1.8f) / 0.4f);
            bg->color.a = a;
            name->color.a = a;
        });
    ani->onClipEnd = [banner](const std::string&) {
        banner->anchoredPosition.x = -150.f;
        banner->SetActive(false);
    };
    banner->SetActive(false);
    solo->SPLabelActive = banner;
}

void BuildEffects(BossBattle* scene, Node* root) {
    Image* flash = Picture(root, "EnemyAttackEffect", "", {}, {720.f, 1280.f}, Color(1.f, 0.f, 0.f, 0.f));
    flash->raycastTarget = false;
    auto* ani = flash->node->AddComponent<Animator>();
    auto add = [&](const char* name, Color c, float peak) {
        AddClip(ani, name, 0.6f, [flash, c, peak](Node&, float t) {
            Color k = c;
            k.a = peak * (1.f - Clamp01(t / 0.6f));
            flash->color = k;
        });
    };
    add("EnemyAttackBGMy", Color(1.f, 0.1f, 0.1f, 1.f), 0.55f);
    add("EnemyAttackBGMiss", Color(1.f, 1.f, 1.f, 1.f), 0.18f);
    ani->onClipEnd = [n = flash->node](const std::string&) { n->SetActive(false); };
    flash->node->SetActive(false);
    scene->EnemyAttackEffect = ani;

    Image* dead = Picture(root, "EnemyDeadEffect", "Effect/hit_spark", MONSTER_POS, {560.f, 560.f},
                                     Color::FromBytes(255, 230, 150));
    dead->raycastTarget = false;
    auto* deadAni = dead->node->AddComponent<Animator>();
    AddClip(deadAni, "EnemyDead", 1.5f, [dead](Node& n, float t) {
        const float k = Clamp01(t / 1.5f);
        n.localScale = {0.3f + 1.6f * k, 0.3f + 1.6f * k};
        n.localRotation = 90.f * k;
        dead->color.a = 1.f - k;
    });
    deadAni->onClipEnd = [n = dead->node](const std::string&) { n->SetActive(false); };
    dead->node->SetActive(false);
    scene->EnemyDeadEffect = deadAni;

    scene->LabelReady = Banner(root, "LabelReady", "MessageReady", "준비!", Color::FromBytes(255, 226, 90));
    scene->LabelStart = Banner(root, "LabelStart", "MessageStart", "보스 등장!", Color::FromBytes(255, 120, 80));
    scene->LabelStart->onClipEnd = [n = scene->LabelStart->node](const std::string&) { n->SetActive(false); };
}

// A dimmed full-screen panel with a window in the middle.
Node* Panel(Node* root, const char* name, const char* title, Color titleColour, Node** window) {
    Node* panel = Stretch(root, name);
    LayoutBuilder(panel).Dim(0.65f);
    Image* w = Picture(panel, "Window", "UI/Common/popup_bg", {0.f, 0.f}, {620.f, 820.f});
    w->raycastTarget = true;
    Label* t = Text(w->node, "Title", title, {0.f, 330.f}, {560.f, 90.f}, 64, titleColour);
    t->fontStyle = FontStyle::Bold;
    *window = w->node;
    panel->SetActive(false);
    return panel;
}

void BuildResult(BossBattle* scene, Node* root) {
    Node* w = nullptr;
    scene->ResultBase = Panel(root, "ResultBase", "보스 처치!", Color::FromBytes(230, 150, 20), &w);
    scene->ResultCharacter = ObjectCharacter::CreateFigure(w, "ResultCharacter", {-140.f, -20.f}, 0.9f);
    Image* box = Picture(w, "ResultBoxImg", "UI/Box/box_1_1", {150.f, 150.f}, {150.f, 150.f});
    scene->ResultBoxImg = box;
    Picture(w, "GoldIcon", "UI/Common/icon_gold", {70.f, 20.f}, {54.f, 54.f});
    scene->UILabelRewardGold =
        Text(w, "UILabelRewardGold", "0", {180.f, 20.f}, {160.f, 50.f}, 34, kInk, TextAnchor::MiddleLeft);
    scene->UILabelRewardGold->fontStyle = FontStyle::Bold;
    Picture(w, "CashIcon", "UI/Common/icon_cash", {70.f, -60.f}, {54.f, 54.f});
    scene->UILabelRewradCash =
        Text(w, "UILabelRewradCash", "0", {180.f, -60.f}, {160.f, 50.f}, 34, kInk, TextAnchor::MiddleLeft);
    scene->UILabelRewradCash->fontStyle = FontStyle::Bold;

    Node* buttons = Box(w, "BtnResultReward", {0.f, -300.f}, {580.f, 110.f});
    TextButton(buttons, "BtnGetReward", "UI/Common/button_yellow", "보상 받기", {-145.f, 0.f},
                          {260.f, 96.f}, 32, [scene] { scene->GetReward(); });
    Button* ad = TextButton(buttons, "BtnGetRewardAD", "UI/Common/button_blue", "광고 보고 2배", {145.f, 0.f},
                                       {260.f, 96.f}, 30, [scene] { scene->GetRewardAD(); });
    (void)ad;
    buttons->SetActive(false);
    scene->BtnResultReward = buttons;
}

void BuildFail(BossBattle* scene, Node* root) {
    Node* w = nullptr;
    scene->FailBase = Panel(root, "FailBase", "시간 초과...", Color::FromBytes(110, 110, 140), &w);
    scene->FailCharacter = ObjectCharacter::CreateFigure(w, "FailCharacter", {0.f, -60.f}, 1.f);
    TextButton(w, "BtnFailExit", "UI/Common/button_yellow", "나가기", {0.f, -300.f}, {260.f, 96.f}, 34,
                          [scene] { scene->ExitScene(); });
}

} // namespace

BossBattle* BossBattle::Build(Node& root) {
    Node* screen = Stretch(&root, "BossRoot");
    auto* scene = screen->AddComponent<BossBattle>();
    auto* solo = screen->AddComponent<BattleSoloSystem>();
    scene->mBattleSystem = solo;
    solo->mCamera = Camera::ui();

    Image* bg = Picture(screen, "BackgroundImg", "UI/Battle/game_bg_1", {}, {720.f, 1280.f});
    bg->node->anchorMin = {0.f, 0.f};
    bg->node->anchorMax = {1.f, 1.f};
    bg->node->sizeDelta = {};
    scene->BackgroundImg = bg;
    BattleRoomInfo& room = BattleRoomInfo::Instance();
    // Refreshed per scene, so no picture outlives the resource cache it came from.
    for (int i = 1; i <= BattleRoomInfo::BG_COUNT; ++i)
        if (const Sprite* s = Resources::LoadSprite(BattleRoomInfo::BG_PATH + std::to_string(i)))
            room.BattleBGs[i] = s;

    // Taps count above the super power button.
    solo->InputArea = Box(screen, "InputArea", {0.f, 40.f}, {720.f, 1040.f});

    Node* stage = Stretch(screen, "Stage");
    BattlePlayerLayout::Options options;
    options.seats = BattlePlayerLayout::FiveSeats();
    options.seats[BattleSoloSystem::MY_SEAT] = HERO_SEAT;
    options.figureScale = 1.f;
    BattlePlayer* row = BattlePlayerLayout::Build(stage, "BattlePlayer", options);
    solo->mBattlePlayer = row;
    for (int seat = 0; seat < BattlePlayer::SEAT_COUNT; ++seat) {
        Node* container = row->SeatContainer(seat);
        if (!container)
            continue;
        if (seat == BattleSoloSystem::MY_SEAT) {
            Label* name = UserText(container, "Name", {0.f, -140.f}, {220.f, 34.f}, 24, Color::White());
            name->fontStyle = FontStyle::Bold;
            name->horizontalOverflow = TextOverflow::Overflow;
        }
        // The hero fights alone in the middle seat.
        container->SetActive(seat == BattleSoloSystem::MY_SEAT);
    }
    Node* enemyBase = row->node->Find(BattlePlayerLayout::ENEMY_BASE);
    Node* enemies = Box(enemyBase, "EnemysRoot", MONSTER_POS, MONSTER_SIZE);
    scene->EnemysRoot = enemies;
    for (int id : BOSS_MONSTER_IDS) {
        ObjectEnemy* enemy = BattlePlayerLayout::BuildEnemy(enemies, "Enemy" + std::to_string(id),
                                                            "UI/Boss/boss_list_img_" + std::to_string(id), {}, MONSTER_SIZE);
        enemy->node->AddComponent<UINode>()->ID = id;
    }
    Node* bubbles = Stretch(stage, "EnemyMessageBase");
    scene->EnemyMessage[0] = SpeechBubble(bubbles, "EnemyMessage0", {-190.f, 330.f});
    scene->EnemyMessage[1] = SpeechBubble(bubbles, "EnemyMessage1", {190.f, 330.f});
    scene->EnemyMessage[2] = SpeechBubble(bubbles, "EnemyMessage2", {0.f, 380.f});

    BuildHud(solo, scene, screen);
    BuildSuperPower(solo, scene, screen);
    BuildEffects(scene, screen);
    BuildResult(scene, screen);
    BuildFail(scene, screen);
    PopupManager::Create(&root);
    return scene;
}

} // namespace hero

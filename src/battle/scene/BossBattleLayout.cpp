// The boss screen's layout: background, the boss's name, bar and the clock, the hero in the middle
// seat below the boss figure, taunt bubbles, the super power gauge and banner, the start banners,
// the attack flash and the win and fail panels. 720x1280 portrait units, from the parent's centre.
#include <algorithm>
#include <cmath>

#include "battle/BattleRoomInfo.h"
#include "battle/scene/BattleHudLayout.h"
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
// The parent of the boss figures and the death effect both take this position, so a change here
// moves the two together.
constexpr Vector2 MONSTER_POS{0.f, 120.f};
constexpr Vector2 MONSTER_SIZE{460.f, 460.f};
// The hero's seat, below the boss.
constexpr Vector2 HERO_SEAT{0.f, -300.f};

// Builds the top bar and shares out its widgets: the boss's name and the HP bar go to the solo
// battle, the clock to the boss scene. The bar reaches 350 units to each side of its centre; the
// name's box covers x -340 to 40 and the clock's 160 to 340, so widening either one eats into the
// 120 units between them.
void BuildHud(BattleSoloSystem* solo, BossBattle* scene, Node* root) {
    Image* top = LayoutBuilder(root).Picture("HPBase", "", {0.f, 575.f}, {700.f, 110.f}, kBar).image;
    solo->EnemyNameLabel = LayoutBuilder(top->node).UserText("EnemyNameLabel", {-150.f, 28.f}, {380.f, 44.f}, 30, Color::White(),
                                               TextAnchor::MiddleLeft);
    solo->EnemyNameLabel->fontStyle = FontStyle::Bold;
    // The starting text is FIGHT_MS, 30000 ms, in seconds with two decimals; a different fight
    // length needs a different text here.
    scene->UILabelTimer = LayoutBuilder(top->node).Text("UILabelTimer", "30.00", {250.f, 28.f}, {180.f, 44.f}, 34,
                                          Color::FromBytes(255, 226, 90), TextAnchor::MiddleRight);
    scene->UILabelTimer->fontStyle = FontStyle::Bold;

    BattleHudLayout::HpBar bar = BattleHudLayout::BuildHpBar(top->node, "0/0");
    solo->HPArea = bar.area;
    solo->HPGauge = bar.gauge;
    solo->HPIcon = bar.icon;
    solo->HPLabel = bar.label;
}

// The gauge, its icons and its effect are handed to the solo battle, while the press is routed to
// the boss scene's SetMySuperPower.
void BuildSuperPower(BattleSoloSystem* solo, BossBattle* scene, Node* root) {
    // The last position, y -566, lies below the tap area made in Build, whose lower edge is at 40
    // - 1040 / 2 = -480.
    BattleHudLayout::SuperPower sp =
        BattleHudLayout::BuildSuperPower(root, {318.f, -380.f}, {44.f, 220.f}, {276.f, -566.f},
                                         [scene] { scene->SetMySuperPower(); }, BattleHudLayout::BurstEnd::Stay);
    solo->SPArea = sp.area;
    solo->SPGauge = sp.gauge;
    solo->SPIconOn = sp.iconOn;
    solo->SPIconOff = sp.iconOff;
    solo->SPIconEffect = sp.effect;

    // The banner announcing the hero's super power.
    solo->SPLabelActive =
        BattleHudLayout::BuildSuperPowerBanner(root, "SPLabelActive", {-150.f, 420.f}, {380.f, 62.f}, 26, "슈퍼파워!");
}

void BuildEffects(BossBattle* scene, Node* root) {
    // One animator carries both flashes, a red one and a white one, so the scene needs a single
    // pointer for them.
    scene->EnemyAttackEffect = BattleHudLayout::BuildAttackFlash(
        root, {{"EnemyAttackBGMy", Color(1.f, 0.1f, 0.1f, 1.f), 0.55f},
               {"EnemyAttackBGMiss", Color(1.f, 1.f, 1.f, 1.f), 0.18f}});
    scene->EnemyDeadEffect = BattleHudLayout::BuildDeadEffect(root, MONSTER_POS, {560.f, 560.f});

    scene->LabelReady = BattleHudLayout::BuildBanner(root, "LabelReady", "MessageReady", "준비!",
                                                     Color::FromBytes(255, 226, 90), 0.7f, 0.3f);
    scene->LabelStart = BattleHudLayout::BuildBanner(root, "LabelStart", "MessageStart", "보스 등장!",
                                                     Color::FromBytes(255, 120, 80), 0.7f, 0.3f);
    // The start banner switches itself off when a clip ends, whatever the clip's name. The lambda
    // holds the node of the very animator that stores it, not the scene.
    scene->LabelStart->onClipEnd = [n = scene->LabelStart->node](const std::string&) { n->SetActive(false); };
}

// A dimmed full-screen panel with a window in the middle.
Node* Panel(Node* root, const char* name, const char* title, Color titleColour, Node** window) {
    // Returns the outer node, which is the one to show and hide, and hands the window back through
    // `window` for the caller to fill. The dimming is added before the window so that it lies
    // behind it.
    Node* panel = LayoutBuilder(root).Fill(name).node();
    LayoutBuilder(panel).Dim(0.65f);
    Image* w = LayoutBuilder(panel).Picture("Window", "UI/Common/popup_bg", {0.f, 0.f}, {620.f, 820.f}).image;
    w->raycastTarget = true;
    Label* t = LayoutBuilder(w->node).Text("Title", title, {0.f, 330.f}, {560.f, 90.f}, 64, titleColour);
    t->fontStyle = FontStyle::Bold;
    *window = w->node;
    // Off from the start; callers go on adding widgets to the inactive window, and these appear
    // together with the panel.
    panel->SetActive(false);
    return panel;
}

// The amounts start as "0" and the box as a fixed picture; the pointers stored here are what the
// scene needs to put the real reward in.
void BuildResult(BossBattle* scene, Node* root) {
    Node* w = nullptr;
    scene->ResultBase = Panel(root, "ResultBase", "보스 처치!", Color::FromBytes(230, 150, 20), &w);
    scene->ResultCharacter = ObjectCharacter::CreateFigure(w, "ResultCharacter", {-140.f, -20.f}, 0.9f);
    Image* box = LayoutBuilder(w).Picture("ResultBoxImg", "UI/Box/box_1_1", {150.f, 150.f}, {150.f, 150.f}).image;
    scene->ResultBoxImg = box;
    // The icon spans x 43 to 97 and the left-aligned amount starts at 180 - 80 = 100, so the
    // number follows its icon after 3 units. The cash row repeats these x values 80 units lower.
    LayoutBuilder(w).Picture("GoldIcon", "UI/Common/icon_gold", {70.f, 20.f}, {54.f, 54.f});
    scene->UILabelRewardGold =
        LayoutBuilder(w).Text("UILabelRewardGold", "0", {180.f, 20.f}, {160.f, 50.f}, 34, kInk, TextAnchor::MiddleLeft);
    scene->UILabelRewardGold->fontStyle = FontStyle::Bold;
    LayoutBuilder(w).Picture("CashIcon", "UI/Common/icon_cash", {70.f, -60.f}, {54.f, 54.f});
    scene->UILabelRewradCash =
        LayoutBuilder(w).Text("UILabelRewradCash", "0", {180.f, -60.f}, {160.f, 50.f}, 34, kInk, TextAnchor::MiddleLeft);
    scene->UILabelRewradCash->fontStyle = FontStyle::Bold;

    // Both claim buttons share one holder, so a single SetActive shows or hides them. Centred at
    // -145 and 145 and 260 wide, they cover -275 to -15 and 15 to 275, which leaves 30 units
    // between them.
    Node* buttons = LayoutBuilder(w).Panel("BtnResultReward", {0.f, -300.f}, {580.f, 110.f}).node();
    LayoutBuilder(buttons).TextButton("BtnGetReward", "UI/Common/button_yellow", "보상 받기", {-145.f, 0.f},
                          {260.f, 96.f}, 32, [scene] { scene->GetReward(); });
    LayoutBuilder(buttons).TextButton("BtnGetRewardAD", "UI/Common/button_blue", "광고 보고 2배", {145.f, 0.f},
                                       {260.f, 96.f}, 30, [scene] { scene->GetRewardAD(); });
    buttons->SetActive(false);
    scene->BtnResultReward = buttons;
    // Kept outside the claim holder so that it can be shown on its own. It covers y -228 to -152,
    // above the holder's upper edge at -245, so it never overlaps the claim buttons.
    Button* exit = LayoutBuilder(w).TextButton("BtnResultExit", "UI/Common/button_gray", "나가기", {0.f, -190.f},
                                               {220.f, 76.f}, 30, [scene] { scene->ExitScene(); });
    exit->node->SetActive(false);
    scene->BtnResultExit = exit->node;
}

// Unlike on the win panel, the exit button is active from the start, so the player can leave as
// soon as this panel appears.
void BuildFail(BossBattle* scene, Node* root) {
    Node* w = nullptr;
    scene->FailBase = Panel(root, "FailBase", "시간 초과...", Color::FromBytes(110, 110, 140), &w);
    scene->FailCharacter = ObjectCharacter::CreateFigure(w, "FailCharacter", {0.f, -60.f}, 1.f);
    LayoutBuilder(w).TextButton("BtnFailExit", "UI/Common/button_yellow", "나가기", {0.f, -300.f}, {260.f, 96.f}, 34,
                          [scene] { scene->ExitScene(); });
}

} // namespace

// The scene controller and the solo battle sit on the same node, above the widgets they point to.
// The order of the calls is also the order of the children: the end panels come last because they
// have to cover the battle, so new battle widgets belong before them.
BossBattle* BossBattle::Build(Node& root) {
    Node* screen = LayoutBuilder(&root).Fill("BossRoot").node();
    auto* scene = screen->AddComponent<BossBattle>();
    auto* solo = screen->AddComponent<BattleSoloSystem>();
    scene->mBattleSystem = solo;
    solo->mCamera = Camera::ui();

    scene->BackgroundImg = BattleHudLayout::BuildBackground(screen);
    // The backgrounds go into a shared instance under the number that ends their path: i = 1 loads
    // BG_PATH + "1" into BattleBGs[1].
    BattleRoomInfo& room = BattleRoomInfo::Instance();
    // Refreshed per scene, so no picture outlives the resource cache it came from.
    for (int i = 1; i <= BattleRoomInfo::BG_COUNT; ++i)
        if (const Sprite* s = Resources::LoadSprite(BattleRoomInfo::BG_PATH + std::to_string(i)))
            room.BattleBGs[i] = s;

    // Taps count above the super power button.
    solo->InputArea = LayoutBuilder(screen).Panel("InputArea", {0.f, 40.f}, {720.f, 1040.f}).node();

    const BattlePlayerLayout::SoloStage arena = BattlePlayerLayout::BuildSoloStage(screen, HERO_SEAT, "Name", -140.f);
    Node* stage = arena.stage;
    solo->mBattlePlayer = arena.row;
    // This node carries the boss's offset and size, so each figure below it can stay at its own
    // zero position.
    Node* enemies = LayoutBuilder(arena.enemyBase).Panel("EnemysRoot", MONSTER_POS, MONSTER_SIZE).node();
    scene->EnemysRoot = enemies;
    // The figures are stacked on one spot, one for each monster ID. The ID also picks the picture:
    // 2001 loads "UI/Boss/boss_list_img_2001", so a new boss needs both an entry in the list and a
    // picture of that name.
    for (int id : BOSS_MONSTER_IDS) {
        ObjectEnemy* enemy = BattlePlayerLayout::BuildEnemy(enemies, "Enemy" + std::to_string(id),
                                                            "UI/Boss/boss_list_img_" + std::to_string(id), {}, MONSTER_SIZE);
        // Ties the figure to its monster, so it can be found by ID rather than by its place among
        // the children.
        enemy->node->AddComponent<UINode>()->ID = id;
    }
    Node* bubbles = LayoutBuilder(stage).Fill("EnemyMessageBase").node();
    // The boss's lines are the server's text, drawn as given.
    constexpr auto AsGiven = BattleHudLayout::BubbleText::AsGiven;
    // Bubbles 0 and 1 mirror each other at x -190 and 190; bubble 2 sits between them, 50 units
    // higher.
    scene->EnemyMessage[0] = BattleHudLayout::BuildSpeechBubble(bubbles, "EnemyMessage0", {-190.f, 330.f}, AsGiven);
    scene->EnemyMessage[1] = BattleHudLayout::BuildSpeechBubble(bubbles, "EnemyMessage1", {190.f, 330.f}, AsGiven);
    scene->EnemyMessage[2] = BattleHudLayout::BuildSpeechBubble(bubbles, "EnemyMessage2", {0.f, 380.f}, AsGiven);

    BuildHud(solo, scene, screen);
    BuildSuperPower(solo, scene, screen);
    BuildEffects(scene, screen);
    BuildResult(scene, screen);
    BuildFail(scene, screen);
    // Created on the outer root and after the screen, so popups are siblings of BossRoot and not
    // part of it.
    PopupManager::Create(&root);
    return scene;
}

} // namespace hero

// The tutorial's layout: the training ground, the enemy's bar (ObjUI1), the super power gauge and
// button with its pointer (ObjUI2), the hero in the middle seat, the instructor's bubble at the
// bottom and the hint bubble at the top, the intro banner and the attack and death effects.
// 720x1280 portrait units, from the parent's centre.
#include <algorithm>
#include <cmath>

#include "battle/scene/BattleHudLayout.h"
#include "battle/scene/BattlePlayer.h"
#include "battle/scene/BattlePlayerLayout.h"
#include "battle/scene/BattleSoloSystem.h"
#include "kit/LayoutBuilder.h"
#include "kit/ObjDialogNode.h"
#include "kit/PopupManager.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Button.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/ObjectEnemy.h"
#include "title/TutorialScene.h"

namespace hero {

namespace {

const Color kBar = Color::FromBytes(10, 14, 30, 220);
constexpr Vector2 ENEMY_POS{0.f, 80.f};
constexpr Vector2 ENEMY_SIZE{420.f, 420.f};
constexpr Vector2 HERO_SEAT{0.f, -230.f};
constexpr Vector2 SP_BUTTON_POS{270.f, -250.f};

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// The enemy's name and bar across the top.
Node* BuildEnemyBar(BattleSoloSystem* solo, Node* root) {
    Image* top = LayoutBuilder(root).Picture("ObjUI1", "", {0.f, 575.f}, {700.f, 110.f}, kBar).image;
    solo->EnemyNameLabel = LayoutBuilder(top->node).Text("EnemyNameLabel", "훈련용 적", {0.f, 28.f}, {640.f, 44.f}, 30);
    solo->EnemyNameLabel->fontStyle = FontStyle::Bold;
    BattleHudLayout::HpBar bar = BattleHudLayout::BuildHpBar(top->node, "0/0");
    solo->HPArea = bar.area;
    solo->HPGauge = bar.gauge;
    solo->HPIcon = bar.icon;
    solo->HPLabel = bar.label;
    return top->node;
}

// The super power gauge and button, and the pointer at the button.
Node* BuildSuperPower(BattleSoloSystem* solo, TutorialScene* scene, Node* root) {
    Node* ui = LayoutBuilder(root).Fill("ObjUI2").node();
    BattleHudLayout::SuperPower sp =
        BattleHudLayout::BuildSuperPower(ui, SP_BUTTON_POS + Vector2{-95.f, 0.f}, {36.f, 200.f}, SP_BUTTON_POS,
                                         [scene] { scene->SetMySuperPower(); }, BattleHudLayout::BurstEnd::Stay);
    solo->SPArea = sp.area;
    solo->SPGauge = sp.gauge;
    scene->BtnSuperPower = sp.button;
    solo->SPIconOn = sp.iconOn;
    solo->SPIconOff = sp.iconOff;
    solo->SPIconEffect = sp.effect;

    // The pointer bobs above the button on real time, so it moves while the game is paused.
    Node* guide = LayoutBuilder(ui).Panel("GuideSuperPower", SP_BUTTON_POS + Vector2{0.f, 120.f}, {120.f, 90.f}).node();
    Label* arrow = LayoutBuilder(guide).Text("Arrow", "▼", {}, {120.f, 90.f}, 72, Color::FromBytes(255, 226, 90));
    arrow->fontStyle = FontStyle::Bold;
    auto* bob = guide->AddComponent<Animator>();
    bob->useUnscaledTime = true;
    BattleHudLayout::AddClip(bob, "GuideBob", 0.8f, [](Node& n, float t) {
        n.anchoredPosition.y = SP_BUTTON_POS.y + 120.f + 14.f * std::sin(t / 0.8f * 6.2831853f);
    }, true);
    scene->GuideSuperPower = guide;

    // The banner announcing the hero's super power, over the enemy and clear of the hint's portrait.
    solo->SPLabelActive =
        BattleHudLayout::BuildSuperPowerBanner(root, "SPLabelActive", {0.f, 235.f}, {380.f, 62.f}, 26, "슈퍼파워!");
    return ui;
}

void BuildEffects(TutorialScene* scene, Node* root) {
    scene->EnemyAttackEffect =
        BattleHudLayout::BuildAttackFlash(root, {{"EnemyAttackBGMy", Color(1.f, 0.1f, 0.1f, 1.f), 0.55f}});
    scene->EnemyDeadEffect = BattleHudLayout::BuildDeadEffect(root, ENEMY_POS, {520.f, 520.f});

    // The opening: the training ground's name pops in, holds and fades.
    Label* intro = LayoutBuilder(root).Text("AniIntro", "최종 훈련", {0.f, 380.f}, {680.f, 140.f}, 92, Color::FromBytes(255, 226, 90));
    intro->fontStyle = FontStyle::Bold;
    auto* introAni = intro->node->AddComponent<Animator>();
    BattleHudLayout::AddClip(introAni, "TutorialIntro", 1.8f, [intro](Node& n, float t) {
        const float in = Clamp01(t / 0.3f);
        const float s = 0.4f + 0.6f * (1.f - (1.f - in) * (1.f - in));
        n.localScale = {s, s};
        Color c = Color::FromBytes(255, 226, 90);
        c.a = t < 1.4f ? 1.f : 1.f - Clamp01((t - 1.4f) / 0.4f);
        intro->color = c;
    });
    introAni->onClipEnd = [n = intro->node](const std::string&) { n->SetActive(false); };
    intro->node->SetActive(false);
    scene->AniIntro = introAni;
}

} // namespace

TutorialScene* TutorialScene::Build(Node& root) {
    Node* screen = LayoutBuilder(&root).Fill("TutorialRoot").node();
    auto* scene = screen->AddComponent<TutorialScene>();
    auto* solo = screen->AddComponent<BattleSoloSystem>();
    scene->mBattleSystem = solo;
    solo->mCamera = Camera::ui();

    BattleHudLayout::BuildBackground(screen);

    // Taps count anywhere below the enemy's bar: "touch the screen" is what the hint says. The
    // instructor's bubble at the bottom is hidden while the fight takes taps.
    solo->InputArea = LayoutBuilder(screen).Panel("InputArea", {0.f, -60.f}, {720.f, 1160.f}).node();

    const BattlePlayerLayout::SoloStage stage = BattlePlayerLayout::BuildSoloStage(screen, HERO_SEAT, "LabelNickname", -125.f);
    solo->mBattlePlayer = stage.row;
    scene->LabelNickname = stage.nickname;
    scene->Enemy = BattlePlayerLayout::BuildEnemy(stage.enemyBase, "TrainingEnemy", "UI/Boss/boss_list_img_2001", ENEMY_POS, ENEMY_SIZE);

    scene->ObjUI1 = BuildEnemyBar(solo, screen);
    scene->ObjUI2 = BuildSuperPower(solo, scene, screen);
    BuildEffects(scene, screen);

    scene->ObjMessageToast = ObjDialogNode::Create(screen, "ObjMessageToast");
    scene->ObjMessageToast->node->anchoredPosition = {0.f, 400.f};
    scene->ObjMessageToast->node->localScale = {0.8f, 0.8f};
    scene->ObjMessage = ObjDialogNode::Create(screen, "ObjMessage");
    scene->ObjMessage->node->anchoredPosition = {0.f, -505.f};

    // The tutorial takes no back key, not even to close a message.
    PopupManager::Create(&root)->BackKeyCloses = false;
    scene->Setup();
    return scene;
}

} // namespace hero

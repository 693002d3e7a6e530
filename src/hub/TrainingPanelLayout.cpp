// The training tab's layout: the info strip (bout gauge, health, the visit's six gains), the hero
// row with the robots, the bout-end effects and the health reset popup. 720x1280 portrait units,
// positions from the parent's centre.
#include <cmath>

#include "battle/scene/BattlePlayer.h"
#include "battle/scene/BattlePlayerLayout.h"
#include "hub/TrainingPanel.h"
#include "kit/LayoutBuilder.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "tables/EquipDB.h"
#include "platform/engine/Rigidbody2D.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/ObjectEnemy.h"
#include "presentation/ObjectPlayOnEnable.h"

namespace hero {

namespace {

const Color kInk = Color::FromBytes(60, 45, 35);
const Color kPanel = Color::FromBytes(22, 30, 58, 225);

// The hero stands above the robot and strikes down at it.
// On the grass beside the target, not in the sky above it.
constexpr Vector2 HERO_SEAT{-200.f, -250.f};
// These numbers are used under the enemy base and again directly under root for the burst and the
// currency gain, so the effects sit over the robot only while both parents share one centre.
constexpr Vector2 TARGET_POS{70.f, -310.f};
// The live, broken and stand-by pictures share this size, so swapping one for another does not
// make the robot jump.
constexpr Vector2 TARGET_SIZE{300.f, 400.f};

// Builds a gauge as a dark back with a coloured fill on top and returns the fill, whose fillAmount
// OnHubFrame drives. The fill is 6 units smaller each way, leaving a rim of 3: a 640 x 34 gauge
// gets a 634 x 28 fill.
Image* Filled(Node* parent, const std::string& name, Vector2 pos, Vector2 size, Color colour) {
    LayoutBuilder(parent).Picture(name + "Back", "", pos, size, Color::FromBytes(10, 14, 30, 230));
    Image* fill = LayoutBuilder(parent).Picture(name, "", pos, {size.x - 6.f, size.y - 6.f}, colour).image;
    fill->type = Image::Type::Filled;
    fill->fillMethod = Image::FillMethod::Horizontal;
    fill->SetFillAmount(0.f);
    return fill;
}

// A floating "+n" over a stat area: a restartable effect holding a label with a physics body.
Node* GainEffect(Node* area, const char* name, Color colour) {
    Node* effect = LayoutBuilder(area).Panel(name, {30.f, 20.f}, {200.f, 60.f}).node();
    // SetTrainingCompleteEffect finds this label by the name EffectLabel; it is a child of the
    // effect so that Push can move it while the effect node stays in place.
    Node* text = LayoutBuilder(effect).Text("EffectLabel", "", {0.f, 0.f}, {200.f, 44.f}, 30, colour)->node;
    text->GetComponent<Label>()->fontStyle = FontStyle::Bold;
    auto* body = text->AddComponent<Rigidbody2D>();
    body->gravityScale = BattlePlayer::WORLD_UNIT;
    auto* ani = effect->AddComponent<Animator>();
    Label* label = text->GetComponent<Label>();
    AnimationClip clip;
    clip.name = "GainFloat";
    clip.length = 1.f;
    clip.sample = [label, colour](Node&, float t) {
        Color c = colour;
        // Full for 0.6 s, then fades over the 0.4 s left of the clip: at 0.8 s the alpha is 0.5,
        // at 1 s it is 0. A new clip length needs these numbers changed too.
        c.a = t < 0.6f ? 1.f : 1.f - (t - 0.6f) / 0.4f;
        label->color = c;
    };
    ani->AddClip(std::move(clip));
    auto* play = effect->AddComponent<ObjectPlayOnEnable>();
    play->clip = "GainFloat";
    play->hideOnEnd = true;
    // Hidden to begin with; Restart switches it on, which plays the clip, and hideOnEnd puts it
    // away again.
    effect->SetActive(false);
    return effect;
}

// A stat's picture is the equipment table's, so one stat looks the same on every screen.
Label* StatArea(Node* parent, const char* name, int stat, Vector2 pos) {
    // Each box is 206 x 58; at x -224, 0 and 224 and with rows 68 apart that leaves gaps of 18
    // across and 10 down.
    Image* box = LayoutBuilder(parent).Picture(name, "", pos, {206.f, 58.f}, Color::FromBytes(40, 52, 92, 230)).image;
    LayoutBuilder(box->node).Picture("Icon", "", {-74.f, 0.f}, {44.f, 44.f}).image->sprite =
        EquipDB::Instance().GetStatIcon(stat);
    // The label must stay a direct child of the box together with the two effects, because
    // SetTrainingCompleteEffect goes from the label to its parent and looks for the effects there.
    Label* label = LayoutBuilder(box->node).Text("Label", "+0", {22.f, 0.f}, {150.f, 50.f}, 28, Color::White(),
                                   TextAnchor::MiddleLeft);
    GainEffect(box->node, "TrainingFinish", Color::FromBytes(140, 255, 140));
    GainEffect(box->node, "TrainingFinishGold", Color::FromBytes(255, 214, 60));
    return label;
}

} // namespace

// Creates the widgets from back to front, background first and reset popup last, and stores the
// ones the controller drives in its fields. The row has to exist before the robots, which hang
// under its enemy base.
TrainingPanel* TrainingPanel::Build(Node* root) {
    auto* panel = root->AddComponent<TrainingPanel>();
    panel->Root = root;

    Image* bg = LayoutBuilder(root).Picture("TrainingBackground", "UI/Training/training_bg", {}, {720.f, 1280.f}).image;
    // Anchors at the parent's corners with a zero sizeDelta stretch the picture over the whole
    // root, in place of the 720 x 1280 given above.
    bg->node->anchorMin = {0.f, 0.f};
    bg->node->anchorMax = {1.f, 1.f};
    bg->node->sizeDelta = {};

    // Where taps count: the field below the info strip.
    Node* input = LayoutBuilder(root).Panel("TrainingInputArea", {0.f, -170.f}, {720.f, 940.f}).node();
    // Centred at -170 and 940 high, it reaches from -640 to 300, while the info strip starts at
    // 310, so a tap on the strip's buttons is no strike.
    panel->TrainingInputArea = input;

    // The hero row with the robots in its monster layer.
    BattlePlayerLayout::Options options;
    options.seats = {HERO_SEAT};
    options.figureScale = 1.2f;
    options.withGauge = false;
    BattlePlayer* row = BattlePlayerLayout::Build(root, "TrainingPlayer", options);
    panel->TrainingPlayer = row;
    Node* enemyBase = row->node->Find(BattlePlayerLayout::ENEMY_BASE);
    Node* targets = LayoutBuilder(enemyBase).Panel("TrainingTargetBase", TARGET_POS, TARGET_SIZE).node();
    panel->TrainingTargetBase = targets;
    for (size_t i = 0; i < ROBOT_TYPES.size(); ++i) {
        // Index i ties the three arrays to ROBOT_TYPES, which is what RobotIndex relies on. For i
        // = 2 the kind is Cash and the type 7, giving TrainingTargetCash with robot_7 and
        // robot_7_broken.
        const std::string kind = ROBOT_NAMES[i];
        const std::string sprite = "UI/Training/robot_" + std::to_string(ROBOT_TYPES[i]);
        ObjectEnemy* live = BattlePlayerLayout::BuildEnemy(targets, "TrainingTarget" + kind, sprite, {}, TARGET_SIZE);
        live->node->SetActive(false);
        panel->TrainingTargets[i] = live;
        Image* broken = LayoutBuilder(targets).Picture("TrainingTarget" + kind + "End", sprite + "_broken", {},
                                           TARGET_SIZE).image;
        broken->node->SetActive(false);
        panel->TrainingTargetsEnd[i] = broken->node;
        Image* dummy = LayoutBuilder(targets).Picture("TrainingTarget" + kind + "Dummy", sprite, {}, TARGET_SIZE).image;
        dummy->node->SetActive(false);
        panel->TrainingTargetsDummy[i] = dummy->node;
    }
    row->Enemy = panel->TrainingTargets[0];
    // The next robot rolls in from the right and settles at home.
    auto* ani = targets->AddComponent<Animator>();
    AnimationClip in;
    in.name = TRAINING_ANI_FINISH;
    in.length = 1.2f;
    in.sample = [panel](Node& n, float t) {
        // The roll-in takes 0.8 s of the 1.2 s clip, fast at first: at 0 s the base is 560 to the
        // right, at 0.4 s k is 0.5, ease 0.875 and 70 units remain, and from 0.8 s on it is home.
        // The hop is scaled by the same remainder and dies out with it.
        float k = std::min(1.f, t / 0.8f);
        float ease = 1.f - (1.f - k) * (1.f - k) * (1.f - k);
        n.anchoredPosition = {panel->TrainingTargetBasePos.x + 560.f * (1.f - ease),
                              panel->TrainingTargetBasePos.y + 18.f * std::fabs(std::sin(t * 9.f)) * (1.f - ease)};
    };
    ani->AddClip(std::move(in));
    panel->TrainingAniFinish = ani;

    // Bout end: a burst over the robot, and the currency gain.
    Image* burst = LayoutBuilder(root).Picture("TrainingEffectFinish", "Effect/hit_spark", TARGET_POS + Vector2{0.f, 40.f},
                                      {360.f, 360.f}).image;
    auto* burstAni = burst->node->AddComponent<Animator>();
    AnimationClip pop;
    pop.name = "Burst";
    pop.length = 0.6f;
    pop.sample = [img = burst](Node& n, float t) {
        // The burst grows from 0.4 to 1.5 within the first 0.3 s, then holds its size while it
        // turns on to 40 and fades to nothing at 0.6 s.
        float k = t / 0.6f;
        float s = 0.4f + 1.1f * std::min(1.f, k * 2.f);
        n.localScale = {s, s};
        n.localRotation = 40.f * k;
        img->color.a = 1.f - k;
    };
    burstAni->AddClip(std::move(pop));
    burst->node->AddComponent<ObjectPlayOnEnable>()->clip = "Burst";
    burst->node->SetActive(false);
    panel->TrainingEffectFinish = burst->node;

    Node* product = LayoutBuilder(root).Panel("TrainingProductFinishObj", TARGET_POS + Vector2{0.f, 150.f}, {300.f, 90.f}).node();
    panel->TrainingProductFinishIcon =
        LayoutBuilder(product).Picture("TrainingProductFinishIcon", "UI/Common/icon_gold", {-70.f, 0.f}, {72.f, 72.f}).image;
    Label* productLabel = LayoutBuilder(product).Text("TrainingProductFinishLabel", "", {40.f, 0.f}, {200.f, 70.f}, 44,
                                          Color::FromBytes(255, 230, 90), TextAnchor::MiddleLeft);
    productLabel->fontStyle = FontStyle::Bold;
    productLabel->node->AddComponent<Rigidbody2D>()->gravityScale = BattlePlayer::WORLD_UNIT;
    panel->TrainingProductFinishLabel = productLabel;
    auto* productAni = product->AddComponent<Animator>();
    AnimationClip show;
    show.name = "ProductShow";
    show.length = 1.4f;
    show.sample = [productLabel, icon = panel->TrainingProductFinishIcon](Node&, float t) {
        // Full for 1 s, then gone by 1.4 s: at 1.2 s the alpha is 0.5. Text and icon fade
        // together.
        float a = t < 1.f ? 1.f : 1.f - (t - 1.f) / 0.4f;
        productLabel->color.a = a;
        icon->color.a = a;
    };
    productAni->AddClip(std::move(show));
    auto* productPlay = product->AddComponent<ObjectPlayOnEnable>();
    productPlay->clip = "ProductShow";
    productPlay->hideOnEnd = true;
    product->SetActive(false);
    panel->TrainingProductFinishObj = product;

    // The info strip on top.
    Image* info = LayoutBuilder(root).Picture("TrainingInfoBase", "", {0.f, 470.f}, {700.f, 320.f}, kPanel).image;
    Node* infoNode = info->node;
    panel->TrainingInfoBase = infoNode;
    LayoutBuilder(infoNode).Text("TrainingTitle", "훈련", {-250.f, 122.f}, {160.f, 50.f}, 34, Color::White())
        ->fontStyle = FontStyle::Bold;
    LayoutBuilder(infoNode).TextButton("BtnTrainingExit", "UI/Common/button_gray", "나가기",
                                         {262.f, 122.f}, {140.f, 56.f}, 26, [panel] { panel->SetExitTraining(); });
    panel->TrainingInfoGauge =
        Filled(infoNode, "GaugeTraining", {0.f, 68.f}, {640.f, 34.f}, Color::FromBytes(255, 170, 40));
    panel->TrainingInfoGaugeHealth =
        Filled(infoNode, "GaugeHP", {-70.f, 20.f}, {500.f, 34.f}, Color::FromBytes(230, 70, 80));
    // Same place and size as the health gauge, and built after it, so the text lies over the fill.
    // The gauge ends at x 180, where the reset button begins.
    panel->TrainingInfoHealthLabel =
        LayoutBuilder(infoNode).Text("LabelHP", "", {-70.f, 20.f}, {500.f, 34.f}, 24, Color::White());
    panel->TrainingInfoHealthLabel->fontStyle = FontStyle::Bold;
    LayoutBuilder(infoNode).TextButton("BtnTrainingHealthReset", "UI/Common/button_yellow", "체력 회복", {255.f, 20.f},
                          {150.f, 50.f}, 24, [panel] { panel->SetTrainingHealthResetPopup(); });
    panel->TrainingInfoStateAtk = StatArea(infoNode, "AreaAtk", EquipDB::EQUIP_STAT_ATK, {-224.f, -46.f});
    panel->TrainingInfoStateCriRate = StatArea(infoNode, "AreaCriRate", EquipDB::EQUIP_STAT_CRI_RATE, {0.f, -46.f});
    panel->TrainingInfoStateCriAtk = StatArea(infoNode, "AreaCri", EquipDB::EQUIP_STAT_CRI_ATK, {224.f, -46.f});
    panel->TrainingInfoStateEva = StatArea(infoNode, "AreaEv", EquipDB::EQUIP_STAT_EVA, {-224.f, -114.f});
    panel->TrainingInfoStateDef = StatArea(infoNode, "AreaDef", EquipDB::EQUIP_STAT_DEF, {0.f, -114.f});
    panel->TrainingInfoStateSP = StatArea(infoNode, "AreaSP", EquipDB::EQUIP_STAT_SP, {224.f, -114.f});

    // The health reset popup: a dimmed screen, the hero, and the two buttons whose places swap.
    Node* popup = LayoutBuilder(root).Fill("TrainingHealthResetPopup").node();
    Image* dim = popup->AddComponent<Image>();
    dim->color = Color(0.f, 0.f, 0.f, 0.6f);
    // Takes the pointer so that buttons beneath are not pressed. Strikes are held off separately,
    // by the popup check in OnHubFrame.
    dim->raycastTarget = true;
    Image* window = LayoutBuilder(popup).Picture("TrainingHealthResetWindow", "UI/Common/popup_bg", {0.f, 40.f},
                                       {560.f, 600.f}).image;
    window->raycastTarget = true;
    LayoutBuilder(window->node).Text("TrainingHealthResetTitle", "체력 회복", {0.f, 240.f}, {500.f, 60.f}, 38, kInk)
        ->fontStyle = FontStyle::Bold;
    panel->TrainingHealthResetCharacter =
        ObjectCharacter::CreateFigure(window->node, "TrainingHealthResetCharacter", {0.f, -20.f}, 0.9f);
    LayoutBuilder(window->node).Text("TrainingHealthResetText", "동영상을 보고 체력을 모두 회복할까요?", {0.f, -80.f},
                    {500.f, 70.f}, 26, kInk);
    Node* buttons = LayoutBuilder(window->node).Panel("TrainingHealthButtons", {0.f, -210.f}, {360.f, 100.f}).node();
    // The two places repeat _TrainingHealthBtnPosL and _TrainingHealthBtnPosR; opening the popup
    // sets them again from those fields, so a lasting move has to be made there.
    panel->TrainingHealthBtnReset =
        LayoutBuilder(buttons).TextButton("TrainingHealthBtnReset", "UI/Common/button_yellow", "회복", {-80.f, 20.f},
                              {150.f, 72.f}, 28, [panel] { panel->SetTrainingHealthReset(); });
    panel->TrainingHealthBtnClose =
        LayoutBuilder(buttons).TextButton("TrainingHealthBtnClose", "UI/Common/button_gray", "닫기", {80.f, 20.f},
                              {150.f, 72.f}, 28, [popup] { popup->SetActive(false); });
    // Must start hidden: while the popup is active OnHubFrame takes no taps and the back key
    // closes it instead of leaving.
    popup->SetActive(false);
    panel->TrainingHealthResetPopup = popup;
    return panel;
}

} // namespace hero

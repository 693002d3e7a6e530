// The multiplayer battle screen's layout: background, the monster's bar and name, the clock, the
// combatant row with the monster figures, bubbles, the event log, the super power gauge and its
// banners, the start banners, the attack flash and the result popup. 720x1280 portrait units,
// positions from the parent's centre (y up).
#include <algorithm>
#include <cmath>

#include "battle/BattleRoomInfo.h"
#include "battle/scene/BattelScene.h"
#include "battle/scene/BattleHudLayout.h"
#include "battle/scene/BattlePlayer.h"
#include "battle/scene/BattlePlayerLayout.h"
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
#include "presentation/ObjectDisableOnAnimationEnd.h"
#include "presentation/ObjectEnemy.h"
#include "presentation/ObjectPlayOnEnable.h"
#include "kit/LayoutBuilder.h"

namespace hero {

namespace {

const Color kInk = Color::FromBytes(60, 45, 35);
const Color kBar = Color::FromBytes(10, 14, 30, 220);

// The monsters a room may bring, each with its own figure.
constexpr Vector2 BANNER_POS{0.f, -250.f};
constexpr int MONSTER_IDS[] = {1001, 1002, 1003, 1004, 1005};
constexpr Vector2 MONSTER_POS{0.f, -250.f};
constexpr Vector2 MONSTER_SIZE{420.f, 420.f};
constexpr int RESULT_ROWS = 5;
// FillResultRow has up to three prizes for a row: the box, the quest item and the rank points. It
// drops whatever finds no free slot, so a fourth kind of prize needs a larger count here.
constexpr int PRIZE_SLOTS = 3;

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// Builds the top bar with empty texts and hands its parts to the scene. HPUIUpdate later sizes the
// gauge from the area's width and places the icon, so area, gauge and icon must come from the same
// bar.
void BuildHud(BattelScene* scene, Node* root) {
    Image* top = LayoutBuilder(root).Picture("HPBase", "", {0.f, 575.f}, {700.f, 110.f}, kBar).image;
    scene->EnemyNameLabel =
        LayoutBuilder(top->node).Text("EnemyNameLabel", "", {-150.f, 28.f}, {380.f, 44.f}, 30, Color::White(),
                        TextAnchor::MiddleLeft);
    scene->EnemyNameLabel->fontStyle = FontStyle::Bold;
    scene->TimeLabel = LayoutBuilder(top->node).Text("TimeLabel", "", {250.f, 28.f}, {180.f, 44.f}, 34,
                                       Color::FromBytes(255, 226, 90), TextAnchor::MiddleRight);
    scene->TimeLabel->fontStyle = FontStyle::Bold;

    BattleHudLayout::HpBar bar = BattleHudLayout::BuildHpBar(top->node, "");
    scene->HPArea = bar.area;
    scene->HPGauge = bar.gauge;
    scene->HPIcon = bar.icon;
    scene->HPLabel = bar.label;
}

// Builds six hidden log lines, all at the centre of the base and numbered 0 to 5 through their
// UINode. Neither the stacking nor the filling of LogNodes happens here.
void BuildLog(BattelScene* scene, Node* root) {
    Node* base = LayoutBuilder(root).Panel("LogBase", {-130.f, -560.f}, {420.f, 30.f}).node();
    scene->LogBase = base;
    for (int i = 0; i < 6; ++i) {
        // Lines stack 20 apart, so each is a little under that tall.
        Node* line = LayoutBuilder(base).Panel("LogNode" + std::to_string(i), {}, {420.f, 19.f}).node();
        line->AddComponent<UINode>()->ID = i;
        Image* bg = LayoutBuilder(line).Picture("BG", "", {}, {420.f, 19.f}, Color::FromBytes(0, 0, 0, 140)).image;
        Label* text = LayoutBuilder(bg->node).Text("Log", "", {6.f, 0.f}, {400.f, 19.f}, 16, Color::White(),
                                      TextAnchor::MiddleLeft);
        auto* ani = line->AddComponent<Animator>();
        BattleHudLayout::AddClip(ani, "LogShow", 4.f, [bg, text](Node&, float t) {
            // Fades in over 0.15 seconds, holds until 3.5 and fades out over the last half second,
            // so the line reaches zero just as the 4 second clip ends. At 3.75 the factor is 0.5.
            // The background peaks at 0.55, about the 140 of 255 it was created with.
            const float a = t < 0.15f ? t / 0.15f : (t < 3.5f ? 1.f : 1.f - Clamp01((t - 3.5f) / 0.5f));
            bg->color.a = 0.55f * a;
            text->color.a = a;
        });
        line->AddComponent<ObjectPlayOnEnable>()->clip = "LogShow";
        // Lines stay up until the fight starts; from then on each leaves when its clip ends.
        line->AddComponent<ObjectDisableOnAnimationEnd>()->isActive = false;
        line->SetActive(false);
    }
}

// The button's callback keeps a plain pointer to the scene. That holds because the scene is a
// component of the very node these parts are built under.
void BuildSuperPower(BattelScene* scene, Node* root) {
    BattleHudLayout::SuperPower sp =
        BattleHudLayout::BuildSuperPower(root, {318.f, -380.f}, {44.f, 220.f}, {276.f, -566.f},
                                         [scene] { scene->SetMySuperPower(); }, BattleHudLayout::BurstEnd::Hide);
    scene->SPArea = sp.area;
    scene->SPGauge = sp.gauge;
    scene->SPIconOn = sp.iconOn;
    scene->SPIconOff = sp.iconOff;
    scene->SPIconEffect = sp.effect;

    // Banners announcing a player's super power, down the left side.
    // Under the monster's bar, over the heroes' heads.
    Node* base = LayoutBuilder(root).Panel("SPLabelActiveBase", {-170.f, 380.f}, {380.f, 280.f}).node();
    scene->SPLabelActiveBase = base;
    // Banners sit 56 apart and are 52 tall, which leaves a gap of 4: their centres run 100, 44,
    // -12, -68, -124.
    for (int i = 0; i < 5; ++i)
        BattleHudLayout::BuildSuperPowerBanner(base, "SPLabelActive" + std::to_string(i), {0.f, 100.f - 56.f * i},
                                               {380.f, 52.f}, 24, "", i);
}

void BuildEffects(BattelScene* scene, Node* root) {
    // These clip names are the strings SetEnemyAttack, SetEnemyAttackMiss and EndBattle pass to
    // Play, so a rename has to be made in both places. EndBattle reuses the "My" flash for a lost
    // battle.
    scene->EnemyAttackEffect = BattleHudLayout::BuildAttackFlash(
        root, {{"EnemyAttackBGMy", Color(1.f, 0.1f, 0.1f, 1.f), 0.55f},
               {"EnemyAttackBGOther", Color(1.f, 0.3f, 0.2f, 1.f), 0.22f},
               {"EnemyAttackBGMiss", Color(1.f, 1.f, 1.f, 1.f), 0.18f}});
    scene->EnemyDeadEffect = BattleHudLayout::BuildDeadEffect(root, MONSTER_POS, {520.f, 520.f});

    // Over the monster, clear of the heroes' names and the monster's line.
    scene->LabelReady = BattleHudLayout::BuildBanner(root, "LabelReady", "MessageReady", "준비!",
                                                     Color::FromBytes(255, 226, 90), 1.2f, 0.4f, BANNER_POS);
    scene->LabelStart = BattleHudLayout::BuildBanner(root, "LabelStart", "MessageStart", "전투 시작!",
                                                     Color::FromBytes(255, 120, 80), 1.2f, 0.4f, BANNER_POS);
    // The start banner switches its own node off when a clip ends. The callback captures the node
    // alone, not the scene. LabelReady is given no such handler here.
    scene->LabelStart->onClipEnd = [n = scene->LabelStart->node](const std::string&) { n->SetActive(false); };
}

// Builds the whole popup up front and leaves it hidden; ResultProcess then opens it step by step.
// FillResultRow finds the row's parts by the names given here and passes over the ones it can't
// find, so a renamed node simply stays blank.
void BuildResultPopup(BattelScene* scene, Node* root) {
    Node* popup = LayoutBuilder(root).Fill("ResultPopup").node();
    Image* dim = popup->AddComponent<Image>();
    dim->color = Color(0.f, 0.f, 0.f, 0.65f);
    // The full-screen dimmer takes the taps, so they don't reach the battle's controls behind the
    // popup.
    dim->raycastTarget = true;
    scene->ResultPopup = popup;
    Image* window = LayoutBuilder(popup).Picture("ResultWindow", "UI/Common/popup_bg", {0.f, 0.f}, {680.f, 1080.f}).image;
    window->raycastTarget = true;
    Node* w = window->node;
    // Both titles share one spot and are built visible; ResultProcess switches one on and the
    // other off right after opening the popup.
    Label* win = LayoutBuilder(w).Text("ResultBGWin", "승리!", {0.f, 478.f}, {600.f, 80.f}, 56,
                                 Color::FromBytes(230, 150, 20));
    win->fontStyle = FontStyle::Bold;
    scene->ResultBGWin = win->node;
    Label* lose = LayoutBuilder(w).Text("ResultBGLose", "패배...", {0.f, 478.f}, {600.f, 80.f}, 56,
                                  Color::FromBytes(110, 110, 140));
    lose->fontStyle = FontStyle::Bold;
    scene->ResultBGLose = lose->node;

    Node* base = LayoutBuilder(w).Panel("ResultPopupBase", {0.f, 20.f}, {640.f, 840.f}).node();
    scene->ResultPopupBase = base;
    // The figures live in a second panel with the same position and size as the rows' panel, so
    // one y value lines up a figure with its row. FillResultRow uses the same index for both.
    Node* heroes = LayoutBuilder(w).Panel("ResultCharacterBase", {0.f, 20.f}, {640.f, 840.f}).node();
    for (int i = 0; i < RESULT_ROWS; ++i) {
        // Rows are 156 tall and 168 apart, which leaves a gap of 12: their centres run 340, 172,
        // 4, -164, -332.
        const float y = 340.f - 168.f * i;
        Node* row = LayoutBuilder(base).Panel("ResultNode" + std::to_string(i), {0.f, y}, {640.f, 156.f}).node();
        row->AddComponent<UINode>()->ID = i;
        LayoutBuilder(row).Picture("RowBG", "", {}, {640.f, 156.f}, Color::FromBytes(255, 255, 255, 90));
        // Built visible, but the row itself is hidden, and FillResultRow sets this highlight for
        // the player's own row before the row is shown.
        LayoutBuilder(row).Picture("MyBG", "", {}, {640.f, 156.f}, Color::FromBytes(255, 214, 80, 150));
        LayoutBuilder(row).Text("Rank", std::to_string(i + 1), {-295.f, 44.f}, {44.f, 44.f}, 30, kInk)->fontStyle =
            FontStyle::Bold;
        Label* name = LayoutBuilder(row).Text("Name", "", {30.f, 46.f}, {300.f, 40.f}, 28, kInk, TextAnchor::MiddleLeft);
        name->fontStyle = FontStyle::Bold;
        name->horizontalOverflow = TextOverflow::Overflow;
        LayoutBuilder(row).Text("Score", "", {180.f, 46.f}, {220.f, 40.f}, 24, kInk, TextAnchor::MiddleRight);
        Image* scoreBg = LayoutBuilder(row).Picture("ScoreBG", "", {100.f, 8.f}, {380.f, 20.f}, Color::FromBytes(70, 60, 50)).image;
        Image* scoreGauge = LayoutBuilder(scoreBg->node).Picture("ScoreGauge", "", {}, {380.f, 20.f},
                                               Color::FromBytes(240, 120, 40)).image;
        // The fill is the row's share of the monster's maximum hit points, as FillResultRow gets
        // it from HpFraction: 250 points against 1000 fill a quarter of the bar.
        scoreGauge->type = Image::Type::Filled;
        scoreGauge->fillMethod = Image::FillMethod::Horizontal;
        scoreGauge->SetFillAmount(0.f);
        LayoutBuilder(row).Picture("GoldIcon", "UI/Common/icon_gold", {-70.f, -42.f}, {40.f, 40.f});
        LayoutBuilder(row).Text("Reward", "0", {10.f, -42.f}, {120.f, 40.f}, 26, kInk, TextAnchor::MiddleLeft);
        Node* prizes = LayoutBuilder(row).Panel("Rewards", {200.f, -42.f}, {220.f, 64.f}).node();
        for (int s = 0; s < PRIZE_SLOTS; ++s) {
            // Slots are 60 wide with centres at -70, 0 and 70. FillResultRow takes them by child
            // order and counts the children of "Rewards", so nothing else may be added to that
            // panel.
            Image* slot = LayoutBuilder(prizes).Picture("Reward" + std::to_string(s), "", {-70.f + 70.f * s, 0.f},
                                             {60.f, 60.f}, Color::White()).image;
            // The label must stay the slot's first child, because FillResultRow reaches it with
            // GetChild(0) and hides it for prizes without a text.
            Label* label = LayoutBuilder(slot->node).Text("Label", "", {14.f, -20.f}, {44.f, 30.f}, 22, kInk,
                                           TextAnchor::MiddleLeft);
            label->fontStyle = FontStyle::Bold;
            label->shrinkToFit = true;
            slot->node->SetActive(false);
        }
        row->SetActive(false);

        // Hiding the row does not hide this holder, as it hangs under the other panel; it needs
        // its own switch. FillResultRow turns it on before the row's pause, so the first figure
        // stands there 0.7 seconds before its row appears.
        Node* holder = LayoutBuilder(heroes).Panel("ResultCharacter" + std::to_string(i), {-220.f, y}, {150.f, 156.f}).node();
        // Only the first holder gets the glow, and FillResultRow looks for "Effect" at index 0
        // alone.
        if (i == 0) {
            // A faint glow: the rank number beside it stays readable.
            Image* fx = LayoutBuilder(holder).Picture("Effect", "Effect/super_power", {0.f, 10.f}, {170.f, 170.f},
                                           Color::FromBytes(255, 230, 120, 110)).image;
            fx->raycastTarget = false;
            fx->node->SetActive(false);
        }
        // FillResultRow goes from the figure to its parent and looks up "Name", "MyCharacter" and
        // "HitEffect" there, so the figure has to sit directly under the holder.
        ObjectCharacter* hero = ObjectCharacter::CreateFigure(holder, "Character", {0.f, -74.f}, 0.62f);
        scene->ResultCharacters.push_back(hero);
        Label* heroName = LayoutBuilder(holder).Text("Name", "", {0.f, -64.f}, {150.f, 26.f}, 18, Color::White());
        heroName->node->SetActive(false); // the row beside shows the name
        LayoutBuilder(holder).Picture("MyCharacter", "UI/Common/indicator", {-62.f, -40.f}, {26.f, 26.f},
                           Color::FromBytes(255, 214, 60)).image
            ->node->SetActive(false);
        // Knocked out: stars circle over the head, the face stays seen.
        Image* hit = LayoutBuilder(holder).Picture("HitEffect", "Effect/player_hit", {0.f, 52.f}, {120.f, 60.f}).image;
        hit->raycastTarget = false;
        hit->node->SetActive(false);
        holder->SetActive(false);
    }

    // ResultProcess shows the holder, and the exit button with it, only after the last row, so the
    // player can't leave through it while rows are still being filled.
    Node* btnHolder = LayoutBuilder(w).Panel("ResultBtn", {0.f, -470.f}, {300.f, 100.f}).node();
    LayoutBuilder(btnHolder).TextButton("BtnExit", "UI/Common/button_yellow", "나가기", {}, {260.f, 90.f}, 34,
                          [scene] { scene->OnResultExit(); });
    btnHolder->SetActive(false);
    scene->ResultBtn = btnHolder;
    scene->ResultIconRankPoint = Resources::LoadSprite("UI/Common/icon_rank_point");
    popup->SetActive(false);
}

} // namespace

// The controller is added before any layout, since the builders store node pointers in it and the
// buttons capture it. Setup comes last because it works on the finished layout.
BattelScene* BattelScene::Build(Node& root) {
    Node* screen = LayoutBuilder(&root).Fill("BattleRoot").node();
    auto* scene = screen->AddComponent<BattelScene>();
    scene->mCamera = Camera::ui();

    scene->BackgroundImg = BattleHudLayout::BuildBackground(screen);
    BattleRoomInfo& room = BattleRoomInfo::Instance();
    // The pictures are kept in the room singleton, so a later battle finds them there and skips
    // the loading. A picture that fails to load leaves its number out of the map instead of
    // storing a null.
    if (room.BattleBGs.empty())
        for (int i = 1; i <= BattleRoomInfo::BG_COUNT; ++i)
            if (const Sprite* s = Resources::LoadSprite(BattleRoomInfo::BG_PATH + std::to_string(i)))
                room.BattleBGs[i] = s;

    // Taps count above the super power button.
    scene->InputArea = LayoutBuilder(screen).Panel("InputArea", {0.f, 40.f}, {720.f, 1040.f}).node();

    // The intro clips scale and move this node, so only its children zoom: the combatant row with
    // the monsters, and the bubbles. The bars, log, effects and popup hang under the screen node
    // and stay still.
    Node* stage = LayoutBuilder(screen).Fill("Stage").node();
    auto* intro = stage->AddComponent<Animator>();
    for (int track = 1; track <= BattelScene::SEAT_COUNT; ++track) {
        // Clip names count seats from 1 while the seat array counts from 0, so "CameraIntroTrack1"
        // starts on entry 0.
        const Vector2 from = BattlePlayerLayout::FiveSeats()[static_cast<size_t>(track - 1)];
        BattleHudLayout::AddClip(intro, "CameraIntroTrack" + std::to_string(track), 1.2f, [from](Node& n, float t) {
            // Starts close on the player's seat and pulls back to the whole field.
            const float k = Clamp01(t / 1.2f);
            // Fast at first, then slowing. Halfway, at 0.6 seconds, ease is already 0.75, the
            // scale is 1.0875 and a quarter of the offset is left. At the end the scale is 1 and
            // the offset zero, so the stage rests in its normal place.
            const float ease = 1.f - (1.f - k) * (1.f - k);
            const float s = 1.35f - 0.35f * ease;
            n.localScale = {s, s};
            n.anchoredPosition = Vector2{-from.x * 0.35f, -from.y * 0.35f} * (1.f - ease);
        });
    }
    scene->AniIntro = intro;

    BattlePlayerLayout::Options options;
    options.seats = BattlePlayerLayout::FiveSeats();
    BattlePlayer* row = BattlePlayerLayout::Build(stage, "BattlePlayer", options);
    scene->mBattlePlayer = row;
    // Each seat gets a name and a marker for the player's own hero, and starts hidden.
    // ResultProcess later finds the marker by the name "MyCharacter" to switch it off before the
    // popup opens.
    for (int seat = 0; seat < BattelScene::SEAT_COUNT; ++seat) {
        Node* container = row->SeatContainer(seat);
        if (!container)
            continue;
        Label* name = LayoutBuilder(container).Text("Name", "", {0.f, -130.f}, {150.f, 30.f}, 20, Color::White());
        name->fontStyle = FontStyle::Bold;
        name->horizontalOverflow = TextOverflow::Overflow;
        LayoutBuilder(container).Picture("MyCharacter", "UI/Common/indicator", {0.f, 130.f}, {34.f, 34.f},
                           Color::FromBytes(255, 214, 60)).image
            ->node->SetActive(false);
        container->SetActive(false);
    }
    Node* enemyBase = row->node->Find(BattlePlayerLayout::ENEMY_BASE);
    Node* enemies = LayoutBuilder(enemyBase).Panel("EnemysRoot", MONSTER_POS, MONSTER_SIZE).node();
    scene->EnemysRoot = enemies;
    for (int id : MONSTER_IDS) {
        // The id picks both the node name and the picture: 1001 gives "Enemy1001" and
        // "UI/Boss/boss_list_img_1001". It is also stored in the UINode, so a figure can be told
        // by its monster id.
        ObjectEnemy* enemy = BattlePlayerLayout::BuildEnemy(enemies, "Enemy" + std::to_string(id),
                                                            "UI/Boss/boss_list_img_" + std::to_string(id), {}, MONSTER_SIZE);
        enemy->node->AddComponent<UINode>()->ID = id;
    }
    Node* bubbles = LayoutBuilder(stage).Fill("EnemyMessageBase").node();
    constexpr auto Markup = BattleHudLayout::BubbleText::Markup;
    // The order matters to SetEnemyMessage: it picks 0 or 1, left or right, during the fight and
    // 2, the middle one, in the other states.
    scene->EnemyMessage[0] = BattleHudLayout::BuildSpeechBubble(bubbles, "EnemyMessage0", {-190.f, -70.f}, Markup);
    scene->EnemyMessage[1] = BattleHudLayout::BuildSpeechBubble(bubbles, "EnemyMessage1", {190.f, -70.f}, Markup);
    scene->EnemyMessage[2] = BattleHudLayout::BuildSpeechBubble(bubbles, "EnemyMessage2", {0.f, -40.f}, Markup);

    BuildHud(scene, screen);
    BuildLog(scene, screen);
    BuildSuperPower(scene, screen);
    BuildEffects(scene, screen);
    BuildResultPopup(scene, screen);
    PopupManager::Create(&root);
    scene->Setup();
    return scene;
}

} // namespace hero

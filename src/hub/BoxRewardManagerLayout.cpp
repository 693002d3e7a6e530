// The box reward presentation: the opening box, the reward board with its places, the flying
// particles and the exit button. 720x1280 portrait units, positions relative to the parent's centre.
#include "hub/BoxRewardManager.h"

#include <string>

#include "hub/BoxOpenAnimation.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/ParticleEffect.h"
#include "platform/engine/UINode.h"
#include "kit/LayoutBuilder.h"
#include "presentation/UIProductMoveEffect.h"

namespace hero {

namespace {

// Eight places in two rows: more than the four kinds a box can hold, so places are drawn freely.
constexpr int PLACE_COLUMNS = 4;
constexpr int PLACE_ROWS = 2;
// One particle for each of the four reward kinds, so a box holding every kind still has enough.
constexpr int EFFECT_COUNT = 4;
constexpr float PLACE_W = 132.f;
constexpr float PLACE_H = 176.f;

} // namespace

BoxRewardManager* BoxRewardManager::Build(Node* root) {
    auto* panel = root->AddComponent<BoxRewardManager>();
    panel->Root = root;

    // The widgets hang from this child and not from root, which carries the controller, so hiding
    // it at the end leaves the controller's own node switched on.
    Node* base = LayoutBuilder(root).Fill("PopupBase").node();
    panel->PopupBase = base;
    LayoutBuilder(base).Dim(0.78f);

    LayoutBuilder(base)
        .Text("Title", "상자 열기", {0.f, 470.f}, {600.f, 70.f}, 46, Color::FromBytes(255, 225, 120))
        ->fontStyle = FontStyle::Bold;

    Node* anim = LayoutBuilder(base).Panel("BoxAnimation", {0.f, 250.f}, {280.f, 280.f}).node();
    panel->BoxAnimation = anim;
    LayoutBuilder(anim).Picture("Glow", "Effect/box_glow", {0.f, 0.f}, {380.f, 380.f});
    // Both box pictures share one centre and size, so changing from one to the other does not
    // shift the box.
    panel->BoxBeforeImg =
        LayoutBuilder(anim).Picture("BoxBeforeImg", "UI/Box/box_1_1", {0.f, 0.f}, {260.f, 260.f}).image;
    panel->BoxAfterImg = LayoutBuilder(anim).Picture("BoxAfterImg", "UI/Box/box_1_2", {0.f, 0.f}, {260.f, 260.f}).image;
    auto* animation = anim->AddComponent<BoxOpenAnimation>();
    animation->Before = panel->BoxBeforeImg->node;
    animation->After = panel->BoxAfterImg->node;

    panel->EffectRootPos = LayoutBuilder(base).Panel("EffectRootPos", {0.f, 230.f}, {10.f, 10.f}).node();

    Image* board = LayoutBuilder(base).Picture("RewardBase", "UI/Common/popup_bg", {0.f, -170.f}, {620.f, 420.f}).image;
    Node* b = board->node;
    panel->RewardBase = b;
    for (int row = 0; row < PLACE_ROWS; ++row)
        for (int col = 0; col < PLACE_COLUMNS; ++col) {
            // Numbers run row by row from the top left: row 1, column 2 gives 1 * 4 + 2 = 6.
            const int id = row * PLACE_COLUMNS + col;
            // 1.5 is half of (4 - 1) and centres four columns: with a step of 142 the centres fall
            // at -213, -71, 71 and 213. It does not follow PLACE_COLUMNS, so change both together.
            const float x = (static_cast<float>(col) - 1.5f) * (PLACE_W + 10.f);
            // With a height of 176 the rows cover 7 to 183 and -183 to -7, which leaves a gap of
            // 14 and stays inside the board's half height of 210.
            const float y = row == 0 ? 95.f : -95.f;
            Node* place = LayoutBuilder(b).Panel("Slot" + std::to_string(id), {x, y}, {PLACE_W, PLACE_H}).node();
            place->AddComponent<UINode>()->ID = id;
            Image* bg = LayoutBuilder(place)
                            .Picture("ActiveBG", "", {0.f, 24.f}, {116.f, 116.f}, Color::FromBytes(255, 236, 190))
                            .image;
            // The icon sits inside the background and the count inside the icon, so hiding an
            // outer one hides what it holds.
            Image* icon = LayoutBuilder(bg->node).Picture("Icon", "", {0.f, 0.f}, {92.f, 92.f}).image;
            // The icon's first child: an item's count.
            Label* count = LayoutBuilder(icon->node)
                               .Text("Count", "", {30.f, -36.f}, {80.f, 32.f}, 24, Color::FromBytes(200, 40, 40),
                                     TextAnchor::MiddleRight);
            count->fontStyle = FontStyle::Bold;
            // Item and equipment names come from the server's tables: shown as given, never as markup.
            Label* label = LayoutBuilder(place).UserText("Label", {0.f, -64.f}, {PLACE_W + 8.f, 56.f}, 22,
                                                         Color::FromBytes(60, 45, 35));
            label->fontStyle = FontStyle::Bold;
            // The longest equipment names take two lines under "Lv.N": drawn smaller to fit.
            label->shrinkToFit = true;
            // Places start hidden because which of them are used depends on the reward.
            place->SetActive(false);
        }
    // Same centre and size as the board, so a position means the same point for a particle here as
    // for a place under the board.
    Node* effects = LayoutBuilder(b).Panel("Effects", {0.f, 0.f}, {620.f, 420.f}).node();
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        Image* spark = LayoutBuilder(effects)
                           .Picture("Effect" + std::to_string(i), "Effect/particle", {0.f, 0.f}, {44.f, 44.f},
                                    Color::FromBytes(255, 235, 130))
                           .image;
        Node* particles = LayoutBuilder(spark->node).Panel("Particles", {0.f, 0.f}, {44.f, 44.f}).node();
        auto* p = particles->AddComponent<ParticleEffect>();
        p->looping = true;
        spark->node->AddComponent<UIProductMoveEffect>();
        spark->node->SetActive(false);
    }
    // The board has its own switch besides PopupBase, so the opening box can be on screen without
    // it.
    b->SetActive(false);

    // The handler keeps a plain pointer to the panel, so the panel must live as long as the button
    // can be pressed.
    panel->BtnExit = LayoutBuilder(base).TextButton("BtnExit", "UI/Common/button_yellow", "확인", {0.f, -470.f},
                                                    {300.f, 96.f}, 36, [panel] { panel->OnBoxRewardClose(); });
    panel->BtnExit->node->SetActive(false);

    // Must come after the places and effects exist, since it gathers them from the tree; one added
    // later would not be in Slots or Effects.
    panel->Collect();
    base->SetActive(false);
    return panel;
}

} // namespace hero

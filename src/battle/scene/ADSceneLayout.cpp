// The showcase's layout: a battle background, the five seats facing the monster, the monster's
// death effect and a white flash over everything that fades out on the first frames.
#include <algorithm>

#include "battle/BattleRoomInfo.h"
#include "battle/scene/ADScene.h"
#include "battle/scene/BattlePlayer.h"
#include "battle/scene/BattlePlayerLayout.h"
#include "kit/LayoutBuilder.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Image.h"
#include "platform/engine/Node.h"
#include "presentation/ObjectEnemy.h"

namespace hero {

namespace {

constexpr Vector2 MONSTER_POS{0.f, -250.f};
constexpr Vector2 MONSTER_SIZE{420.f, 420.f};

// The fixed cast: (skin, shirts, pants, head, hair, face, deco, fire type, seconds per tap).
const CharacterInfoList CAST[ADScene::SEATS] = {
    {1, -3, -5, 105, 69, 87, 122, 1, 0.25f},
    {3, -7, -2, 106, 70, 88, 123, 2, 0.2f},
    {1, -1, -1, 39, 7, 28, 11, 4, 0.2f},
    {5, -9, -4, 107, 71, 89, 124, 3, 0.3f},
    {9, -12, -6, 108, 72, 90, 125, 2, 0.15f},
};

} // namespace

// Puts the component and the pictures under one full-size node and hands the component pointers to
// the parts it drives later. The white picture is created last so that it lies over the others.
ADScene* ADScene::Build(Node& root) {
    Node* screen = LayoutBuilder(&root).Fill("ADRoot").node();
    auto* scene = screen->AddComponent<ADScene>();
    for (int i = 0; i < SEATS; ++i)
        scene->CharacterInfos[static_cast<size_t>(i)] = CAST[i];

    Image* bg = LayoutBuilder(screen).Picture("BackgroundImg", BattleRoomInfo::BG_PATH + std::string("1"), {},
                                              {720.f, 1280.f}).image;
    // Anchors on opposite corners with a zero sizeDelta make the picture follow its parent's size
    // instead of the 720 by 1280 given above.
    bg->node->anchorMin = {0.f, 0.f};
    bg->node->anchorMax = {1.f, 1.f};
    bg->node->sizeDelta = {};

    Node* stage = LayoutBuilder(screen).Fill("Stage").node();
    BattlePlayerLayout::Options options;
    options.seats = BattlePlayerLayout::FiveSeats();
    BattlePlayer* row = BattlePlayerLayout::Build(stage, "BattlePlayer", options);
    scene->mPlayer = row;
    // The monster hangs under the row's own enemy base, so MONSTER_POS is relative to that node.
    Node* enemyBase = row->node->Find(BattlePlayerLayout::ENEMY_BASE);
    scene->Monster = BattlePlayerLayout::BuildEnemy(enemyBase, "Monster", "UI/Boss/boss_list_img_1001", MONSTER_POS,
                                                    MONSTER_SIZE);

    Image* dead = LayoutBuilder(screen).Picture("EnemyDeadEffect", "Effect/hit_spark", MONSTER_POS, {520.f, 520.f},
                                                Color::FromBytes(255, 230, 150)).image;
    dead->raycastTarget = false;
    auto* deadAni = dead->node->AddComponent<Animator>();
    AnimationClip clip;
    clip.name = "EnemyDead";
    clip.length = 1.5f;
    // The clip is computed rather than loaded: halfway, at 0.75 seconds, k is 0.5, which gives a
    // scale of 1.1, a turn of 45 degrees and an alpha of 0.5.
    clip.sample = [dead](Node& n, float t) {
        const float k = std::clamp(t / 1.5f, 0.f, 1.f);
        n.localScale = {0.3f + 1.6f * k, 0.3f + 1.6f * k};
        n.localRotation = 90.f * k;
        dead->color.a = 1.f - k;
    };
    deadAni->AddClip(std::move(clip));
    // The node switches itself off at the end, so each new Play has to be preceded by
    // SetActive(true), as ToggleEnemy does.
    deadAni->onClipEnd = [n = dead->node](const std::string&) { n->SetActive(false); };
    dead->node->SetActive(false);
    scene->EnemyDeadEffect = deadAni;

    Image* white = LayoutBuilder(screen).Picture("WhiteBG", "", {}, {720.f, 1280.f}, Color::White()).image;
    white->node->anchorMin = {0.f, 0.f};
    white->node->anchorMax = {1.f, 1.f};
    white->node->sizeDelta = {};
    // The picture stays in place after it has faded, so it must not catch input meant for what
    // lies under it.
    white->raycastTarget = false;
    scene->WhiteBG = white;
    return scene;
}

} // namespace hero

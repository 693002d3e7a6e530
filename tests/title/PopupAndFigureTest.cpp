/*
 * Drives the popup, the dressed figure, the effect pool and a few small components on the headless
 * engine, with no game server running. One fixture loads a scene that holds just a popup manager;
 * a second builds on it with the equipment table and a figure to dress. The tests act through
 * setters or queued taps, step frames so the engine can react, then compare node state, sprite
 * paths, sounds or recorded events. A derived SetUp has to call its base first, because the base
 * resets process state and attaches the backend that scenes and figures need.
 */
#include "TitleFixture.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Animator.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Input.h"
#include "platform/engine/Sprite.h"
#include "presentation/EffectFactory.h"
#include "presentation/ObjAniEnemyHit.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/ObjectEnemy.h"
#include "presentation/ObjectUIShake.h"
#include "presentation/UIProductMoveEffect.h"
#include "tables/EquipDB.h"

namespace hero::test {
namespace {

class Screen : public TitleFixture {
protected:
    // The flag is cleared in the constructor because the base SetUp reads it; after that call it
    // would be too late.
    Screen() { startServer = false; }
    void SetUp() override {
        TitleFixture::SetUp();
        SceneManager::Register("Blank", [](Node& root) { PopupManager::Create(&root); });
        // The popup manager is read after the load and one stepped frame, so pm belongs to this
        // scene. The assertion stops the test before a null pm could be used.
        SceneManager::LoadScene("Blank");
        Frames(1);
        pm = PopupManager::Instance;
        ASSERT_NE(pm, nullptr);
    }
    bool Showing(Button* b) { return b->node->activeInHierarchy(); }
    PopupManager* pm = nullptr;
};

// Each row decides what is passed to SetPopup and what must show. A decline button appears when
// there is an action and it is not forced: "question" has two buttons with OK at -BtnXPos, while
// "forced retry" has one at x 0. Empty label texts fall back to the default pair, and the close
// label is set even while its button is hidden.
TEST_F(Screen, MessagePopupButtonsLabelsAndTheirActions) {
    struct Case {
        const char* name;
        bool process;
        bool force;
        const char* ok;
        const char* close;
        bool twoButtons;
        const char* okShown;
        const char* closeShown;
    } cases[] = {
        {"notice", false, false, "", "", false, "그래!", "아니"},
        {"question", true, false, "", "", true, "그래!", "아니"},
        {"forced retry", true, true, "", "", false, "그래!", "아니"},
        {"own texts", true, false, "사기", "취소", true, "사기", "취소"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ran = 0;
        // The lambda is wrapped in std::function because a capturing lambda and nullptr have no
        // common type for the conditional operator.
        pm->SetPopup("메시지", c.process ? std::function<void()>([&] { ++ran; }) : nullptr, c.force, c.ok, c.close);
        EXPECT_TRUE(pm->isOnPopup());
        EXPECT_FALSE(pm->PopupIndicator->activeSelf());
        EXPECT_EQ(Showing(pm->PopupCloseButton), c.twoButtons);
        EXPECT_EQ(pm->PopupOKLabel->text(), c.okShown);
        EXPECT_EQ(pm->PopupCloseLabel->text(), c.closeShown);
        EXPECT_EQ(pm->PopupOkButton->node->anchoredPosition.x, c.twoButtons ? -pm->BtnXPos : 0.f);
        EXPECT_EQ(pm->PopupOkButton->node->anchoredPosition.y, pm->BtnYPos);
        // Declining closes the popup, so it is opened again before OK is tapped. The counter is
        // still 0 at that point, which lets the check below prove that OK alone ran the action,
        // exactly once.
        if (c.twoButtons) {
            Tap("PopupCloseButton");
            EXPECT_EQ(ran, 0); // declining never runs the action
            pm->SetPopup("메시지", [&] { ++ran; }, c.force, c.ok, c.close);
        }
        Tap("PopupOkButton");
        EXPECT_FALSE(pm->isOnPopup());
        EXPECT_EQ(ran, c.process ? 1 : 0);
    }
    // This searches the recorded events rather than the live popup, so it holds although every
    // popup is closed by now.
    EXPECT_TRUE(SawPopup("메시지"));
}

// The action runs inside the handling of the OK tap. Were the popup closed after the action
// instead of before it, the second message would vanish as soon as it opened.
TEST_F(Screen, AnActionThatOpensANewPopupLeavesItOpen) {
    pm->SetPopup("첫 번째", [this] { pm->SetPopup("두 번째", nullptr, false, "", ""); }, true, "", "");
    Tap("PopupOkButton");
    EXPECT_TRUE(pm->isOnPopup());
    EXPECT_EQ(pm->PopupMessage->text(), "두 번째");
}

// The back key counts as declining: the message closes and the counter stays 0. The wait popup
// shows the indicator and no buttons, and neither the key nor a tap removes it, so the code that
// opened it has to call SetOffPopup.
TEST_F(Screen, TheBackKeyClosesAMessageWithoutItsActionAndNeverTheWaitPopup) {
    int ran = 0;
    pm->SetPopup("질문", [&] { ++ran; }, false, "", "");
    pm->OnEscape();
    EXPECT_FALSE(pm->isOnPopup());
    EXPECT_EQ(ran, 0);
    pm->SetPopupWait();
    EXPECT_EQ(pm->PopupMessage->text(), "잠시 기다려주세요...");
    EXPECT_TRUE(pm->PopupIndicator->activeSelf());
    EXPECT_FALSE(Showing(pm->PopupOkButton));
    EXPECT_FALSE(Showing(pm->PopupCloseButton));
    pm->OnEscape();
    EXPECT_TRUE(pm->isOnPopup());
    // A tap anywhere does not get past it.
    TapAt({360.f, 1200.f});
    EXPECT_TRUE(pm->isOnPopup());
    pm->SetOffPopup();
    EXPECT_FALSE(pm->isOnPopup());
    // The runner keeps its own list of open popups, which must agree with the manager once the
    // wait popup is gone.
    auto open = RunnerEvents::OpenPopups();
    EXPECT_TRUE(open.empty());
}

// The equipment table of the sample data, as the server sends it.
class Figure : public Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        std::ifstream in(std::string(HERO_SOURCE_DIR) + "/server/data/equipDB.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto doc = nlohmann::json::parse(text);
        // The table section and a version list, as an answer carries them.
        nlohmann::json answer = {{"equipDB", doc["equipDB"]}, {"dataVersion", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}};
        // The answer is built with nlohmann::json but InitDB takes the client's JsonValue, so it
        // goes through text and is parsed again.
        auto json = JsonValue::Parse(answer.dump());
        ASSERT_TRUE(json);
        // InitDB returns an optional that is empty on success. The figure is created after the
        // table is loaded, since decoration order is looked up there.
        ASSERT_FALSE(EquipDB::Instance().InitDB(*json).has_value());
        figure = ObjectCharacter::CreateFigure(Engine::Get().sceneRoot(), "Hero", {360.f, 200.f});
    }
    // A missing layer or sprite gives "-", so a failed comparison prints something readable
    // instead of dereferencing null.
    static std::string Path(Image* layer) { return layer && layer->sprite ? layer->sprite->path : std::string("-"); }
    // Takes parents into account as well as the layer itself. The layer must not be null here,
    // unlike in Path.
    static bool On(Image* layer) { return layer->node->activeInHierarchy(); }
    ObjectCharacter* figure = nullptr;
};

// The arguments are head, shirts, pants, face, hair, hat and decoration, in that order. The arm
// has no argument of its own: its picture follows the shirts, so shirts 1 gives attack_1_1.
TEST_F(Figure, TheTitleLookDressesEveryLayer) {
    figure->SetCharacter(1, 1, 1, 28, 7, 39, 11);
    EXPECT_EQ(Path(figure->Head), "Hero/Head/head_1");
    EXPECT_EQ(Path(figure->Body), "Hero/Body/shirts_1_1");
    EXPECT_EQ(Path(figure->Leg), "Hero/Body/pants_1_1");
    EXPECT_EQ(Path(figure->Arm), "Hero/Arms/attack_1_1");
    EXPECT_EQ(Path(figure->Face), "Hero/Equips/28");
    EXPECT_EQ(Path(figure->Hair), "Hero/Equips/7");
    EXPECT_EQ(Path(figure->Hat), "Hero/Equips/39");
    EXPECT_EQ(Path(figure->Deco), "Hero/Equips/11");
    // Decoration 11 has a negative drawing order: it goes behind the head.
    ASSERT_LT(EquipDB::Instance().GetEquip(11).equipZOrder, 0);
    // Siblings are drawn in index order, so index 0 puts the decoration behind everything else on
    // the figure.
    EXPECT_EQ(figure->Deco->node->GetSiblingIndex(), 0);
    figure->SetCharacter(1, 1, 1, 28, 7, 39, 4);
    EXPECT_EQ(figure->Deco->node->GetSiblingIndex(), ObjectCharacter::DECO_FRONT_INDEX);
    // An id the table lacks keeps the order and hides the layer.
    figure->SetCharacter(1, 1, 1, 28, 7, 39, 9999);
    // Id 9999 has no row and therefore no drawing order to apply; the index left by decoration 4
    // stays.
    EXPECT_EQ(figure->Deco->node->GetSiblingIndex(), ObjectCharacter::DECO_FRONT_INDEX);
    EXPECT_FALSE(On(figure->Deco));
}

// A negative id can name a picture by its absolute value: head -3 gives head_3 and shirts -4 give
// shirts_4_1. For face, hair, hat and decoration, -1 means nothing is worn and the layer is
// hidden.
TEST_F(Figure, NoneAndPlaceholderLooks) {
    figure->SetCharacter(-3, -4, -5, -1, -1, -1, -1);
    EXPECT_EQ(Path(figure->Head), "Hero/Head/head_3");
    EXPECT_EQ(Path(figure->Body), "Hero/Body/shirts_4_1");
    EXPECT_EQ(Path(figure->Leg), "Hero/Body/pants_5_1");
    for (Image* layer : {figure->Face, figure->Hair, figure->Hat, figure->Deco})
        EXPECT_FALSE(On(layer)) << layer->node->name;

    // This look swaps the head for the dummy icon and hides the layers around it, even though 28,
    // 7 and 39 are ids that the first figure test draws.
    figure->SetCharacter(-2, -6, -7, 28, 7, 39, -1000);
    EXPECT_EQ(Path(figure->Head), "Hero/Equips/dummyIcon");
    for (Image* layer : {figure->Face, figure->Hair, figure->Hat, figure->Deco})
        EXPECT_FALSE(On(layer)) << layer->node->name;
    EXPECT_EQ(Path(figure->Body), "Hero/Body/shirts_6_1"); // the suit is still drawn
    EXPECT_TRUE(On(figure->Arm));
}

// Body and attack frames are kept apart from the clothes. With body frame 3 and attack frame 2
// set, changing to shirts -9 and pants -10 gives shirts_9_3, pants_10_3 and attack_9_2; a redress
// that reset the frames would make the pose jump in the middle of an animation.
TEST_F(Figure, FramesSurviveRedressingAndTheHitTintSparesTheFace) {
    figure->SetCharacter(1, 1, 1, 28, 7, 39, 11);
    figure->SetAnimationBody(3);
    figure->SetAnimationAtk(2);
    figure->SetBody(-9, -10);
    EXPECT_EQ(Path(figure->Body), "Hero/Body/shirts_9_3");
    EXPECT_EQ(Path(figure->Leg), "Hero/Body/pants_10_3");
    EXPECT_EQ(Path(figure->Arm), "Hero/Arms/attack_9_2");
    figure->SetHit();
    EXPECT_TRUE(figure->isHit());
    // Seven layers turn black while the face stays white, so the face is left out of this list and
    // checked separately.
    for (Image* layer : {figure->Leg, figure->Arm, figure->Body, figure->Head, figure->Hair, figure->Deco, figure->Hat})
        EXPECT_EQ(layer->color, Color::Black()) << layer->node->name;
    EXPECT_EQ(figure->Face->color, Color::White());
    figure->SetHitEnd();
    EXPECT_FALSE(figure->isHit());
    EXPECT_EQ(figure->Body->color, Color::White());
    // Every clip the scenes play exists on the figure.
    for (std::string clip : {"CharacterIdle", "CharacterFallDown", "CharacterVictory", "CharacterAtk1_1", "CharacterAtk7_2"})
        EXPECT_TRUE(figure->Ani->HasClip(clip)) << clip;
}

// Walks the loaded table instead of a fixed list, so a new row without its picture fails here with
// no change to the test.
TEST_F(Figure, EveryEquipmentIdOfTheTableHasItsPicture) {
    EquipDB& db = EquipDB::Instance();
    for (const auto& [id, row] : db.Equips) {
        // The comparison relies on the numeric order of the type constants: hair and the types
        // above it use one picture named by the id, while the others go through
        // EquipAnimationPath.
        if (row.equipType >= EquipDB::EQUIP_TYPE_HAIR) {
            EXPECT_NE(Resources::LoadSprite("Hero/Equips/" + std::to_string(id)), nullptr) << id;
        }
        if (row.equipType == EquipDB::EQUIP_TYPE_SHIRTS)
            for (int f = 1; f <= 3; ++f) {
                // A shirts row needs frames 1 to 3 twice, once for the body and once for the
                // attacking arm, because the arm is drawn from the shirts id.
                EXPECT_NE(Resources::LoadSprite(EquipDB::EquipAnimationPath(EquipDB::EQUIP_TYPE_SHIRTS, id, f)), nullptr);
                EXPECT_NE(Resources::LoadSprite(EquipDB::EquipAnimationPath(EquipDB::EQUIP_TYPE_ATKS, id, f)), nullptr);
            }
        if (row.equipType == EquipDB::EQUIP_TYPE_PANTS) {
            EXPECT_NE(Resources::LoadSprite(EquipDB::EquipAnimationPath(EquipDB::EQUIP_TYPE_PANTS, id, 1)), nullptr);
        }
        if (row.equipType == EquipDB::EQUIP_TYPE_SKIN) {
            EXPECT_NE(Resources::LoadSprite(EquipDB::EquipAnimationPath(EquipDB::EQUIP_TYPE_SKIN, id, 1)), nullptr);
        }
    }
}

// Instances are handed out as a ring that does not skip those in use. The first call returns the
// first instance, nine more use up the pool of 10, and call 11 wraps round to the first, active or
// not. A caller may therefore be given an effect that is still playing.
TEST_F(Screen, EffectPoolHandsInstancesOutInTurn) {
    EffectFactory& pool = EffectFactory::Ensure();
    EffectTemplate spark{"Spark", [](Node& n) { n.AddComponent<Image>(); }};
    pool.SetEffect(&spark, 10);
    pool.SetEffect(&spark, 3); // already registered: the first pool stays
    ASSERT_EQ(pool.Effects["Spark"].size(), 10u);
    Node* first = pool.GetEffect(&spark);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->activeSelf());
    first->SetActive(true);
    for (int i = 0; i < 9; ++i)
        pool.GetEffect(&spark);
    EXPECT_EQ(pool.GetEffect(&spark), first); // the 11th is the first again, still showing
    // A template that was never registered gives null, as does a null template; asking for an
    // effect does not create a pool.
    EffectTemplate other{"Other", nullptr};
    EXPECT_EQ(pool.GetEffect(&other), nullptr);
    EXPECT_EQ(pool.GetEffect(nullptr), nullptr);
    // The instance is moved out on purpose: SetClear must bring lent nodes back under the pool's
    // node and switch them off.
    first->SetParent(Engine::Get().sceneRoot());
    pool.SetClear();
    EXPECT_EQ(first->parent(), pool.node);
    EXPECT_FALSE(first->activeSelf());
    // A second pool removes itself.
    Node* copy = Node::Create("Pool2");
    // The first pool stays the instance, and the node carrying the second is already destroyed
    // when AddComponent returns.
    copy->AddComponent<EffectFactory>();
    EXPECT_EQ(EffectFactory::Instance, &pool);
    EXPECT_TRUE(copy->IsDestroyed());
}

// A scene that builds its effect template anew on every load and lends instances to its own
// nodes (which go with the scene): over twenty loads the pool stays one pool of its first size,
// with no holes and no copies left behind.
TEST_F(Screen, EffectPoolSurvivesScenesThatRebuildTheirTemplates) {
    constexpr int POOL = 4;
    int builds = 0;
    SceneManager::Register("Fight", [&](Node& root) {
        // The template dies when this scene function returns, so the pool cannot rely on its
        // address later. Pools are found by the name "Hit", which is how each load reaches the
        // same one.
        auto hit = std::make_unique<EffectTemplate>(EffectTemplate{"Hit", [&](Node& n) {
            ++builds;
            n.AddComponent<Image>();
        }});
        EffectFactory& pool = EffectFactory::Ensure();
        pool.SetEffect(hit.get(), POOL);
        // Two turns in a row in a ring of four are two different instances, so each scene takes
        // exactly two nodes with it when it goes.
        for (int i = 0; i < 2; ++i) {
            Node* lent = pool.GetEffect(hit.get());
            ASSERT_NE(lent, nullptr);
            lent->SetParent(&root);
            lent->SetActive(true);
        }
    });
    auto countUnder = [](Node* parent, const std::string& name) {
        int n = 0;
        // Nodes marked as destroyed may still be listed as children, so they are left out of the
        // count.
        for (const auto& child : parent->children())
            n += child->name == name && !child->IsDestroyed();
        return n;
    };
    for (int load = 1; load <= 20; ++load) {
        SCOPED_TRACE(load);
        SceneManager::LoadScene("Fight");
        Frames(2);
        EffectFactory& pool = EffectFactory::Ensure();
        ASSERT_EQ(pool.Effects.size(), 1u);
        ASSERT_EQ(pool.Effects["Hit"].size(), static_cast<size_t>(POOL));
        // A reference to a destroyed node would give null, which is what an unfilled hole in the
        // pool would look like.
        for (const NodeRef& ref : pool.Effects["Hit"])
            EXPECT_NE(ref.Get(), nullptr);
        EXPECT_EQ(countUnder(pool.node, "Hit"), POOL - 2);
        EXPECT_NE(pool.GetEffect("Hit"), nullptr);
    }
    // The first load made the pool; every later one made again only the two it lost.
    EXPECT_EQ(builds, POOL + 19 * 2);
}

TEST_F(Screen, SmallBehaviours) {
    // A shake of no jumps leaves the element in place.
    Node* target = Node::Create("Target");
    target->anchoredPosition = {10.f, 20.f};
    auto* shake = target->AddComponent<ObjectUIShake>();
    shake->Target = target;
    // The resting place is read as a local position because the checks below compare local
    // positions, while the line above sets the anchored one.
    const Vector2 base = target->GetLocalPosition();
    shake->ShakeCount = 0;
    shake->SetShake();
    Frames(3);
    EXPECT_EQ(target->GetLocalPosition(), base);
    shake->ShakeCount = 5;
    shake->SetShake();
    Frames(1);
    EXPECT_NE(target->GetLocalPosition(), base);
    // Five jumps must be over within these 13 frames in total, with the element back exactly where
    // it began.
    Frames(12);
    EXPECT_EQ(target->GetLocalPosition(), base);

    // A dead monster goes 3 seconds after its death starts, with its end sound.
    SoundManager::Ensure();
    Node* monster = Node::Create("Monster");
    auto* enemy = monster->AddComponent<ObjectEnemy>();
    Node* part = Node::Create("Part", monster);
    auto* partAni = part->AddComponent<Animator>();
    partAni->AddClip({"Hit", 0.2f});
    part->AddComponent<ObjAniEnemyHit>();
    // Earlier sounds are dropped so that the count of two below covers the death alone.
    backend.ClearAudioPlays();
    enemy->SetPlayDead();
    EXPECT_TRUE(partAni->IsPlaying("Hit"));
    EXPECT_TRUE(partAni->GetClip("Hit")->loop);
    // Seconds may run one frame over, so this stops at roughly 2.83 seconds, still short of 3. The
    // next 0.4 takes the total to at least 3.2.
    Seconds(2.8f);
    EXPECT_TRUE(monster->activeSelf());
    Seconds(0.4f);
    EXPECT_FALSE(monster->activeSelf());
    ASSERT_EQ(backend.audioPlays().size(), 2u);
    EXPECT_EQ(backend.audioPlays()[0].path, "Sound/Effect/hero_damage");
    EXPECT_EQ(backend.audioPlays()[1].path, "Sound/Effect/enemy_dead_end");

    // A reward particle already at its target after the burst ends at once.
    Node* home = Node::Create("Home");
    Node* icon = Node::Create("Icon");
    icon->anchoredPosition = {0.f, 400.f};
    Node* fly = Node::Create("Fly");
    auto* move = fly->AddComponent<UIProductMoveEffect>();
    move->Init();
    int ended = 0;
    move->Setup(home, icon, [&] { ++ended; });
    EXPECT_FLOAT_EQ(move->dis, 4.f); // 400 pixels are 4 canvas units
    Frames(1);
    // The burst is over and the icon sits 0.1 units away: it ends at the next frame.
    move->Wait_Timer = 0.f;
    // By the scale of 100 pixels to a unit checked above, the 10 pixel offset is the 0.1 units
    // that count as arrived.
    icon->anchoredPosition = fly->GetLocalPosition() - home->GetLocalPosition() + Vector2{0.f, 10.f};
    Frames(1);
    // The callback ran once, and the cleared target shows that the particle no longer holds on to
    // the node it flew to.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(move->TargetPos, nullptr);
}

} // namespace
} // namespace hero::test

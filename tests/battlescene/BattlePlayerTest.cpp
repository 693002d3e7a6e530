// The combatant row: poses, bullets and their landing, gauges, cries, monster attacks, pools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "battle/scene/BattleEffects.h"
#include "battle/scene/BattlePlayer.h"
#include "battle/scene/BattlePlayerLayout.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/ParticleEffect.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "presentation/EffectFactory.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/ObjectEnemy.h"

namespace hero::test {
namespace {

// Checks the combatant row by firing shots and monster attacks at it and reading the shared effect
// pools afterwards. Each test gets a freshly reset engine, a fixed random seed, a five-seat row
// and a monster wide enough to tell its aiming points apart. Time moves only when a test steps
// frames, so whatever is checked before a step happened inside the call itself. Pool entries are
// looked up by template name, and the pool's running index tells which copy is handed out next.
class BattlePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Resources::SetAssetsRoot(std::string(HERO_SOURCE_DIR) + "/assets");
        Engine::Get().SetBackend(&backend);
        Random::InitState(42);
        BattlePlayerLayout::Options options;
        options.seats = BattlePlayerLayout::FiveSeats();
        row = BattlePlayerLayout::Build(Engine::Get().sceneRoot(), "Row", options);
        // Wide enough that the aiming points lie farther apart than a bullet's scatter.
        enemy = BattlePlayerLayout::BuildEnemy(row->node->Find(BattlePlayerLayout::ENEMY_BASE), "Monster", "UI/Training/robot_0", {0.f, -250.f},
                                               {700.f, 400.f});
        row->Init();
        // The enemy is handed over after Init; the tests read its hit area and aiming points from
        // the row once this has run.
        row->SetEnemy(enemy);
        Frames(1);
    }
    // Runs before the fixture's members are destroyed, so the engine is reset while the backend it
    // was given still exists.
    void TearDown() override { Engine::Reset(); }

    void Frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Step(dt);
    }
    // Lists the copies of one template now on show. The result follows pool order, which need not
    // be firing order once the pool has wrapped around.
    std::vector<Node*> Active(const EffectTemplate* t) {
        std::vector<Node*> out;
        for (const NodeRef& ref : EffectFactory::Instance->Effects[t->name])
            if (Node* n = ref.Get(); n && n->activeSelf())
                out.push_back(n);
        return out;
    }
    // The text sits two levels down, in the first child of the bubble's first child, so a change
    // to the bubble's layout breaks this lookup.
    static std::string BubbleText(Node* bubble) { return bubble->GetChild(0)->GetChild(0)->GetComponent<Label>()->text(); }
    // Index of the aiming point nearest to a world point.
    int NearestPoint(Vector2 world) {
        int best = -1;
        float bestD = 1e9f;
        for (size_t i = 0; i < row->HitPoints.size(); ++i) {
            float d = (row->HitPoints[i]->GetWorldPosition() - world).Length();
            // Strictly smaller, so of two equally near points the lower index wins. With no points
            // at all the result stays -1.
            if (d < bestD) {
                bestD = d;
                best = static_cast<int>(i);
            }
        }
        return best;
    }

    HeadlessBackend backend;
    BattlePlayer* row = nullptr;
    ObjectEnemy* enemy = nullptr;
};

TEST_F(BattlePlayerTest, InitFindsSeatPartsAndTheEnemyAimingPointsInNameOrder) {
    // The sizes are asserted rather than expected because the loops below index by them.
    ASSERT_EQ(row->Characters.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NE(row->Animations[i], nullptr);
        ASSERT_NE(row->FirePoints[i], nullptr);
        EXPECT_EQ(row->FirePoints[i]->name, "FireArea");
        ASSERT_NE(row->AttackCountNodeBG[i], nullptr);
        EXPECT_EQ(row->AttackCountNodes[i].size(), 5u);
        EXPECT_EQ(row->AttackCountNodeEffects[i].size(), 5u);
    }
    ASSERT_NE(row->HitArea, nullptr);
    ASSERT_EQ(row->HitPoints.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(row->HitPoints[i]->name, "HitPoint" + std::to_string(i));
    // Pools: 50 of each, 10 of the hit bubble and the struck effect; a second Init adds none.
    row->Init();
    EXPECT_EQ(EffectFactory::Instance->Effects[row->EffectBullet->name].size(), 50u);
    EXPECT_EQ(EffectFactory::Instance->Effects[row->EffectDamage->name].size(), 50u);
    EXPECT_EQ(EffectFactory::Instance->Effects[row->EffectMessageEX->name].size(), 10u);
    EXPECT_EQ(EffectFactory::Instance->Effects[row->EffectPlayerHit->name].size(), 10u);
}

TEST_F(BattlePlayerTest, AChargeDrawsAFreshPoseAndTheStrikeReleasesTheSamePose) {
    for (int round = 0; round < 10; ++round) {
        // Zero damage means charge: a pose from 1 to 7 is drawn and its "_2" clip plays. The
        // strike that follows keeps the number and switches to "_1", so pose 4 goes from
        // CharacterAtk4_2 to CharacterAtk4_1.
        row->SetCharacterFire(true, 1, 0, 0, nullptr);
        int pose = row->ani_type[1];
        ASSERT_GE(pose, 1);
        ASSERT_LE(pose, 7);
        EXPECT_EQ(row->anis[1], "CharacterAtk" + std::to_string(pose) + "_2");
        EXPECT_TRUE(row->Animations[1]->IsPlaying(row->anis[1]));
        EXPECT_TRUE(Active(row->EffectBullet).empty()) << "a charge fires nothing";
        row->SetCharacterFire(true, 1, 9, 0, nullptr);
        EXPECT_EQ(row->ani_type[1], pose);
        EXPECT_EQ(row->anis[1], "CharacterAtk" + std::to_string(pose) + "_1");
        // 40 frames are about 0.67 s, enough for the strike to finish, so each round starts from
        // idle.
        Frames(40);
    }
    // A finished pose returns to idle.
    EXPECT_EQ(row->anis[1], "");
    EXPECT_TRUE(row->Animations[1]->IsPlaying("CharacterIdle"));
}

TEST_F(BattlePlayerTest, BulletsFlyToTheirPointAndLandWithTheirDamage) {
    std::vector<int64_t> landed;
    size_t sparks = 0;
    // The sparks are counted inside the callback because they are short-lived and could be gone by
    // the time the frames below have run. It also shows that the spark is already out when the
    // callback is called.
    row->SetCharacterFire(false, 2, 1234, 2, [&](int64_t d) {
        landed.push_back(d);
        sparks = Active(row->EffectHit).size();
    });
    ASSERT_EQ(Active(row->EffectBullet2).size(), 1u);
    Node* bullet = Active(row->EffectBullet2)[0];
    float startY = bullet->GetWorldPosition().y;
    EXPECT_FLOAT_EQ(bullet->localScale.x, 1.f);
    EXPECT_EQ(Active(row->EffectFire).size(), 1u) << "type 2 shows a muzzle flash";
    Frames(3);
    EXPECT_TRUE(landed.empty()) << "a bullet takes some frames to arrive";
    EXPECT_LT(bullet->GetWorldPosition().y, startY);
    // The bullet starts at scale 1 and may shrink on its way, but three frames in it must still be
    // above 0.7.
    EXPECT_GT(bullet->localScale.x, 0.7f);
    Frames(60);
    ASSERT_EQ(landed, std::vector<int64_t>{1234});
    EXPECT_FALSE(bullet->activeSelf()) << "a flown bullet hides on landing";
    ASSERT_EQ(Active(row->EffectDamage).size(), 1u);
    Node* number = Active(row->EffectDamage)[0];
    EXPECT_EQ(number->GetComponent<Label>()->text(), "1234");
    EXPECT_FLOAT_EQ(number->localScale.x, 1.f) << "another player's number is normal size";
    EXPECT_EQ(sparks, 1u);
    EXPECT_EQ(row->bulletsInFlight(), 0);
}

TEST_F(BattlePlayerTest, FireTypeThreeSplitsIntoThreeBulletsAimedAtNeighbours) {
    struct Case {
        int seat;
        std::multiset<int> points;
    };
    // The split takes the seat's own point and its two neighbours. At the ends it reaches inward
    // instead, so seat 0 gets 0, 1, 2 and seat 4 gets 4, 3, 2. Multisets make the landing order
    // irrelevant while still catching a point hit twice.
    for (const Case& c : {Case{0, {0, 1, 2}}, Case{4, {4, 3, 2}}, Case{2, {1, 2, 3}}}) {
        SCOPED_TRACE(c.seat);
        // Clears what the previous case left behind; the pool index is read afterwards, so it is
        // right wherever the clear leaves it.
        row->SetClear();
        std::vector<int64_t> damages;
        std::multiset<int> points;
        int numbersBefore = EffectFactory::Instance->EffectIdxs[row->EffectDamage->name];
        int k = numbersBefore;
        // The number is placed before the callback runs, so the copy at the old index is the one
        // for this bullet. Each landing moves k on by one, wrapping at the pool size of 50.
        row->SetCharacterFire(true, c.seat, 10, 3, [&](int64_t d) {
            damages.push_back(d);
            // The number just placed marks where the bullet came down.
            Node* number = EffectFactory::Instance->Effects[row->EffectDamage->name][static_cast<size_t>(k++ % 50)].Get();
            points.insert(NearestPoint(number->GetWorldPosition()));
        });
        Frames(60);
        // The damage is divided as an integer: 10 / 3 gives 3 for each bullet and the remainder is
        // dropped.
        EXPECT_EQ(damages, (std::vector<int64_t>{3, 3, 3}));
        EXPECT_EQ(points, c.points);
    }
}

TEST_F(BattlePlayerTest, FireTypeOneLandsAtOnceWithoutAFlashAndItsBeamStaysShown) {
    int hits = 0;
    row->SetCharacterFire(true, 0, 50, 1, [&](int64_t d) {
        EXPECT_EQ(d, 50);
        ++hits;
    });
    // Checked with no frame stepped, so the callback must have run inside the call.
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(Active(row->EffectFire).empty());
    ASSERT_EQ(Active(row->EffectBullet1).size(), 1u);
    EXPECT_FLOAT_EQ(Active(row->EffectDamage)[0]->localScale.x, 1.5f) << "the player's own number is larger";
    // The beam fades by itself.
    Frames(30);
    EXPECT_TRUE(Active(row->EffectBullet1).empty());
}

TEST_F(BattlePlayerTest, OtherFireTypesUseTheDefaultBullet) {
    // Type 7 has no bullet of its own, and neither do zero or negative types; all share the
    // default template.
    row->SetCharacterFire(true, 3, 5, 7, nullptr);
    EXPECT_EQ(Active(row->EffectBullet).size(), 1u);
    EXPECT_EQ(row->BulletTemplate(0), row->EffectBullet);
    EXPECT_EQ(row->BulletTemplate(-2), row->EffectBullet);
    EXPECT_EQ(row->BulletTemplate(4), row->EffectBullet4);
}

TEST_F(BattlePlayerTest, GaugeSizesAndPlacesItsNodesByFireType) {
    struct Case {
        int type;
        float width;
        std::vector<float> xs;
    };
    // With n nodes the bar is 12n + 2 wide and the nodes stand 12 apart around the centre,
    // starting at -6(n - 1). Five nodes give 62 and -24, two give 26 and -6. Going from one node
    // to three at the end proves that hidden nodes are shown again.
    for (const Case& c : {Case{4, 62.f, {-24, -12, 0, 12, 24}}, Case{7, 26.f, {-6, 6}}, Case{1, 14.f, {0}},
                          Case{3, 38.f, {-12, 0, 12}}}) {
        SCOPED_TRACE(c.type);
        row->InitAttackCountGauge(1, c.type);
        EXPECT_EQ(row->AttackCountNodeBG[1]->sizeDelta, (Vector2{c.width, 15.f}));
        std::vector<float> xs;
        for (Image* img : row->AttackCountNodes[1])
            if (img->node->activeSelf())
                xs.push_back(img->node->anchoredPosition.x);
        EXPECT_EQ(xs, c.xs);
    }
    row->InitAttackCountGauge(1, 4);
    // Nodes light up from the left: a count of 2 colours indexes 0 and 1 and leaves the other
    // three inactive.
    row->SetCharacterAttackCount(1, 2);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(row->AttackCountNodes[1][i]->color,
                  i < 2 ? BattlePlayer::ColorAttackCountActive : BattlePlayer::ColorAttackCountInactive);
    row->SetCharacterAttackFire(1);
    auto flashes = Active(row->EffectFireGaugeBG);
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0]->parent(), row->AttackCountNodeBG[1]);
    // The flash is attached to the gauge as its first child, ahead of the nodes, and takes the
    // gauge's current size, here the five-node width.
    EXPECT_EQ(flashes[0]->GetSiblingIndex(), 0);
    EXPECT_EQ(flashes[0]->sizeDelta, (Vector2{62.f, 15.f}));
}

TEST_F(BattlePlayerTest, AHeroBeingHitIgnoresFireUntilTheHitEnds) {
    row->SetEnemyAttack(1, true);
    // 40 frames are about 0.67 s. The hit state, the bubble and the struck effect are checked
    // after the wind-up because the blow takes hold only then.
    Frames(40); // past the 0.5 s wind-up
    ASSERT_TRUE(row->Characters[1]->isHit());
    auto bubbles = Active(row->EffectMessageEX);
    ASSERT_EQ(bubbles.size(), 1u);
    std::string line = BubbleText(bubbles[0]);
    EXPECT_NE(std::find(BattlePlayer::MESSAGES_HIT.begin(), BattlePlayer::MESSAGES_HIT.end(), line),
              BattlePlayer::MESSAGES_HIT.end())
        << line;
    EXPECT_EQ(Active(row->EffectPlayerHit).size(), 1u);
    EXPECT_TRUE(bubbles[0]->GetComponent<Animator>()->IsPlaying(BattleEffects::MESSAGE_HIT_CLIP));

    int hits = 0;
    // Type 1 lands within the call, so a count of zero shows at once that the shot was refused and
    // not merely still flying.
    row->SetCharacterFire(true, 1, 10, 1, [&](int64_t) { ++hits; });
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(row->anis[1], "") << "not even the pose";
    // Ending the hit is an explicit call, and the same shot is accepted straight after it.
    row->SetEnemyAttackEnd(1);
    EXPECT_FALSE(row->Characters[1]->isHit());
    row->SetCharacterFire(true, 1, 10, 1, [&](int64_t) { ++hits; });
    EXPECT_EQ(hits, 1);
}

TEST_F(BattlePlayerTest, ADodgeShowsADodgeLineAndLeavesTheHeroFree) {
    row->SetEnemyAttack(3, false);
    // Ten frames are about 0.17 s, well inside the wind-up; the thirty below bring the total to
    // 0.67 s, past its end.
    Frames(10);
    EXPECT_TRUE(Active(row->EffectMessageEX).empty()) << "the line comes after the monster's wind-up";
    Frames(30);
    EXPECT_FALSE(row->Characters[3]->isHit());
    auto bubbles = Active(row->EffectMessageEX);
    ASSERT_EQ(bubbles.size(), 1u);
    std::string line = BubbleText(bubbles[0]);
    EXPECT_NE(std::find(BattlePlayer::MESSAGES_MISS.begin(), BattlePlayer::MESSAGES_MISS.end(), line),
              BattlePlayer::MESSAGES_MISS.end())
        << line;
}

TEST_F(BattlePlayerTest, SuperPowerAlwaysCriesOAndOtherwiseAboutHalfTheAttacksCry) {
    row->SetCharacterSuperPower(2);
    for (int i = 0; i < 20; ++i) {
        // The index names the copy to be handed out next, so reading it before the shot tells
        // which bubble to inspect. One cry moves it on by one, and from 49 it wraps to 0.
        int before = EffectFactory::Instance->EffectIdxs[row->EffectMessage->name];
        row->SetCharacterFire(true, 2, 1, 0, nullptr);
        int after = EffectFactory::Instance->EffectIdxs[row->EffectMessage->name];
        ASSERT_EQ(after, (before + 1) % 50);
        Node* bubble = EffectFactory::Instance->Effects[row->EffectMessage->name][static_cast<size_t>(before)].Get();
        EXPECT_EQ(BubbleText(bubble), "오");
    }
    row->SetCharacterSuperPowerOff(2);
    int cries = 0;
    std::set<std::string> lines;
    // At even odds 400 shots give 200 cries on average with a standard deviation of 10, so the
    // bounds of 150 and 250 lie five deviations away.
    for (int i = 0; i < 400; ++i) {
        int before = EffectFactory::Instance->EffectIdxs[row->EffectMessage->name];
        row->SetCharacterFire(true, 2, 1, 0, nullptr);
        // A shot without a cry leaves the index where it was, so a changed index is the sign of a
        // cry.
        if (EffectFactory::Instance->EffectIdxs[row->EffectMessage->name] != before) {
            ++cries;
            lines.insert(BubbleText(EffectFactory::Instance->Effects[row->EffectMessage->name][static_cast<size_t>(before)].Get()));
        }
    }
    EXPECT_GT(cries, 150);
    EXPECT_LT(cries, 250);
    EXPECT_EQ(lines.size(), BattlePlayer::MESSAGES.size()) << "every line turns up";
    EXPECT_EQ(lines.count("오"), 0u);
}

TEST_F(BattlePlayerTest, CriesAndNumbersOnShowNeverCoverOneAnother) {
    // The comparisons are strict, so rectangles that merely share an edge do not count as
    // overlapping.
    auto overlap = [](const Rect& a, const Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    // Super power: every shot cries, all over the same seat and its neighbours.
    for (int seat = 0; seat < BattlePlayer::SEAT_COUNT; ++seat)
        row->SetCharacterSuperPower(seat);
    for (int i = 0; i < 30; ++i) {
        row->SetCharacterFire(true, i % BattlePlayer::SEAT_COUNT, 10 + i, 0, nullptr);
        // Two frames between shots leave earlier cries on show, so new ones have to find room
        // among them.
        Frames(2);
        std::vector<Node*> shown = Active(row->EffectMessage);
        for (size_t a = 0; a < shown.size(); ++a)
            for (size_t b = a + 1; b < shown.size(); ++b)
                ASSERT_FALSE(overlap(shown[a]->GetScreenRect(), shown[b]->GetScreenRect()))
                    << "shot " << i << ": two cries on show cover each other";
    }
    // Numbers landing on one point stand one above the other, each readable.
    row->SetClear();
    Frames(1);
    for (int i = 0; i < 4; ++i)
        row->SetCharacterFire(false, 2, 100 + i, 1, nullptr); // type 1 lands at once, on seat 2's point
    std::vector<Node*> numbers = Active(row->EffectDamage);
    ASSERT_EQ(numbers.size(), 4u);
    // The area is built from the drawn text, scaled around the node's centre, because the node's
    // own rectangle need not match the size of its glyphs.
    auto textRect = [](Node* n) {
        const Vector2 size = n->GetComponent<Label>()->GetDrawnSize();
        const Vector2 c = n->GetScreenRect().Center();
        return Rect{c.x - size.x * 0.5f * n->localScale.x, c.y - size.y * 0.5f * n->localScale.y, size.x * n->localScale.x,
                    size.y * n->localScale.y};
    };
    for (size_t a = 0; a < numbers.size(); ++a)
        for (size_t b = a + 1; b < numbers.size(); ++b)
            EXPECT_FALSE(overlap(textRect(numbers[a]), textRect(numbers[b])))
                << numbers[a]->GetComponent<Label>()->text() << " covers " << numbers[b]->GetComponent<Label>()->text();
}

TEST_F(BattlePlayerTest, AThousandShotsReuseTheFixedPools) {
    Node* factory = EffectFactory::Instance->node;
    // Taken after Init has filled the pools and before any shot, while the copies are still at
    // home under the factory.
    const int children = factory->childCount();
    int landed = 0;
    for (int shot = 0; shot < 1000; ++shot) {
        // A charge and a strike on each shot, with seat and fire type both running through 0 to 4.
        // The charge fires no bullet, so just the strike adds to the count.
        row->SetCharacterFire(shot % 2 == 0, shot % 5, 0, shot % 5, nullptr);
        row->SetCharacterFire(shot % 2 == 0, shot % 5, 7, shot % 5, [&](int64_t) { ++landed; });
        Frames(1);
    }
    // Two seconds without new shots let the last bullets land.
    Frames(120);
    // Every fifth shot is type 3, which makes 200 of them. Each lands two more times than a single
    // bullet, giving 1400.
    EXPECT_EQ(landed, 1000 + 2 * 200) << "every bullet lands once (type 3 fires three)";
    for (const auto& [tmpl, copies] : EffectFactory::Instance->Effects)
        EXPECT_LE(copies.size(), 50u) << tmpl;
    int pooled = 0;
    for (const auto& [tmpl, copies] : EffectFactory::Instance->Effects)
        pooled += static_cast<int>(copies.size());
    // Instances lent to the layers plus the ones at home are still the pools' own.
    int lent = 0;
    // Copies on show are moved under these layers, so they are missing from the factory's
    // children. Adding both counts must give the starting number again, or a copy was created or
    // lost.
    for (Node* layer : {row->BulletBase, row->DamageBase, row->MessageBase, row->FireBase, row->HitArea})
        lent += layer->childCount();
    EXPECT_EQ(factory->childCount() + lent, children) << "no instance beyond the pools";
    // Ten templates with 50 copies and two with 10 make 520.
    EXPECT_EQ(pooled, 50 * 10 + 10 * 2);
    EXPECT_EQ(row->bulletsInFlight(), 0);
}

TEST_F(BattlePlayerTest, MoreThanAPoolOfBulletsInFlightTakesOverTheOldestAndEveryShotStillLands) {
    int landed = 0;
    for (int shot = 0; shot < 60; ++shot)
        row->SetCharacterFire(true, shot % 5, 4, 2, [&](int64_t) { ++landed; });
    // No frame has passed, so all 60 shots are still counted although just 50 nodes exist. The
    // last ten took over nodes already in use, and the flights that lost theirs must still report
    // their landing.
    EXPECT_EQ(row->bulletsInFlight(), 60);
    EXPECT_EQ(Active(row->EffectBullet2).size(), 50u);
    Frames(60);
    EXPECT_EQ(landed, 60);
    EXPECT_EQ(row->bulletsInFlight(), 0);
    EXPECT_TRUE(Active(row->EffectBullet2).empty()) << "no bullet is left hanging in the air";
}

TEST_F(BattlePlayerTest, SetClearStopsBulletsInFlightAndReturnsEveryEffect) {
    int landed = 0;
    for (int seat = 0; seat < 5; ++seat)
        row->SetCharacterFire(true, seat, 10, 2, [&](int64_t) { ++landed; });
    // Two frames are too few for a bullet to arrive, so all five are still in the air when the row
    // is cleared.
    Frames(2);
    EXPECT_EQ(row->bulletsInFlight(), 5);
    row->SetClear();
    // Long enough for the bullets to have landed had they not been stopped, which gives the zero
    // count its meaning.
    Frames(60);
    EXPECT_EQ(row->bulletsInFlight(), 0);
    EXPECT_EQ(landed, 0);
    for (const auto& [tmpl, copies] : EffectFactory::Instance->Effects)
        for (const NodeRef& ref : copies) {
            ASSERT_TRUE(ref.Get());
            EXPECT_FALSE(ref->activeSelf());
            // Hiding is not enough: a copy must also leave the layer it was lent to and go back
            // under the factory.
            EXPECT_EQ(ref->parent(), EffectFactory::Instance->node);
        }
}

TEST_F(BattlePlayerTest, SetClearEnemyHidesLeftoverSparks) {
    // Type 1 strikes within the call, so its spark is on show without stepping a frame.
    row->SetCharacterFire(true, 0, 10, 1, nullptr);
    ASSERT_EQ(Active(row->EffectHit).size(), 1u);
    row->SetClearEnemy();
    EXPECT_TRUE(Active(row->EffectHit).empty());
}

} // namespace
} // namespace hero::test

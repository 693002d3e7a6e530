// The showcase of the battle screen: heroes attacking on their own, the costume change, the keys.
#include "tests/tutorial/TutorialFixture.h"

#include <set>

#include "battle/scene/ADScene.h"
#include "battle/scene/BattlePlayer.h"
#include "platform/engine/Image.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/ObjectEnemy.h"

namespace hero::test {
namespace {

class Showcase : public TutorialFixture {
protected:
    void SetUp() override {
        TutorialFixture::SetUp();
        // Only the costume table; the showcase itself asks nothing of a server.
        ASSERT_EQ(Call([](auto ok, auto err, auto fail) { NetworkManager::Instance().RequestLoadDB(ok, err, fail); }), "");
        ADScene::Register();
        SceneManager::LoadScene(ADScene::SCENE_NAME);
        Frames(2);
        scene = Engine::Get().FindObject("ADRoot", true)->GetComponent<ADScene>();
        ASSERT_NE(scene, nullptr);
    }
    void Key(KeyCode k) {
        backend.QueueKey(k);
        Frames(2);
    }
    // Frames over which a seat went from a charge to a shot.
    int ShotsOver(int seat, int frames) {
        int shots = 0;
        std::string last = scene->mPlayer->anis[static_cast<size_t>(seat)];
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            const std::string& now = scene->mPlayer->anis[static_cast<size_t>(seat)];
            if (now != last && now.size() > 2 && now.substr(now.size() - 2) == "_1")
                ++shots;
            last = now;
        }
        return shots;
    }
    std::set<const Sprite*> Look(int seat) {
        std::set<const Sprite*> out;
        for (Image* img : scene->mPlayer->Characters[static_cast<size_t>(seat)]->node->GetComponentsInChildren<Image>(true))
            out.insert(img->sprite);
        return out;
    }
    ADScene* scene = nullptr;
};

TEST_F(Showcase, AFireTypeFourHeroTappingEveryFifthOfASecondFiresOnceASecond) {
    ASSERT_EQ(scene->CharacterInfos[2].AttackType, 4);
    ASSERT_FLOAT_EQ(scene->CharacterInfos[2].AttackRate, 0.2f);
    EXPECT_EQ(scene->CharacterInfos[2].AttackCount(), 5);
    const int shots = ShotsOver(2, 5 * 60);
    EXPECT_GE(shots, 4);
    EXPECT_LE(shots, 5);
    // The charge counts of every fire type.
    const struct { int type, count; } counts[] = {{1, 1}, {2, 2}, {3, 3}, {4, 5}, {0, 2}, {9, 2}};
    for (auto c : counts) {
        CharacterInfoList info;
        info.AttackType = c.type;
        EXPECT_EQ(info.AttackCount(), c.count) << "fire type " << c.type;
    }
}

TEST_F(Showcase, KeyThreeKillsTheMonsterAndThenRevivesItWithAHit) {
    ASSERT_TRUE(scene->isEnemyShown());
    Key(KeyCode::Alpha3);
    EXPECT_FALSE(scene->isEnemyShown());
    EXPECT_TRUE(Shown("EnemyDeadEffect"));
    Frames(12);
    EXPECT_TRUE(SlowMotion::IsActive());
    // No hero shoots at a dead monster.
    EXPECT_EQ(ShotsOver(2, 120), 0);
    RealSeconds(2.f);
    EXPECT_EQ(Time::timeScale, 1.f);
    Key(KeyCode::Alpha3);
    EXPECT_TRUE(scene->isEnemyShown());
    EXPECT_TRUE(scene->Monster->node->activeSelf());
    EXPECT_GE(ShotsOver(2, 90), 1);
}

TEST_F(Showcase, ARevivalWithinTheDeathsThreeSecondsLasts) {
    Key(KeyCode::Alpha3);
    ASSERT_FALSE(scene->isEnemyShown());
    Frames(30);
    Key(KeyCode::Alpha3);
    ASSERT_TRUE(scene->isEnemyShown());
    // Well past the death's scheduled hide, in real and in game time.
    RealSeconds(6.f);
    EXPECT_TRUE(scene->Monster->node->activeSelf()) << "the death's hide took the revived monster";
    EXPECT_TRUE(scene->isEnemyShown());
    EXPECT_EQ(Time::timeScale, 1.f);
    EXPECT_GE(ShotsOver(2, 90), 1);
    // Killed again, it goes as a death does.
    Key(KeyCode::Alpha3);
    RealSeconds(6.f);
    EXPECT_FALSE(scene->Monster->node->activeSelf());
}

TEST_F(Showcase, TheSlowMotionEndsWithTheDeathSound) {
    auto plays = [this](const char* clip) {
        int n = 0;
        for (const auto& p : backend.audioPlays())
            n += p.path.find(clip) != std::string::npos;
        return n;
    };
    backend.ClearAudioPlays();
    Key(KeyCode::Alpha3);
    Frames(12);
    ASSERT_TRUE(SlowMotion::IsActive());
    EXPECT_EQ(plays("enemy_dead_start"), 0) << "not before the slow motion ends";
    RealSeconds(2.f);
    ASSERT_FALSE(SlowMotion::IsActive());
    EXPECT_EQ(plays("enemy_dead_start"), 1);
}

TEST_F(Showcase, WithTheAttacksOffTheHeroesStandIdleWhileTheCostumeChangeGoesOn) {
    Key(KeyCode::Alpha2);
    ASSERT_FALSE(scene->isAttack);
    for (int seat = 0; seat < ADScene::SEATS; ++seat)
        EXPECT_EQ(ShotsOver(seat, 30), 0) << "seat " << seat;
    // The figure's own clips change some pictures too: compare what is seen over a while with
    // the change off and then on.
    auto seen = [this](int frames) {
        std::set<const Sprite*> all;
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            for (const Sprite* s : Look(2))
                all.insert(s);
        }
        return all;
    };
    Key(KeyCode::Alpha1);
    ASSERT_FALSE(scene->isCharacterChange);
    const auto still = seen(120);
    Key(KeyCode::Alpha1);
    ASSERT_TRUE(scene->isCharacterChange);
    const auto changing = seen(120);
    int fresh = 0;
    for (const Sprite* s : changing)
        fresh += still.count(s) == 0;
    EXPECT_GT(fresh, 4) << "the middle hero kept its costume";
}

} // namespace
} // namespace hero::test

// The tutorial on a desktop keyboard: Space reads the instructor's lines and fights, S is "SP".
#include "tests/tutorial/TutorialFixture.h"

namespace hero::test {
namespace {

class TutorialKeys : public TutorialFixture {
protected:
    void Press(KeyCode key) {
        backend.QueueKey(key);
        Frames(5);
    }
    bool PressUntil(KeyCode key, const std::function<bool()>& done, int maxPresses = 2000) {
        for (int i = 0; i < maxPresses && !done(); ++i)
            Press(key);
        return done();
    }
};

TEST_F(TutorialKeys, SpaceReadsAndFightsAndSSetsOffTheSuperPowerItTeaches) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    ASSERT_NO_FATAL_FAILURE(OpenTutorial());
    RealSeconds(2.1f);
    ASSERT_EQ(tutorial->Step, 10);
    // The lines of the first talk, read with Space alone (a press completes a typing line).
    ASSERT_TRUE(PressUntil(KeyCode::Space, [this] { return tutorial->Step == 20; }, 40));
    const int64_t hp = solo->HP;
    for (int i = 0; i < 6; ++i)
        Press(KeyCode::Space);
    EXPECT_LT(solo->HP, hp) << "Space attacks the robot";
    // Through the fight and the talks to the super power lesson, with Enter as well.
    ASSERT_TRUE(PressUntil(KeyCode::Return, [this] { return tutorial->Step >= 53; }));
    RealSeconds(2.f);
    ASSERT_TRUE(PressUntil(KeyCode::Space, [this] { return SPButtonTakesTouches(); }, 200));
    solo->SP = 100.f;
    Frames(2);
    ASSERT_FALSE(solo->isSuperPowerRunning());
    Press(KeyCode::S);
    EXPECT_TRUE(solo->isSuperPowerRunning()) << "S pressed the button the arrow points at";
}

} // namespace
} // namespace hero::test

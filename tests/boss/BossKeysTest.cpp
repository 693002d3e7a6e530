// The boss fight on a desktop keyboard: Space is a tap on the field, S the "SP" button.
#include "tests/boss/BossFixture.h"

namespace hero::test {
namespace {

class BossKeys : public BossFixture {
protected:
    void Press(KeyCode key) {
        backend.QueueKey(key);
        Frames(3);
    }
};

TEST_F(BossKeys, SpaceFiresAndSSetsOffTheSuperPowerOnceTheGaugeIsFull) {
    ASSERT_NO_FATAL_FAILURE(StartBossAsTheHubDoes());
    UntilFight();
    const int64_t hp = solo->HP;
    for (int i = 0; i < 12; ++i)
        Press(KeyCode::Space);
    Frames(30);
    EXPECT_LT(solo->HP, hp) << "Space attacked as taps on the field do";

    solo->SP = 50.f;
    Press(KeyCode::S);
    EXPECT_FALSE(solo->isSuperPowerRunning()) << "a gauge not full keeps the button's own refusal";
    solo->SP = 100.f;
    Frames(2);
    Press(KeyCode::S);
    EXPECT_TRUE(solo->isSuperPowerRunning());
}

} // namespace
} // namespace hero::test

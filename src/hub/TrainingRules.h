#pragma once
#include <cstdint>

namespace hero {

// The sums of a training bout, in single precision as the game has always computed them, with
// every division guarded and every float-to-integer conversion clamped: a hit count of 0 or a
// health of NaN must not turn into a NaN progress that the local save then keeps for ever.
class TrainingRules {
public:
    // Landed hits per bout when the table gives none (or a count below 1).
    static constexpr int DEFAULT_ATTACK_COUNT = 20;
    static constexpr float PROGRESS_FULL = 100.f;
    // Seconds between accepted taps.
    static constexpr float INPUT_DELAY = 0.06f;

    // A strike's damage: attack, plus the critical attack when `roll` (0..100) is at most the
    // critical rate (percent) plus the critical bonus x 100; times (attack bonus + 1).
    static int64_t StrikeDamage(int64_t attack, int64_t criticalAttack, float criticalRate, float attackBonus,
                                float criticalBonus, float roll);
    // Progress one landed hit adds: (100 / n) x (health / 100) x (training bonus + 1).
    static float HitStep(int attackCount, float health, float trainingBonus);
    // Truncates toward zero into the 64-bit range; NaN is 0.
    static int64_t ClampToLong(float value);
    // a / b, or 0 when b is not above 0 or either is not a number.
    static float SafeRatio(float a, float b);
    // A stored progress that is not a number starts over at 0.
    static float SanitizeProgress(float progress);
};

// What one bout added to the visit's totals, so an error or a failed answer can take it back
// and the retried bout counts once.
struct TrainingGains {
    int64_t attack = 0;
    int64_t criticalAttack = 0;
    int64_t superPower = 0;
    float criticalRate = 0.f;
    float evasion = 0.f;
    float defence = 0.f;

    // Adds one stat's gain (types 1 to 6); false for any other type.
    bool Add(int type, int64_t whole, float fraction);
};

} // namespace hero

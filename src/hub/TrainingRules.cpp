/*
 * Turns a bout's stats into strike damage and per-hit progress, and sums what one bout gained. The
 * TrainingRules functions keep no state and can be called in any order; StrikeDamage passes its
 * float result through ClampToLong. TrainingGains holds the running sums that Add fills.
 */
#include "hub/TrainingRules.h"

#include <cmath>
#include <limits>

namespace hero {

int64_t TrainingRules::ClampToLong(float value) {
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable as a float; anything at or beyond it saturates.
    constexpr float LIMIT = 9223372036854775808.f;
    if (value >= LIMIT)
        return std::numeric_limits<int64_t>::max();
    // -2^63 is itself the lowest int64_t, so both ends are settled before the cast, which is
    // undefined for a float outside the range.
    if (value <= -LIMIT)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

float TrainingRules::SafeRatio(float a, float b) {
    if (!std::isfinite(a) || !std::isfinite(b) || b <= 0.f)
        return 0.f;
    return a / b;
}

float TrainingRules::SanitizeProgress(float progress) { return std::isfinite(progress) ? progress : 0.f; }

int64_t TrainingRules::StrikeDamage(int64_t attack, int64_t criticalAttack, float criticalRate, float attackBonus,
                                    float criticalBonus, float roll) {
    int64_t a = attack;
    // A rate of 10 and a bonus of 0.25 put the threshold at 35: a roll of 35 is critical, 35.5 is
    // not.
    if (roll <= criticalRate + criticalBonus * 100.f) {
        // Saturates instead of wrapping on absurd stats.
        if (criticalAttack > 0 && a > std::numeric_limits<int64_t>::max() - criticalAttack)
            a = std::numeric_limits<int64_t>::max();
        else if (criticalAttack < 0 && a < std::numeric_limits<int64_t>::min() - criticalAttack)
            a = std::numeric_limits<int64_t>::min();
        else
            a += criticalAttack;
    }
    const float damage = static_cast<float>(a) * (attackBonus + 1.f);
    return ClampToLong(damage);
}

float TrainingRules::HitStep(int attackCount, float health, float trainingBonus) {
    const int n = attackCount >= 1 ? attackCount : DEFAULT_ATTACK_COUNT;
    // With 20 hits, health 50 and bonus 0.5: 5 x 0.5 x 1.5 = 3.75.
    const float step = (100.f / static_cast<float>(n)) * (health / 100.f) * (trainingBonus + 1.f);
    return std::isfinite(step) ? step : 0.f;
}

// Types 1, 5 and 6 take `whole`, types 2 to 4 take `fraction`; the other argument is ignored.
bool TrainingGains::Add(int type, int64_t whole, float fraction) {
    switch (type) {
    case 1: attack += whole; return true;
    case 2: defence += fraction; return true;
    case 3: evasion += fraction; return true;
    case 4: criticalRate += fraction; return true;
    case 5: criticalAttack += whole; return true;
    case 6: superPower += whole; return true;
    default: return false;
    }
}

} // namespace hero

/*
 * Draws numbers from one process-wide 64-bit Mersenne Twister, seeded from the system's random
 * device unless InitState reseeds it. Integer and float draws advance the same sequence, while an
 * empty range returns early without advancing it.
 */
#include "platform/engine/Random.h"

#include <random>

namespace hero {
namespace {

std::mt19937_64& Gen() {
    static std::mt19937_64 gen{std::random_device{}()};
    return gen;
}

} // namespace

void Random::InitState(uint64_t seed) { Gen().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive)
        return minInclusive;
    // Widened to 64 bits because the span can exceed int, as 4294967295 does for -2147483648 to
    // 2147483647.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(Gen()() % span));
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive)
        return minInclusive;
    // Closed range: scale by (2^53 - 1) so the top value can come out.
    double t = static_cast<double>(Gen()() >> 11) / 9007199254740991.0;
    return static_cast<float>(minInclusive + (maxInclusive - minInclusive) * t);
}

float Random::Value() { return Range(0.f, 1.f); }

} // namespace hero

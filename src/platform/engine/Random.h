#pragma once
#include <cstdint>

namespace hero {

// Uniform random source shared by the game; seed it for deterministic runs and tests.
class Random {
public:
    static void InitState(uint64_t seed);
    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // Float in [0, 1].
    static float Value();
};

} // namespace hero

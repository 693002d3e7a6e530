#pragma once
#include <cstdint>

namespace hero {

// Frame clocks, written by Engine::Step. All values are seconds. Read freely; only timeScale,
// fixedDeltaTime and maximumDeltaTime are meant to be set by game code.
struct Time {
    static inline float deltaTime = 0.f;           // scaled frame delta
    static inline float unscaledDeltaTime = 0.f;   // real frame delta
    static inline double time = 0.0;               // scaled time since start
    static inline double unscaledTime = 0.0;       // real time since start (frame-stepped)
    static inline double realtimeSinceStartup = 0.0; // real time since start; equals unscaledTime plus time spent inside the current frame in real backends
    static inline float timeScale = 1.f;           // global slow motion factor, >= 0
    static inline float fixedDeltaTime = 0.02f;    // fixed physics step (scaled time)
    static inline float fixedTime = 0.f;           // scaled time at the last fixed step
    static inline float maximumDeltaTime = 0.3333333f; // a longer real frame is clamped to this
    static inline uint64_t frameCount = 0;

    // Back to start-up values (tests, engine reset).
    static void Reset();
};

} // namespace hero

#pragma once
#include <cstdio>
#include <cstdlib>

// A broken property is a finding like a crash: print it and abort so libFuzzer keeps the input.
#define FUZZ_CHECK(cond, ...)                                                        \
    do {                                                                             \
        if (!(cond)) {                                                               \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::fprintf(stderr, "  " __VA_ARGS__);                                  \
            std::fprintf(stderr, "\n");                                              \
            std::abort();                                                            \
        }                                                                            \
    } while (0)

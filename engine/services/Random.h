#pragma once

#include <cstdint>

namespace Engine {

// Uniform pseudo-random numbers from one process-wide generator, seeded from the system at
// start. Tests call Seed for a repeatable sequence. Thread-safe.
class Random {
public:
    // A float from min to max, both ends included.
    static float Range(float min, float max);
    // An int from min up to, but not including, maxExclusive; min when the range is empty.
    static int Range(int min, int maxExclusive);
    // A float from 0 to 1, both ends included.
    static float Value();
    static void Seed(std::uint64_t seed);
};

}

#pragma once
// A seeded random source (Mersenne Twister with our own scaling, so a seed gives the same
// numbers on every standard library).

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    static void InitState(uint32_t seed);
    // In [0, 1], both ends included.
    static float Value();
    // In [min, max], both ends included.
    static float Range(float min, float max);
    // In [min, max): the upper bound excluded (returns min when max <= min).
    static int Range(int min, int max);

private:
    static std::mt19937& generator();
};

}  // namespace engine

/*
 * Draws its numbers from one shared generator that starts from seed 0, so runs repeat until
 * InitState picks another seed.
 */
#include "platform/core/Random.h"

namespace engine {

std::mt19937& Random::generator() {
    static std::mt19937 gen(0);
    return gen;
}

void Random::InitState(uint32_t seed) { generator().seed(seed); }

float Random::Value() {
    // 24 random bits over 2^24 - 1 steps: both 0 and 1 can come out.
    const uint32_t bits = generator()() >> 8;
    return static_cast<float>(bits) / 16777215.0f;
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // 64 bits hold the span even from INT_MIN to INT_MAX. For 3 to 7 it is 4, so a draw of 10
    // gives 5.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(generator()() % span));
}

}  // namespace engine

// The limiter leaves a quiet block as it is and catches the first sample over its threshold in
// either channel and sign; after a loud block it keeps working while its gain recovers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/audio/DspMath.h"
#include "platform/audio/SoftLimiter.h"

namespace engine {
namespace {

constexpr float kThreshold = 0.891f;

struct LoudSample {
    const char* name;
    int index;    // in the interleaved block
    float value;  // the one sample that differs from a quiet 0.5
    bool limited;
};

class LimiterBlock : public ::testing::TestWithParam<LoudSample> {};

TEST_P(LimiterBlock, OnlyASampleOverTheThresholdEngagesIt) {
    const LoudSample& c = GetParam();
    SoftLimiter limiter;
    limiter.Prepare(48000);
    std::vector<float> block(1024, 0.5f);
    block[static_cast<size_t>(c.index)] = c.value;
    const std::vector<float> before = block;
    limiter.Process(block.data(), 512);
    if (!c.limited) {
        EXPECT_EQ(block, before);
        EXPECT_EQ(limiter.gain(), 1.0f);
        return;
    }
    EXPECT_LT(limiter.gain(), 1.0f);
    EXPECT_LE(std::fabs(block[static_cast<size_t>(c.index)]), 1.0f);
    if (c.index < 1000) {
        EXPECT_LT(block.back(), 0.5f);  // the frames after it are turned down too
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LimiterBlock,
                         ::testing::Values(LoudSample{"AtThreshold", 300, kThreshold, false},
                                           LoudSample{"NegativeAtThreshold", 301, -kThreshold, false},
                                           LoudSample{"JustOverLeft", 300, 0.8911f, true},
                                           LoudSample{"NegativeOverRight", 301, -0.95f, true},
                                           LoudSample{"LastSample", 1023, 1.7f, true},
                                           LoudSample{"FirstSample", 0, -3.0f, true}),
                         [](const auto& info) { return info.param.name; });

TEST(Limiter, AQuietBlockAfterALoudOneIsStillTurnedDownWhileTheGainRecovers) {
    SoftLimiter limiter;
    limiter.Prepare(48000);
    std::vector<float> loud(1024, 0.5f);
    loud[10] = 2.0f;
    limiter.Process(loud.data(), 512);
    const float afterLoud = limiter.gain();
    std::vector<float> quiet(1024, 0.5f);
    limiter.Process(quiet.data(), 512);
    EXPECT_GT(limiter.gain(), afterLoud);
    EXPECT_LT(quiet.front(), 0.5f);
    EXPECT_LT(quiet.front(), quiet.back());  // rising towards unity through the block
}

TEST(DspMath, AllFiniteAndAnyAboveReadTheBitsRight) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        bool finite;
        bool aboveHalf;
    };
    const Case cases[] = {
        {0.0f, true, false},   {-0.0f, true, false}, {0.5f, true, false}, {-0.5f, true, false},
        {0.5001f, true, true}, {-0.75f, true, true}, {1e-40f, true, false},
        {std::numeric_limits<float>::max(), true, true}, {inf, false, true}, {-inf, false, true}, {nan, false, true},
    };
    for (const Case& c : cases) {
        for (int at : {0, 5, 16, 36}) {  // the vector body and the scalar tail
            std::vector<float> x(37, 0.25f);
            x[static_cast<size_t>(at)] = c.value;
            EXPECT_EQ(AllFinite(x.data(), 37), c.finite) << c.value << " at " << at;
            if (c.finite) {
                EXPECT_EQ(AnyAbove(x.data(), 37, 0.5f), c.aboveHalf) << c.value << " at " << at;
            }
        }
    }
}

}  // namespace
}  // namespace engine

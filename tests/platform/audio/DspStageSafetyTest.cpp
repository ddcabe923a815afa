// The recursive stages on their own, outside the audio thread: no denormal flush mode is set
// here, as on an ARM or WebAssembly build, and one bad value must not poison them for good.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "AudioTestSupport.h"
#include "platform/audio/FilterStage.h"
#include "platform/audio/PitchShifter.h"
#include "platform/audio/Reverb.h"
#include "platform/audio/TruePeakLimiter.h"

using namespace engine;

namespace {

// Runs five audio stages through one parameterized fixture, each hidden behind the same in-place
// function on interleaved stereo. A factory builds and prepares a stage, the fixture calls it
// before each test, and noise blocks then bring the stage into a working state. One test feeds it
// non-finite or huge samples and checks the blocks that follow; the other feeds it silence and
// looks for subnormal output. Stage state carries over from call to call, so the order of blocks
// matters.
constexpr int kBlock = 512;

// One stage with its settings, processing a stereo block in place.
struct Stage {
    const char* name;
    // Each call builds a new stage with clean state. The returned function shares ownership of it,
    // so the stage lives as long as any copy of that function.
    std::function<std::function<void(float*, int)>()> make;
};

std::function<void(float*, int)> HighPass() {
    auto stage = std::make_shared<FilterStage>();
    stage->Prepare(Biquad::Kind::HighPass, 10.0f, audiotest::kRate);
    return [stage](float* io, int frames) { stage->Process(io, frames, 400.0f); };
}
std::function<void(float*, int)> LowPass() {
    auto stage = std::make_shared<FilterStage>();
    stage->Prepare(Biquad::Kind::LowPass, 22000.0f, audiotest::kRate);
    return [stage](float* io, int frames) { stage->Process(io, frames, 1000.0f); };
}
std::function<void(float*, int)> ReverbStage() {
    auto stage = std::make_shared<Reverb>();
    stage->Prepare(audiotest::kRate);
    return [stage](float* io, int frames) { stage->Process(io, frames, Reverb::LevelFromMillibels(-1000.0f)); };
}
std::function<void(float*, int)> Pitch() {
    auto stage = std::make_shared<PitchShifter>();
    stage->Prepare(audiotest::kRate, kBlock);
    return [stage](float* io, int frames) { stage->Process(io, frames, 1.2f); };
}
std::function<void(float*, int)> Limiter() {
    auto stage = std::make_shared<TruePeakLimiter>();
    stage->Prepare(audiotest::kRate);
    return [stage](float* io, int frames) { stage->Process(io, frames); };
}

const Stage kStages[] = {{"HighPass", HighPass}, {"LowPass", LowPass}, {"Reverb", ReverbStage},
                         {"Pitch", Pitch},       {"Limiter", Limiter}};

void Noise(std::vector<float>& block, unsigned& seed, float amplitude) {
    // NextNoise lies in [-0.5, 0.5), so an amplitude of 0.5 gives samples in [-0.25, 0.25).
    for (float& s : block) s = amplitude * audiotest::NextNoise(seed);
}

class StageSafety : public ::testing::TestWithParam<Stage> {
protected:
    void SetUp() override {
#if defined(__SSE__) || defined(__x86_64__)
        // The control register belongs to the thread, so it is saved here and put back in
        // TearDown; otherwise later tests would inherit the change.
        csr_ = _mm_getcsr();
        _mm_setcsr(csr_ & ~0x8040u);  // no flush-to-zero, no denormals-are-zero
#endif
        process = GetParam().make();
    }
    void TearDown() override {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr(csr_);
#endif
    }
    std::function<void(float*, int)> process;
    std::vector<float> block = std::vector<float>(2 * kBlock);
    unsigned seed = 7;

private:
    unsigned csr_ = 0;
};

struct BadInput {
    const char* name;
    float value;
};

TEST_P(StageSafety, ABadValueCostsAtMostItsOwnBlock) {
    // 3e38 is still a finite float, but doubling it already exceeds the largest one, about 3.4e38.
    const BadInput bad[] = {{"NaN", std::numeric_limits<float>::quiet_NaN()},
                            {"infinity", std::numeric_limits<float>::infinity()},
                            {"overflowing", 3e38f}};
    for (const BadInput& b : bad) {
        // A new stage for each bad value, so that one case cannot affect the next.
        process = GetParam().make();
        for (int i = 0; i < 8; ++i) {
            Noise(block, seed, 0.5f);
            process(block.data(), kBlock);
        }
        Noise(block, seed, 0.5f);
        // Interleaved samples 100 to 139 are frames 50 to 69 in both channels.
        for (int i = 100; i < 140; ++i) block[static_cast<size_t>(i)] = b.value;
        // The output of this block goes unchecked; the checks start with the next one.
        process(block.data(), kBlock);
        for (int i = 0; i < 40; ++i) {
            Noise(block, seed, 0.5f);
            process(block.data(), kBlock);
            for (float s : block) ASSERT_TRUE(std::isfinite(s)) << b.name << ", block " << i << " after it";
        }
        // Finite output could also be plain silence, so the last block must still carry a signal;
        // its input noise has an RMS of about 0.14.
        EXPECT_GT(audiotest::Rms(block, 0, block.size()), 0.01) << b.name << ": the stage plays on";
    }
}

TEST_P(StageSafety, ADecayIntoSilenceNeverProducesDenormals) {
    for (int i = 0; i < 8; ++i) {
        Noise(block, seed, 0.5f);
        process(block.data(), kBlock);
    }
    // 16 s of silence: longer than the reverb's delay lines need to decay below 1e-38.
    const int blocks = 16 * audiotest::kRate / kBlock;
    // 16 * 48000 / 512 makes 1500 blocks.
    for (int b = 0; b < blocks; ++b) {
        // Processing is in place, so the block holds the previous output and must be cleared each
        // time.
        std::fill(block.begin(), block.end(), 0.0f);
        process(block.data(), kBlock);
        for (float s : block) ASSERT_NE(std::fpclassify(s), FP_SUBNORMAL) << "block " << b << " of silence";
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, StageSafety, ::testing::ValuesIn(kStages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

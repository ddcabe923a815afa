// The reverb and the filters run in vector lanes, in chunks and with two filters in one pass;
// what they compute is defined sample by sample. Here the stages are set against plain
// per-sample versions of the same networks on rendered noise: the same bits, through
// glides, odd block sizes, entering and leaving the path, at 44.1 and 48 kHz.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/DspMath.h"
#include "platform/audio/FilterStage.h"
#include "platform/audio/Reverb.h"

using namespace engine;

namespace {

// ---- The reference networks, one sample at a time -----------------------------------------

// Freeverb: per channel eight damped combs in parallel, then four all-passes in series.
class PlainReverb {
public:
    // Each delay line's length is its delay. The tunings are frame counts at 44.1 kHz, scaled to
    // the rate and cut to whole frames: at 48 kHz the first comb gets 1214 frames on the left and,
    // with the spread of 23, 1239 on the right. A length rounded otherwise would shift every echo
    // and break the bit comparison.
    explicit PlainReverb(int rate) : rate_(rate) {
        const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        const int allpasses[4] = {556, 441, 341, 225};
        for (int ch = 0; ch < 2; ++ch) {
            const int spread = ch == 0 ? 0 : 23;
            for (int i = 0; i < 8; ++i) comb_[ch][i].assign(static_cast<size_t>((combs[i] + spread) * (rate / 44100.0)), 0.0f);
            for (int i = 0; i < 4; ++i)
                allpass_[ch][i].assign(static_cast<size_t>((allpasses[i] + spread) * (rate / 44100.0)), 0.0f);
        }
    }

    void Process(float* io, int frames, float target) {
        // Silent and staying silent: the block passes untouched. The first such call after use
        // rebuilds the object, which empties the lines and clears dirty_, so a later return starts
        // without an old tail.
        if (target == 0.0f && level_ == 0.0f) {
            if (dirty_) *this = PlainReverb(rate_);
            return;
        }
        dirty_ = true;
        float end = level_ + (target - level_) * GlideCoefficient(frames, 0.03f, rate_);
        // The glide covers a fraction of the remaining distance per block, so it needs this snap
        // to land on the target; the early return above tests for exactly zero.
        if (std::fabs(end - target) < 1e-5f) end = target;
        const float step = (end - level_) / frames;
        float level = level_;
        for (int f = 0; f < frames; ++f) {
            // Both channels are fed the same mono sum, taken before the loop below adds the left
            // output into io. The tiny offset keeps the decaying feedback out of denormal numbers.
            const float input = (io[2 * f] + io[2 * f + 1]) * 0.015f + 1e-18f;
            level += step;
            for (int ch = 0; ch < 2; ++ch) {
                float out = 0;
                for (int i = 0; i < 8; ++i) {
                    float& slot = comb_[ch][i][combAt_[ch][i]];
                    const float y = slot;
                    // A one-pole low-pass inside the feedback loop: high frequencies die away
                    // faster than low ones with each pass through the comb.
                    store_[ch][i] = y * (1.0f - 0.2f) + store_[ch][i] * 0.2f;
                    slot = input + store_[ch][i] * 0.84f;
                    out += y;
                    combAt_[ch][i] = (combAt_[ch][i] + 1) % comb_[ch][i].size();
                }
                for (int i = 0; i < 4; ++i) {
                    float& slot = allpass_[ch][i][allpassAt_[ch][i]];
                    const float delayed = slot;
                    // The line must be written before out is replaced, since it stores the value
                    // coming into this all-pass, not the one leaving it.
                    slot = out + delayed * 0.5f;
                    out = delayed - out;
                    allpassAt_[ch][i] = (allpassAt_[ch][i] + 1) % allpass_[ch][i].size();
                }
                io[2 * f + ch] += level * out;
            }
        }
        // Stores the computed end, not the summed level, so rounding in the steps does not carry
        // into the next block.
        level_ = end;
    }

private:
    int rate_;
    std::vector<float> comb_[2][8], allpass_[2][4];
    size_t combAt_[2][8] = {}, allpassAt_[2][4] = {};
    float store_[2][8] = {};
    float level_ = 0;
    bool dirty_ = false;
};

// A filter stage: a new design every 32 frames on a logarithmic glide, the coefficients ramped
// frame by frame to it, a 256-frame crossfade in and out of the path, started from rest when
// it enters.
class PlainFilterStage {
public:
    PlainFilterStage(Biquad::Kind kind, float neutral, int rate) : kind_(kind), neutral_(neutral), rate_(rate), current_(neutral) {
        filter_.design(kind_, current_, rate_);
    }

    // Works in place on interleaved stereo. The 32-frame grid starts anew with each call, so even
    // a one-frame block takes a full glide step: the result depends on how the signal is cut into
    // blocks, and both versions must be given the same cuts.
    void Process(float* io, int frames, float target) {
        const bool neutral = target == neutral_ && current_ == neutral_;
        if (neutral && wet_ == 0.0f) return;
        // Only a stage fully out of the path is reset. One called back while still fading out
        // keeps its filter state, as clearing it would be heard.
        if (wet_ == 0.0f) filter_.reset();
        const float glide = GlideCoefficient(32, 0.03f, rate_);
        Biquad next;
        for (int f = 0; f < frames; ++f) {
            if (f % 32 == 0 && current_ != target) {
                const float logCurrent = std::log(current_);
                // Equal steps in the logarithm are equal ratios of frequency; target must
                // therefore be above zero.
                current_ = std::exp(logCurrent + (std::log(target) - logCurrent) * glide);
                // Within 0.1 % (1 Hz at 1000 Hz) the glide lands exactly, which the neutral test
                // needs before the stage can leave.
                if (std::fabs(current_ - target) <= target * 1e-3f) current_ = target;
                next.design(kind_, current_, rate_);
                // The ramp is cut to what is left of the block: 77 frames give ramps of 32, 32 and
                // 13. None outlives the call, as next is local to it.
                filter_.RampTo(next, std::min(32, frames - f));
            }
            filter_.Step();
            const float l = filter_.process(io[2 * f], 0);
            const float r = filter_.process(io[2 * f + 1], 1);
            if ((f % 32 == 31 || f == frames - 1) && filter_.ramping()) filter_.EndRamp(next);
            const float goal = neutral ? 0.0f : 1.0f;
            // 1/256 is exact in binary, so wet_ reaches exactly 0 or 1 after 256 frames and the
            // equality tests on it hold.
            if (wet_ != goal) wet_ = goal > wet_ ? std::min(goal, wet_ + 1.0f / 256) : std::max(goal, wet_ - 1.0f / 256);
            // Fully in, the filter's output is taken directly, because adding the difference back
            // to the input could round to other bits.
            io[2 * f] = wet_ == 1.0f ? l : io[2 * f] + wet_ * (l - io[2 * f]);
            io[2 * f + 1] = wet_ == 1.0f ? r : io[2 * f + 1] + wet_ * (r - io[2 * f + 1]);
        }
        filter_.settle();
    }

private:
    Biquad filter_;
    Biquad::Kind kind_;
    float neutral_;
    int rate_;
    float current_;
    float wet_ = 0;
};

// ---- Rendering both ---------------------------------------------------------------------

// Settings held for a stretch of blocks.
struct Setting {
    int blocks;
    float highPassHz, lowPassHz, reverbMillibels;
};

// Sizes below, off and far above the 32-frame grid. The block counter runs on across settings, so
// 40 blocks are four rounds, 24932 frames or about 0.52 s at 48 kHz.
const int kBlockSizes[] = {512, 1, 3, 77, 1000, 256, 31, 4096, 2, 255};

struct Rendered {
    std::vector<float> stages, reference;
};

Rendered Render(int rate, const std::vector<Setting>& settings) {
    FilterStage highPass, lowPass;
    highPass.Prepare(Biquad::Kind::HighPass, 10.0f, rate);
    lowPass.Prepare(Biquad::Kind::LowPass, 22000.0f, rate);
    Reverb reverb;
    reverb.Prepare(rate);
    PlainFilterStage plainHighPass(Biquad::Kind::HighPass, 10.0f, rate), plainLowPass(Biquad::Kind::LowPass, 22000.0f, rate);
    PlainReverb plainReverb(rate);

    Rendered r;
    unsigned seed = 17;
    int b = 0;
    for (const Setting& s : settings)
        for (int i = 0; i < s.blocks; ++i, ++b) {
            const int frames = kBlockSizes[b % std::size(kBlockSizes)];
            std::vector<float> block(static_cast<size_t>(2 * frames));
            for (float& v : block) {
                // Unsigned wraparound is intended. The top 24 bits fit a float exactly and give
                // noise from -0.5 to just under 0.5, the same in every run.
                seed = seed * 1664525u + 1013904223u;
                v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
            }
            std::vector<float> plain = block;
            const float level = Reverb::LevelFromMillibels(s.reverbMillibels);
            // The reference calls below must keep this order: high-pass, low-pass, reverb.
            FilterStage::ProcessPair(highPass, s.highPassHz, lowPass, s.lowPassHz, block.data(), frames);
            reverb.Process(block.data(), frames, level);
            plainHighPass.Process(plain.data(), frames, s.highPassHz);
            plainLowPass.Process(plain.data(), frames, s.lowPassHz);
            plainReverb.Process(plain.data(), frames, level);
            r.stages.insert(r.stages.end(), block.begin(), block.end());
            r.reference.insert(r.reference.end(), plain.begin(), plain.end());
        }
    return r;
}

// The index of the first sample whose bits differ, or -1.
long FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    // Comparing bytes tells 0.0 from -0.0, which == would not. b must be at least as long as a;
    // the test asserts equal sizes first.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<long>(i);
    return -1;
}

struct StageCase {
    const char* name;
    int rate;
    std::vector<Setting> settings;
};

void PrintTo(const StageCase& c, std::ostream* os) { *os << c.name; }

class StageReference : public ::testing::TestWithParam<StageCase> {};

TEST_P(StageReference, SameBitsAsSampleBySample) {
    const StageCase& c = GetParam();
    const Rendered r = Render(c.rate, c.settings);
    ASSERT_EQ(r.stages.size(), r.reference.size());
    const long at = FirstDifference(r.stages, r.reference);
    EXPECT_EQ(at, -1) << "sample " << at << ": " << r.stages[static_cast<size_t>(std::max(at, 0L))] << " against "
                      << r.reference[static_cast<size_t>(std::max(at, 0L))];
    // Two silent outputs would match too, and so would identical NaNs; either fails here.
    double energy = 0;
    for (float v : r.stages) energy += static_cast<double>(v) * v;
    EXPECT_GT(energy, 0.0) << "rendered something";
}

// Each setting reads blocks, high-pass Hz, low-pass Hz, reverb millibels. 10 and 22000 are the
// filters' neutral values, at which they leave the path once their glide has landed.
const StageCase kCases[] = {
    {"ReverbSteadyAndGliding", 48000, {{40, 10, 22000, -1000}, {30, 10, 22000, 0}, {30, 10, 22000, -3000}}},
    {"ReverbLeavesAndReturns", 48000, {{30, 10, 22000, -1000}, {30, 10, 22000, -10000}, {30, 10, 22000, -500}}},
    {"BothFiltersGlidingAndSteady", 48000, {{40, 400, 8000, -10000}, {40, 3000, 500, -10000}, {20, 50, 20000, -10000}}},
    {"OneFilterAtATime", 48000, {{30, 10, 1000, -10000}, {30, 3010, 22000, -10000}, {30, 10, 22000, -10000}}},
    {"FiltersInAndOutOfThePath", 48000, {{20, 400, 8000, -10000}, {20, 10, 22000, -10000}, {20, 10, 8000, -10000}, {20, 400, 22000, -10000}}},
    {"EveryStageAt44100", 44100, {{40, 400, 8000, -1000}, {20, 10, 22000, -10000}, {40, 1200, 3000, -2000}}},
};

INSTANTIATE_TEST_SUITE_P(Stages, StageReference, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

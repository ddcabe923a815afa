// How a play head reads a clip between its samples, judged on rendered spectra: flat at rate 1
// whatever the fractional offset, images and aliases far down at other rates, and no clicks
// while the rate sweeps through a scratch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/ClipReader.h"
#include "platform/audio/StretchedKernelBank.h"

using namespace engine;
using audiotest::kRate;

namespace {

constexpr size_t kFft = 8192;

// A looping play head over a clip, rendered block by block at a fixed or changing step.
class Head {
public:
    Head(AudioClipPtr clip, double position) : clip_(std::move(clip)) {
        reader_.clip = clip_.get();
        reader_.position = position;
        reader_.active = true;
    }
    std::vector<float> Render(int frames, double step) { return Sweep(frames, [step](int) { return step; }); }
    // `stepAt(block)` is the step at the end of each 512-frame block.
    template <class StepAt>
    std::vector<float> Sweep(int frames, StepAt stepAt) {
        std::vector<float> left;
        std::vector<float> bus(1024);
        for (int b = 0; b * 512 < frames; ++b) {
            std::fill(bus.begin(), bus.end(), 0.0f);
            const double step = stepAt(b);
            reader_.Render(true, last_ < 0 ? step : last_, step, 1, 1, bus.data(), 512, &kernels_);
            last_ = step;
            for (int f = 0; f < 512; ++f) left.push_back(bus[2 * static_cast<size_t>(f)]);
        }
        left.resize(static_cast<size_t>(frames));
        return left;
    }

private:
    AudioClipPtr clip_;
    ClipReader reader_;
    StretchedKernelBank kernels_;
    double last_ = -1;
};

size_t Bin(double hz) { return static_cast<size_t>(std::lround(hz * kFft / kRate)); }

// The level of a tone (the spectrum's peak within 3 bins of it), relative to `reference`.
double ToneDb(const std::vector<double>& spectrum, double hz, double reference) {
    double peak = 0;
    for (size_t k = Bin(hz) - 3; k <= Bin(hz) + 3; ++k) peak = std::max(peak, spectrum[k]);
    return audiotest::Db(peak / reference);
}

// The loudest spectral line away from `hz` (more than 8 bins off), relative to `reference`;
// with hz < 0 the whole spectrum counts.
double LoudestOtherDb(const std::vector<double>& spectrum, double hz, double reference) {
    double peak = 1e-12;
    for (size_t k = 8; k < spectrum.size(); ++k) {
        if (hz >= 0 && k + 8 > Bin(hz) && k < Bin(hz) + 8) continue;
        peak = std::max(peak, spectrum[k]);
    }
    return audiotest::Db(peak / reference);
}

TEST(ClipInterpolation, AtRateOneAnyFractionalOffsetIsFlat) {
    const float amplitude = 0.5f;
    // Tones on whole analysis bins (about 1, 8, 12, 16 and 18 kHz), so that the window
    // measures them without loss.
    for (int bin : {171, 1365, 2048, 2731, 3072}) {
        const double hz = bin * static_cast<double>(kRate) / kFft;
        const AudioClipPtr clip = audiotest::SineClip(hz, 1.0, amplitude);
        for (double fraction : {0.0, 0.1, 0.25, 0.5, 0.77}) {
            Head head(clip, 4800 + fraction);
            const std::vector<float> out = head.Render(static_cast<int>(kFft) + 512, 1.0);
            const double db = ToneDb(audiotest::Spectrum(out, 512, kFft), hz, amplitude);
            EXPECT_LE(std::fabs(db), hz <= 16000 ? 0.5 : 1.0) << hz << " Hz at offset " << fraction;
        }
    }
}

struct ImageCase {
    const char* name;
    double step;
    double toneHz;  // in the clip
};

class ImagesAndAliases : public ::testing::TestWithParam<ImageCase> {};

// Slower than 1 the head must not let the clip's images through (a tone near the clip's
// Nyquist frequency included: its image lands in the audible band); faster, it must remove
// what would fold back below the output's Nyquist frequency. A tone in the kernel's transition
// (18 to 24 kHz as heard) may come out at any level; nothing else may.
TEST_P(ImagesAndAliases, StayAtLeast80DbDown) {
    const ImageCase& c = GetParam();
    const float amplitude = 0.5f;
    Head head(audiotest::SineClip(c.toneHz, 4.0, amplitude), 4800.3);
    const std::vector<float> out = head.Render(static_cast<int>(kFft) + 4096, c.step);
    const std::vector<double> spectrum = audiotest::Spectrum(out, 4096, kFft);
    const double heard = std::fabs(c.step) * c.toneHz;
    // In the passband as the clip has it and as it is heard.
    const bool passes = c.toneHz <= 18000 && heard <= 18000;
    if (passes) {
        EXPECT_NEAR(ToneDb(spectrum, heard, amplitude), 0.0, 1.0) << "the tone itself";
    }
    if (heard < 0.5 * kRate) {
        EXPECT_LE(LoudestOtherDb(spectrum, heard, amplitude), -80.0);
    } else {
        EXPECT_LE(LoudestOtherDb(spectrum, -1, amplitude), -80.0) << "above the output's Nyquist: removed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ImagesAndAliases,
    ::testing::Values(ImageCase{"Quarter16k", 0.25, 16000}, ImageCase{"HalfSpeed16k", 0.5, 16000},
                      ImageCase{"HalfSpeed19k", 0.5, 19000}, ImageCase{"HalfSpeedNearNyquist", 0.5, 23556},
                      ImageCase{"ThreeQuarters18k", 0.75, 18000}, ImageCase{"OneAndAHalf12k", 1.5, 12000},
                      ImageCase{"OneAndAHalf20k", 1.5, 20000}, ImageCase{"Double9k", 2.0, 9000},
                      ImageCase{"Double16k", 2.0, 16000}, ImageCase{"Triple6k", 3.0, 6000},
                      ImageCase{"Triple12k", 3.0, 12000}, ImageCase{"FourAndAHalf5k", 4.5, 5000},
                      ImageCase{"FourAndAHalf8k", 4.5, 8000}, ImageCase{"Six3k", 6.0, 3000},
                      ImageCase{"Six5k", 6.0, 5000}, ImageCase{"Nine2k", 9.0, 2000}, ImageCase{"Nine3k", 9.0, 3000},
                      ImageCase{"BackwardsDouble16k", -2.0, 16000}, ImageCase{"BackwardsSix3k", -6.0, 3000}),
    [](const auto& info) { return std::string(info.param.name); });

// A scratch sweeps the rate back and forth through zero and across 1 (where the kernel starts
// to stretch): the output stays as smooth as the tone itself at its fastest.
TEST(ClipInterpolation, AScratchSweepIsClickFree) {
    const double hz = 300;
    const float amplitude = 0.5f;
    Head head(audiotest::SineClip(hz, 4.0, amplitude), 96000.4);
    const double fastest = 2.5;
    const std::vector<float> out =
        head.Sweep(kRate * 3, [&](int block) { return fastest * std::sin(block * 0.07); });
    // A sine's second difference peaks at a * w^2; a click would stand far above it.
    const double w = 2 * audiotest::kPi * hz * fastest / kRate;
    const double smooth = amplitude * w * w;
    double worst = 0;
    for (size_t i = 1; i + 1 < out.size(); ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(out[i + 1] - 2 * out[i] + out[i - 1])));
    EXPECT_LT(worst, 1.5 * smooth);
}

}  // namespace

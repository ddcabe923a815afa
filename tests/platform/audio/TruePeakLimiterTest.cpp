// The master limiter judged on what comes out: below its ceiling a delayed copy of the input to
// the bit; driven over it, the true peak (between the samples) under -1 dBTP, and a steady
// tone limited without distortion.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/DspMath.h"
#include "platform/audio/TruePeakLimiter.h"

namespace engine {
namespace {

using audiotest::kPi;
using audiotest::kRate;

// Runs interleaved stereo through a fresh limiter in blocks of `block` frames.
std::vector<float> Limit(std::vector<float> x, int block = 512) {
    // A fresh limiter per call carries no look-ahead or gain over from an earlier signal. x is a
    // copy worked on in place, so the caller's vector stays as it was for comparison.
    TruePeakLimiter limiter;
    limiter.Prepare(kRate);
    const int frames = static_cast<int>(x.size() / 2);
    for (int at = 0; at < frames; at += block) limiter.Process(x.data() + 2 * at, std::min(block, frames - at));
    return x;
}

// The true peak in dBTP from frame `from` on, eight times oversampled through a long
// windowed sinc (an estimate independent of the limiter's own).
double TruePeakDb(const std::vector<float>& x, size_t from) {
    constexpr int kHalf = 32, kOver = 8;
    const size_t frames = x.size() / 2;
    double peak = 0;
    // The sinc reaches from frame i - 31 to i + 32, so the first and last 32 frames of the range
    // are not judged. With 64 frames or fewer after `from` the peak stays 0.
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = from + kHalf; i + kHalf < frames; ++i)
            for (int p = 0; p < kOver; ++p) {
                const double t = static_cast<double>(p) / kOver;
                double v = 0;
                for (int j = -kHalf + 1; j <= kHalf; ++j) {
                    const double d = j - t;
                    const double r = d / kHalf;
                    const double w = 0.42 + 0.5 * std::cos(kPi * r) + 0.08 * std::cos(2 * kPi * r);  // Blackman
                    // A negative j wraps in size_t and the unsigned sum wraps back: i = 100 and j
                    // = -3 read frame 97.
                    v += x[2 * (i + static_cast<size_t>(j)) + static_cast<size_t>(ch)] *
                         (d == 0 ? 1.0 : std::sin(kPi * d) / (kPi * d)) * w;
                }
                peak = std::max(peak, std::fabs(v));
            }
    return audiotest::Db(peak);
}

std::vector<float> Tone(double hz, double amplitude, double seconds, double phase = 0) {
    const size_t frames = static_cast<size_t>(seconds * kRate);
    std::vector<float> x(2 * frames);
    for (size_t k = 0; k < frames; ++k)
        x[2 * k] = x[2 * k + 1] = static_cast<float>(amplitude * std::sin(2 * kPi * hz * static_cast<double>(k) / kRate + phase));
    return x;
}

TEST(TruePeakLimiter, BelowTheCeilingTheOutputIsTheInputDelayed) {
    TruePeakLimiter limiter;
    limiter.Prepare(kRate);
    const int latency = limiter.latencyFrames();
    EXPECT_GT(latency, 0);
    EXPECT_LE(latency, static_cast<int>(0.003 * kRate)) << "a short look-ahead";
    std::vector<float> x = Tone(1000, 0.75, 0.2);  // -2.5 dBFS, true peak about the same
    unsigned seed = 3;
    // Noise in the left channel alone makes the channels differ, so swapped or mixed channels
    // would show.
    for (size_t i = 0; i < x.size(); i += 2) x[i] += 0.05f * audiotest::NextNoise(seed);
    x[2 * 4000] = 0.82f;  // one sample close under the ceiling
    const std::vector<float> out = Limit(x, 77);
    // Earlier frames have no input frame to match, and k - latency would wrap below zero. The
    // comparison is exact, so the gain must be 1 itself, not merely close to it.
    for (size_t k = static_cast<size_t>(latency); k < x.size() / 2; ++k) {
        ASSERT_EQ(out[2 * k], x[2 * (k - static_cast<size_t>(latency))]) << k;
        ASSERT_EQ(out[2 * k + 1], x[2 * (k - static_cast<size_t>(latency)) + 1]) << k;
    }
}

// Band-limited as the program's loops are (through a long low-pass at 19 kHz): a meter of true
// peaks judges what lies between samples of such a signal.
std::vector<float> BandLimited(const std::vector<float>& x) {
    constexpr int kHalf = 48;
    const double cutoff = 19000.0 / kRate;  // of the sample rate
    std::vector<double> h(2 * kHalf + 1);
    double sum = 0;
    for (int j = -kHalf; j <= kHalf; ++j) {
        const double r = static_cast<double>(j) / kHalf;
        const double w = 0.42 + 0.5 * std::cos(kPi * r) + 0.08 * std::cos(2 * kPi * r);
        // At j = 0 the sinc would divide zero by zero, so its limit 2 * cutoff, about 0.79, is
        // used. The taps are symmetric about the centre, so y is not delayed against x.
        h[static_cast<size_t>(j + kHalf)] = (j == 0 ? 2 * cutoff : std::sin(2 * kPi * cutoff * j) / (kPi * j)) * w;
        sum += h[static_cast<size_t>(j + kHalf)];
    }
    const long frames = static_cast<long>(x.size() / 2);
    std::vector<float> y(x.size(), 0.0f);
    for (long k = 0; k < frames; ++k)
        for (int c = 0; c < 2; ++c) {
            double v = 0;
            for (int j = -kHalf; j <= kHalf; ++j)
                if (k - j >= 0 && k - j < frames) v += h[static_cast<size_t>(j + kHalf)] * x[static_cast<size_t>(2 * (k - j) + c)];
            y[static_cast<size_t>(2 * k + c)] = static_cast<float>(v / sum);
        }
    return y;
}

// make is a plain function pointer, so its lambdas capture nothing and the samples are built only
// when the test runs. name becomes part of the test's name, where GoogleTest takes only letters,
// digits and underscores.
struct OverCase {
    const char* name;
    std::vector<float> (*make)();
};

// Signals whose peaks between the samples lie well above the samples themselves, or that are
// simply far too loud.
const OverCase kOverCases[] = {
    {"QuarterRateToneAt45Degrees", [] { return Tone(12000, 1.3, 0.5, kPi / 4); }},
    {"LoudNoise", [] {
         std::vector<float> x(static_cast<size_t>(kRate));
         unsigned seed = 11;
         for (float& v : x) v = 6.0f * audiotest::NextNoise(seed);
         return BandLimited(x);
     }},
    {"BurstsOnQuiet", [] {
         std::vector<float> x = Tone(440, 0.2, 1.0);
         // A square wave replaces the tone for 400 frames, its sign changing every 20: k = 10000
         // gives 500, even, so it starts at -1.5, and k = 10020 turns it to 1.5.
         for (size_t k = 10000; k < 10400; ++k) x[2 * k] = x[2 * k + 1] = (k / 20) % 2 ? 1.5f : -1.5f;
         for (size_t k = 30000; k < 30003; ++k) x[2 * k + 1] = 3.0f;
         return BandLimited(x);
     }},
    {"HighToneOverALowOne", [] {
         std::vector<float> x = Tone(60, 1.0, 0.5);
         const std::vector<float> high = Tone(17000, 0.6, 0.5, 1.0);
         for (size_t i = 0; i < x.size(); ++i) x[i] += high[i];
         return x;
     }},
};

class LimiterOver : public ::testing::TestWithParam<OverCase> {};

// Judged from the start of the output, so an overshoot while the gain first comes down counts too.
// In the quarter-rate case the samples are 1.3 * 0.707 = 0.919 in size while the sine between them
// reaches 1.3, so limiting by the samples alone would leave the peak too high.
TEST_P(LimiterOver, KeepsTheTruePeakUnderMinusOneDbtp) {
    const std::vector<float> out = Limit(GetParam().make(), 333);
    EXPECT_LE(TruePeakDb(out, 0), -1.0);
}

INSTANTIATE_TEST_SUITE_P(Signals, LimiterOver, ::testing::ValuesIn(kOverCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TruePeakLimiter, LimitsASteadyToneWithoutDistortingIt) {
    constexpr size_t kFft = 16384;
    // A whole 34 periods fit the 16384 frames, so the tone does not leak into distant bins and
    // harmonic h falls on bin 34 * h.
    const double hz = 34.0 * kRate / kFft;  // 99.6 Hz, on a bin of the analysis
    const double amplitude = std::pow(10.0, (-1.0 + 3.5) / 20);  // 3.5 dB over the ceiling
    const std::vector<float> out = Limit(Tone(hz, amplitude, 1.0));
    std::vector<float> left(out.size() / 2);
    for (size_t k = 0; k < left.size(); ++k) left[k] = out[2 * k];
    const size_t from = static_cast<size_t>(0.5 * kRate);
    const std::vector<double> spectrum = audiotest::Spectrum(left, from, kFft);
    auto lineAt = [&](double f) {
        const size_t bin = static_cast<size_t>(std::lround(f * kFft / kRate));
        double peak = 0;
        for (size_t k = bin - 3; k <= bin + 3; ++k) peak = std::max(peak, spectrum[k]);
        return peak;
    };
    const double fundamental = lineAt(hz);
    double harmonics = 0;
    for (int h = 2; h * hz < 20000; ++h) harmonics += lineAt(h * hz) * lineAt(h * hz);
    EXPECT_LE(100.0 * std::sqrt(harmonics) / fundamental, 0.01) << "THD in %";
    EXPECT_NEAR(audiotest::Db(fundamental), TruePeakLimiter::kCeilingDbtp, 0.3) << "turned down to the ceiling, not below";
    EXPECT_LE(TruePeakDb(out, from), -1.0);
}

TEST(TruePeakLimiter, ALoudHitTurnsTheGainDownBeforeItAndRecoversAfter) {
    std::vector<float> x = Tone(500, 0.5, 1.0);
    // Only the left channel is hit. The right one keeps the plain tone, so output over input there
    // shows the gain the hit causes in both.
    for (size_t k = 8000; k < 8010; ++k) x[2 * k] = 2.0f;
    TruePeakLimiter limiter;
    limiter.Prepare(kRate);
    const size_t latency = static_cast<size_t>(limiter.latencyFrames());
    const std::vector<float> out = Limit(x);
    // Just before the hit comes out the tone is already turned down; long after it, not.
    const size_t hitOut = 8000 + latency;
    auto delayedIn = [&](size_t k) { return static_cast<double>(x[2 * (k - latency) + 1]); };
    double before = 1, after = 0, untouched = 0;
    for (size_t k = hitOut - 10; k < hitOut; ++k)
        if (std::fabs(delayedIn(k)) > 0.1) before = std::min(before, out[2 * k + 1] / delayedIn(k));
    // 36000 frames are 0.75 s; the window ends at frame 44100 plus the latency, still inside the
    // second of signal.
    for (size_t k = hitOut + 36000; k < hitOut + 36100; ++k) after = std::max(after, std::fabs(out[2 * k + 1] - delayedIn(k)));
    for (size_t k = 1000; k < 7900; ++k) untouched = std::max(untouched, std::fabs(out[2 * k + 1] - delayedIn(k)));
    EXPECT_LT(before, 0.7) << "turned down ahead of the hit";
    EXPECT_LT(after, 1e-4) << "recovered three quarters of a second later";
    EXPECT_EQ(untouched, 0.0) << "nothing before the look-ahead";
}

TEST(TruePeakLimiter, NonFiniteSamplesComeOutAsSilence) {
    std::vector<float> x = Tone(300, 0.5, 0.1);
    x[2 * 100] = std::numeric_limits<float>::quiet_NaN();
    x[2 * 200 + 1] = std::numeric_limits<float>::infinity();
    const std::vector<float> out = Limit(x);
    // This has to be asked on its own: std::max keeps the old peak when compared with a NaN, so
    // TruePeakDb would pass over one.
    EXPECT_TRUE(AllFinite(out.data(), static_cast<int>(out.size())));
    EXPECT_LE(TruePeakDb(out, 0), -1.0);
}

TEST(DspMath, AllFiniteAndAnyAboveReadTheBitsRight) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // aboveHalf goes by magnitude and strictly: -0.75 is above, 0.5 and -0.5 are not. It is
    // compared for finite values only.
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
            // The filler 0.25 is finite and below 0.5, so the planted value alone decides both
            // answers; index 36 is the last of the 37 floats.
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

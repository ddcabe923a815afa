// The key-shift stage on its own: its restart when it comes back into the path (after a
// scratch took it out) at every factor and block size, judged on the samples it hands out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/PitchShifter.h"

using namespace engine;

namespace {

constexpr int kRate = audiotest::kRate;
constexpr double kPi = audiotest::kPi;

// Runs a stereo signal through one shifter block by block and keeps what comes out.
class ShifterRun {
public:
    ShifterRun(int block, double (*signal)(double), int rate = kRate) : rate_(rate), block_(block), signal_(signal) {
        shifter.Prepare(rate, 512);
    }
    // `seconds` of signal at `target`; returns the mean delay the stage reported meanwhile.
    double play(double seconds, float target) {
        const int frames = static_cast<int>(seconds * rate_);
        std::vector<float> io(static_cast<size_t>(block_) * 2);
        double delaySum = 0;
        int blocks = 0;
        for (int done = 0; done < frames; done += block_) {
            const int n = std::min(block_, frames - done);
            for (int f = 0; f < n; ++f) {
                const float v = static_cast<float>(signal_(static_cast<double>(in_++) / rate_));
                io[static_cast<size_t>(2 * f)] = io[static_cast<size_t>(2 * f + 1)] = v;
            }
            shifter.Process(io.data(), n, target);
            for (int f = 0; f < n; ++f) out.push_back(io[static_cast<size_t>(2 * f)]);
            delaySum += shifter.delayFrames();
            ++blocks;
        }
        return delaySum / blocks;
    }
    float largestStep(size_t from) const {
        float step = 0;
        for (size_t i = from + 1; i < out.size(); ++i) step = std::max(step, std::fabs(out[i] - out[i - 1]));
        return step;
    }
    double quietest(size_t from) const {  // the lowest RMS over 5 ms windows
        double low = 1e9;
        for (size_t i = from; i + 240 <= out.size(); i += 240) low = std::min(low, audiotest::Rms(out, i, i + 240));
        return low;
    }

    PitchShifter shifter;
    std::vector<float> out;

private:
    int rate_;
    int block_;
    double (*signal_)(double);
    long in_ = 0;
};

double Tone(double t) { return 0.5 * std::sin(2 * kPi * 330 * t); }

TEST(PitchShifterRestart, ComesBackWithoutUnderrunGapOrClickAtEveryFactor) {
    // Out long enough to be at rest, and out only just (the factor still on its way to 1 when
    // the stage comes back, so the replay runs at a factor between).
    struct Setting {
        int rate, block;
    };
    for (Setting setting : {Setting{48000, 512}, Setting{48000, 128}, Setting{48000, 441}, Setting{44100, 512}}) {
        const int block = setting.block;
        for (float factor : {0.5f, 0.7f, 0.9f, 1.1f, 1.25f, 1.5f, 2.0f}) {
            for (double away : {0.1, 0.025}) {
                SCOPED_TRACE(testing::Message() << setting.rate << " Hz, block " << block << ", factor " << factor
                                                << ", away " << away << " s");
                ShifterRun run(block, Tone, setting.rate);
                run.play(0.3, factor);
                run.play(away, 1.0f);
                const size_t back = run.out.size();
                run.play(0.3, factor);
                EXPECT_EQ(run.shifter.underruns(), 0);
                // The highest the tone can be is 330 Hz x 2: one sample moves it at most this far.
                const float steepest = 0.5f * static_cast<float>(2 * kPi * 330 * std::max(1.0f, factor) / setting.rate);
                EXPECT_LT(run.largestStep(back), 1.6f * steepest);
                EXPECT_GT(run.quietest(back), 0.25 * 0.5 / std::sqrt(2.0));
            }
        }
    }
}


TEST(PitchShifterMoves, TheFactorMovingInThePathNeverOvertakesTheInputNorClicks) {
    // Jumps of the wanted factor while the stage runs, the fastest up and down the range.
    for (int block : {512, 64}) {
        ShifterRun run(block, Tone);
        run.play(0.3, 0.5f);
        const size_t from = run.out.size();
        for (float factor : {2.0f, 0.7f, 1.5f, 0.5f, 1.25f}) run.play(0.3, factor);
        EXPECT_EQ(run.shifter.underruns(), 0) << "block " << block;
        const float steepest = 0.5f * static_cast<float>(2 * kPi * 330 * 2.0 / kRate);
        EXPECT_LT(run.largestStep(from), 1.6f * steepest) << "block " << block;
    }
}

TEST(PitchShifterRestart, ReportsTheDelayHeardRightAfterComingBack) {
    for (float factor : {0.7f, 1.25f, 2.0f}) {
        ShifterRun run(512, audiotest::Swell);
        run.play(0.3, factor);
        run.play(0.1, 1.0f);
        run.play(0.02, factor);  // the crossfade in
        const size_t from = run.out.size();
        const double reported = run.play(0.8, factor) / kRate;
        // The input's swell at the same frames, for reference.
        std::vector<float> input(run.out.size());
        for (size_t k = from; k < input.size(); ++k)
            input[k] = static_cast<float>(audiotest::Swell(static_cast<double>(k) / kRate));
        const double inputPhase = audiotest::SwellPhase(input.data(), from, input.size());
        const double outputPhase = audiotest::SwellPhase(run.out.data(), from, run.out.size());
        double heard = (inputPhase - outputPhase) / (2 * kPi * audiotest::kSwellHz);
        if (heard < -0.1) heard += 1 / audiotest::kSwellHz;
        std::printf("factor %.2f: delay heard %.2f ms, reported %.2f ms\n", factor, heard * 1000, reported * 1000);
        // Right after a restart the estimate is off by up to about 0.7 ms (as it was before the
        // replay was shortened: the alignment moves the read position by up to 5 ms, which the
        // reserve's control then takes back slowly).
        EXPECT_NEAR(reported, heard, 0.001) << "factor " << factor;
    }
}

}  // namespace

namespace {

// A tone's figures under the key shift, from a sinusoid at the shifted frequency fitted
// window by window (50 ms, Hann-weighted, every 10 ms): what each fit leaves over is the
// distortion and noise, the phase's walk from one window to the next the pitch's error.
struct ToneFigures {
    double thdnDb = 0;
    double worstCents = 0;
};

ToneFigures MeasureTone(const std::vector<float>& x, size_t from, double hz) {
    constexpr int kWindow = kRate / 20, kHop = kRate / 100;
    const double w = 2 * kPi * hz / kRate;
    double left = 0, total = 0, lastPhase = 0, worst = 0;
    bool first = true;
    for (size_t a = from; a + kWindow <= x.size(); a += kHop) {
        double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0, xx = 0;
        for (int n = 0; n < kWindow; ++n) {
            const double weight = 0.5 - 0.5 * std::cos(2 * kPi * (n + 0.5) / kWindow);
            const double s = std::sin(w * static_cast<double>(a + n)), c = std::cos(w * static_cast<double>(a + n));
            const double v = x[a + static_cast<size_t>(n)];
            ss += weight * s * s, sc += weight * s * c, cc += weight * c * c;
            xs += weight * v * s, xc += weight * v * c, xx += weight * v * v;
        }
        const double det = ss * cc - sc * sc;
        const double sinPart = (xs * cc - xc * sc) / det, cosPart = (xc * ss - xs * sc) / det;
        left += xx - (sinPart * xs + cosPart * xc);
        total += xx;
        const double phase = std::atan2(cosPart, sinPart);
        if (!first) {
            const double walk = std::remainder(phase - lastPhase, 2 * kPi);
            const double offHz = walk * kRate / (2 * kPi * kHop);
            worst = std::max(worst, std::fabs(1200 * std::log2(1 + offHz / hz)));
        }
        lastPhase = phase;
        first = false;
    }
    return {10 * std::log10(std::max(left, 1e-30) / total), worst};
}

double Tone440(double t) { return 0.5 * std::sin(2 * kPi * 440 * t); }

TEST(PitchShifterQuality, ATonesPitchAndCleanlinessAtEveryShift) {
    // Fully in the path for 5 s at each shift; judged after the first second. (sox's key shift
    // leaves -48 to -65 dB of distortion and noise on this tone.)
    for (double semitones : {-12.0, -7.0, -4.0, -2.0, 2.0, 4.0, 7.0}) {
        const double factor = std::pow(2.0, semitones / 12);
        ShifterRun run(512, Tone440);
        run.play(5.0, static_cast<float>(factor));
        const ToneFigures figures = MeasureTone(run.out, kRate, 440 * factor);
        std::printf("%+.0f st: THD+N %.1f dB, pitch at worst %.3f cents off\n", semitones, figures.thdnDb,
                    figures.worstCents);
        EXPECT_EQ(run.shifter.underruns(), 0) << semitones << " st";
        EXPECT_LT(figures.thdnDb, -80.0) << semitones << " st";
        EXPECT_LT(figures.worstCents, 1.0) << semitones << " st";
    }
}

// A click train: 1 ms bursts of 3 kHz every 123.7 ms (no multiple of a grain), over a quiet
// tone (-34 dBFS), as music goes on between drum hits: the grains' splices have something to
// match, and it is the onsets that keep them off the clicks.
constexpr double kClickSpacing = 0.1237;
double Clicks(double t) {
    const double since = std::fmod(t, kClickSpacing);
    const double click = since < 0.001 ? 0.8 * std::sin(2 * kPi * 3000 * since) * std::sin(kPi * since / 0.001) : 0.0;
    return click + 0.02 * std::sin(2 * kPi * 220 * t);
}

struct ClickCount {
    int heard = 0;    // clicks heard (a click and what follows it within 8 ms count once)
    int doubled = 0;  // of those, heard with a second peak at most 20 dB under the first
    int weak = 0;     // of those, heard more than 6 dB under the click that went in
};

ClickCount CountClicks(const std::vector<float>& x, size_t from) {
    // The envelope over 0.5 ms, its peaks (the highest within 1 ms either way) over a tenth of
    // a click's level, grouped.
    constexpr int kSmooth = kRate / 2000, kApart = kRate / 1000, kGroup = 8 * kRate / 1000;
    std::vector<double> envelope(x.size(), 0.0);
    double sum = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sum += std::fabs(x[i]) - (i >= kSmooth ? std::fabs(x[i - kSmooth]) : 0.0);
        envelope[i] = sum / kSmooth;
    }
    double clickLevel = 0;  // the input's own click, enveloped the same way
    for (int i = 0; i < kRate / 500; ++i) {
        double s = 0;
        for (int k = std::max(0, i - kSmooth + 1); k <= i; ++k) s += std::fabs(Clicks(static_cast<double>(k) / kRate));
        clickLevel = std::max(clickLevel, s / kSmooth);
    }
    ClickCount count;
    size_t groupStart = 0;
    double groupTop = 0, groupSecond = 0;
    bool inGroup = false;
    auto close = [&] {
        if (!inGroup) return;
        ++count.heard;
        if (groupSecond > 0.1 * groupTop) ++count.doubled;
        if (groupTop < 0.5 * clickLevel) ++count.weak;
    };
    for (size_t i = from + kApart; i + kApart < x.size(); ++i) {
        const double v = envelope[i];
        if (v < 0.1 * clickLevel) continue;
        bool peak = true;
        for (size_t k = i - kApart; k <= i + kApart && peak; ++k) peak = envelope[k] <= v && (k >= i || envelope[k] < v);
        if (!peak) continue;
        if (inGroup && i - groupStart <= kGroup) {
            groupSecond = std::max(groupSecond, std::min(v, groupTop));
            groupTop = std::max(groupTop, v);
            continue;
        }
        close();
        inGroup = true;
        groupStart = i;
        groupTop = v;
        groupSecond = 0;
    }
    close();
    return count;
}

TEST(PitchShifterQuality, EveryClickOfAClickTrainIsHeardOnceAndWhole) {
    // 4.9 s judged after the first second: 40 clicks went in meanwhile (one may straddle the
    // start or the end of what is judged).
    for (double semitones : {-12.0, -7.0, -4.0, 4.0, 7.0}) {
        ShifterRun run(512, Clicks);
        run.play(5.9, static_cast<float>(std::pow(2.0, semitones / 12)));
        const ClickCount count = CountClicks(run.out, kRate);
        std::printf("%+.0f st: %d clicks heard, %d doubled, %d weak\n", semitones, count.heard, count.doubled,
                    count.weak);
        EXPECT_NEAR(count.heard, 40, 1) << semitones << " st";
        EXPECT_EQ(count.doubled, 0) << semitones << " st";
        EXPECT_EQ(count.weak, 0) << semitones << " st";
    }
}

}  // namespace

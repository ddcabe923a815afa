#include "Loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>

namespace loopgen {

LoudnessFigures Loudness::measure(const Stereo& signal, bool truePeak)
{
    const int mode = EBUR128_MODE_I | (truePeak ? EBUR128_MODE_TRUE_PEAK : 0);
    ebur128_state* state = ebur128_init(2, SAMPLE_RATE, mode);
    if (!state)
        throw std::runtime_error("cannot start a loudness measurement");
    std::vector<float> interleaved(signal.frames() * 2);
    for (std::size_t i = 0; i < signal.frames(); ++i) {
        interleaved[2 * i] = signal.left[i];
        interleaved[2 * i + 1] = signal.right[i];
    }
    ebur128_add_frames_float(state, interleaved.data(), signal.frames());
    LoudnessFigures f;
    double lufs = 0.0;
    if (ebur128_loudness_global(state, &lufs) == EBUR128_SUCCESS && std::isfinite(lufs))
        f.integrated = lufs;
    if (truePeak) {
        double peak = 0.0;
        for (unsigned c = 0; c < 2; ++c) {
            double p = 0.0;
            ebur128_true_peak(state, c, &p);
            peak = std::max(peak, p);
        }
        f.truePeak = gainToDb(peak);
    }
    ebur128_destroy(&state);
    return f;
}

void Loudness::limit(Stereo& loop, double ceiling)
{
    const long n = static_cast<long>(loop.frames());
    if (n == 0)
        return;
    constexpr long W = 48;  // 1 ms look-ahead and attack
    // Indices stay within a few windows of the loop, so wrapping is an add or a subtract
    // (the modulo is kept for loops shorter than that).
    auto wrap = [n](long i) {
        if (i >= -n && i < 2 * n)
            return static_cast<std::size_t>(i < 0 ? i + n : (i >= n ? i - n : i));
        return static_cast<std::size_t>(((i % n) + n) % n);
    };
    std::vector<double> required(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < required.size(); ++i) {
        const double p = std::max(std::fabs(loop.left[i]), std::fabs(loop.right[i]));
        required[i] = p > ceiling ? ceiling / p : 1.0;
    }
    // Minimum over [i-W, i+W], then its mean over the same span: the gain is down by the time
    // the peak arrives and moves smoothly.
    std::vector<double> minimum(static_cast<std::size_t>(n));
    std::deque<long> window;
    for (long i = -2 * W; i < n; ++i) {
        const long incoming = i + W;
        while (!window.empty() && required[wrap(window.back())] >= required[wrap(incoming)])
            window.pop_back();
        window.push_back(incoming);
        while (window.front() < i - W)
            window.pop_front();
        if (i >= 0)
            minimum[static_cast<std::size_t>(i)] = required[wrap(window.front())];
    }
    std::vector<double> gain(static_cast<std::size_t>(n));
    double sum = 0.0;
    for (long k = -W; k <= W; ++k)
        sum += minimum[wrap(k)];
    for (long i = 0; i < n; ++i) {
        gain[static_cast<std::size_t>(i)] = sum / static_cast<double>(2 * W + 1);
        sum += minimum[wrap(i + W + 1)] - minimum[wrap(i - W)];
    }
    // Release: the gain recovers over about 80 ms; two passes make it periodic.
    const double release = 1.0 - std::exp(-1.0 / (0.08 * SAMPLE_RATE));
    double g = 1.0;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < gain.size(); ++i) {
            const double target = gain[i];
            g = target < g ? target : g + (target - g) * release;
            if (pass == 1) {
                loop.left[i] *= static_cast<float>(g);
                loop.right[i] *= static_cast<float>(g);
            }
        }
    }
}

LoudnessFigures Loudness::normalise(Stereo& loop, double targetLufs, double ceilingDbtp)
{
    const Stereo source = loop;
    const LoudnessFigures start = measure(source, false);
    if (start.integrated < -100.0)
        throw std::runtime_error("the loop is silent");
    double gainDb = targetLufs - start.integrated;
    double limitDb = ceilingDbtp - 0.5;
    const double margin = 0.05;
    double slope = 1.0;
    double lastGain = 0.0, lastLoudness = 0.0;
    bool haveLast = false;
    LoudnessFigures f;
    bool atCap = false;
    bool peakMeasured = false;
    for (int attempt = 0; attempt < 24; ++attempt) {
        loop = source;
        loop.scale(static_cast<float>(dbToGain(gainDb)));
        const double peakDb = gainToDb(loop.peak());
        limit(loop, dbToGain(limitDb));
        f = measure(loop, false);
        f.limiting = std::max(0.0, peakDb - limitDb);
        peakMeasured = false;
        // Past a few dB of limiting more gain only squashes the loop and lifts its tails and
        // noise floor; a loop that cannot get loud enough below that is refused, not crushed.
        const double maxGain = limitDb + MAX_LIMITING_DB - (peakDb - gainDb);
        atCap = gainDb >= maxGain - 1e-3;
        // The true peak (four times oversampled, the slow part) only once the level is found.
        if (std::fabs(f.integrated - targetLufs) < 0.05 || atCap) {
            f.truePeak = measure(loop, true).truePeak;
            peakMeasured = true;
            if (f.truePeak <= ceilingDbtp - margin)
                break;
            limitDb -= f.truePeak - (ceilingDbtp - margin) + 0.05;
            haveLast = false;
            continue;
        }
        // Limiting makes loudness grow more slowly than gain: step by the measured slope.
        if (haveLast && std::fabs(gainDb - lastGain) > 1e-6)
            slope = std::clamp((f.integrated - lastLoudness) / (gainDb - lastGain), 0.1, 1.0);
        lastGain = gainDb;
        lastLoudness = f.integrated;
        haveLast = true;
        gainDb = std::min(gainDb + (targetLufs - f.integrated) / slope, maxGain);
    }
    if (!peakMeasured)
        f.truePeak = measure(loop, true).truePeak;
    // A loop that missed its level would be written as if it were fine; say so instead.
    const bool missed = std::fabs(f.integrated - targetLufs) > 0.5;
    if (missed && atCap)
        throw std::runtime_error("the loop needs more than " + std::to_string(static_cast<int>(MAX_LIMITING_DB)) +
                                 " dB of limiting to reach " + std::to_string(targetLufs) +
                                 " LUFS: lower its lufs or raise its ceiling");
    if (missed || f.truePeak > ceilingDbtp)
        throw std::runtime_error("cannot bring the loop to " + std::to_string(targetLufs) + " LUFS under " +
                                 std::to_string(ceilingDbtp) + " dBTP (reached " + std::to_string(f.integrated) +
                                 " LUFS, " + std::to_string(f.truePeak) + " dBTP)");
    return f;
}

}  // namespace loopgen

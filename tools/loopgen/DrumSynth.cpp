/*
 * Synthesises single drum hits from decaying sines, square waves and filtered noise. A table maps
 * each voice name to a recipe, and render runs that recipe, fades its edges and scales the result
 * to a peak of 1. Levels inside a recipe therefore matter only against each other, or as the drive
 * into saturate. To tune a voice, tunedTo renders it, measures the low body with bodyFrequency and
 * corrects the tune setting, repeating until the error is small. Filters and noise sources are
 * created for each call, with fixed seeds for the noise.
 */
#include "DrumSynth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "Audio.h"
#include "Rng.h"
#include "Svf.h"

namespace loopgen {

namespace {

constexpr double SR = SAMPLE_RATE;

// Drops any fraction of a frame; seconds must not be negative.
std::size_t framesFor(double seconds) { return static_cast<std::size_t>(seconds * SR); }

// A sine whose pitch falls from f0 to f1: the body of kicks and toms.
std::vector<float> pitchedBody(double f0, double f1, double pitchTau, double ampTau, double length)
{
    std::vector<float> out(framesFor(length));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SR;
        // After one pitchTau about 37% of the drop remains: from 230 to 50 Hz with 0.028 s, the
        // pitch at 28 ms is about 116 Hz.
        const double f = f1 + (f0 - f1) * std::exp(-t / pitchTau);
        // Phase is summed step by step because the frequency keeps changing; sin(2 * PI * f * t)
        // with a moving f would sound at the wrong pitch.
        phase += 2.0 * PI * f / SR;
        out[i] = static_cast<float>(std::sin(phase) * std::exp(-t / ampTau));
    }
    return out;
}

// Filtered noise with an exponential decay.
std::vector<float> noiseBurst(double length, double tau, Svf::Mode mode, double cutoff, double q,
                              std::uint64_t seed)
{
    std::vector<float> out(framesFor(length));
    Rng rng(seed);
    Svf filter(mode);
    filter.set(cutoff, q);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SR;
        // The decay comes after the filter, so it also damps the filter's ringing. Callers that
        // shape the sound later with envelope pass a tau of 10 s, which leaves the burst almost
        // flat.
        out[i] = static_cast<float>(filter.process(rng.bipolar()) * std::exp(-t / tau));
    }
    return out;
}

// Six detuned square waves: the metallic source of hats and cymbals.
std::vector<float> metal(double length, double pitch)
{
    // Used directly as frequencies in Hz when pitch is 1. Six waves of 0.16 add up to at most
    // 0.96, so the sum stays within -1..1.
    static const double ratios[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    std::vector<float> out(framesFor(length));
    for (double r : ratios) {
        double phase = 0.0;
        const double step = r * pitch / SR;
        for (float& s : out) {
            phase += step;
            // Phase is counted in cycles here, not radians, and keeping only the fraction holds it
            // in 0..1 for the half-cycle test.
            phase -= std::floor(phase);
            s += phase < 0.5 ? 0.16f : -0.16f;
        }
    }
    return out;
}

void addInto(std::vector<float>& dst, const std::vector<float>& src, float gain, std::size_t offset = 0)
{
    // Grows the target instead of cutting the source, so a recipe can add a layer that outlasts
    // the first one.
    if (dst.size() < src.size() + offset)
        dst.resize(src.size() + offset, 0.0f);
    for (std::size_t i = 0; i < src.size(); ++i)
        dst[i + offset] += src[i] * gain;
}

void filterInPlace(std::vector<float>& x, Svf::Mode mode, double cutoff, double q)
{
    // Each call starts with an empty filter state, so calling this twice puts two independent
    // filters in series and doubles the slope.
    Svf f(mode);
    f.set(cutoff, q);
    for (float& s : x)
        s = f.process(s);
}

void envelope(std::vector<float>& x, double attack, double tau)
{
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / SR;
        // An attack of 0 skips the ramp and its division. The decay runs from the first sample,
        // not from the end of the attack, so the top stays slightly below 1.
        const double a = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
        x[i] *= static_cast<float>(a * std::exp(-t / tau));
    }
}

// A closed or open hi-hat: metal plus a high noise burst, high-passed twice (24 dB/oct).
struct HatShape {
    double length;      // seconds, times the decay setting
    double noiseTau;    // the noise burst's decay, seconds
    std::uint64_t seed;
    double cutoff;      // Hz
    double attack;      // seconds
    double release;     // seconds, times the decay setting
};

std::vector<float> hat(const DrumSettings& d, const HatShape& shape)
{
    // At tune 0 the square waves lie between about 328 and 1280 Hz, far below the cutoffs used, so
    // mainly their upper harmonics get through.
    std::vector<float> out = metal(shape.length * d.decay, std::pow(2.0, d.tune / 12.0) * 1.6);
    addInto(out, noiseBurst(shape.length * d.decay, shape.noiseTau, Svf::Mode::High, 8000, 0.7, shape.seed),
            static_cast<float>(0.4 * d.tone));
    // The noise is mixed in first so that both sources pass the same filters and then share one
    // envelope.
    filterInPlace(out, Svf::Mode::High, shape.cutoff, 0.8);
    filterInPlace(out, Svf::Mode::High, shape.cutoff, 0.8);
    envelope(out, shape.attack, shape.release * d.decay);
    return out;
}

void saturate(std::vector<float>& x, double drive)
{
    // Dividing by tanh(drive) maps an input of 1 back to 1 while lifting quieter samples: with
    // drive 1.6, 0.5 becomes about 0.72. Drive must not be 0, which would divide by zero.
    const double norm = std::tanh(drive);
    for (float& s : x)
        s = static_cast<float>(std::tanh(drive * s) / norm);
}

std::vector<float> kick(const DrumSettings& d, double f0, double f1, double pitchTau, double ampTau,
                        double click, double drive)
{
    // Tune is in semitones, so 12 doubles the pitch. Scaling both ends of the glide keeps its
    // musical interval.
    const double p = std::pow(2.0, d.tune / 12.0);
    const double tau = ampTau * d.decay;
    // Seven time constants bring the body down to about 0.1% of its start, so little is left where
    // the buffer ends.
    std::vector<float> out = pitchedBody(f0 * p, f1 * p, pitchTau, tau, tau * 7.0);
    // The click keeps its 10 ms length whatever the decay setting, and is added before saturate so
    // that the drive shapes both together.
    addInto(out, noiseBurst(0.01, 0.0015, Svf::Mode::High, 2500.0, 0.7, 909), static_cast<float>(click * d.tone));
    saturate(out, drive);
    return out;
}

using Maker = std::function<std::vector<float>(const DrumSettings&)>;

const std::map<std::string, Maker>& voices()
{
    // Built on the first call and shared afterwards. In each recipe tune acts as a power of two
    // over 12 and decay stretches times, but tone is not used by all of them: clap, clave, snap,
    // cowbell and zap ignore it.
    static const std::map<std::string, Maker> table = {
        {"kick909", [](const DrumSettings& d) { return kick(d, 230, 50, 0.028, 0.22, 0.35, 1.6); }},
        {"kick808", [](const DrumSettings& d) { return kick(d, 140, 46, 0.03, 0.55, 0.12, 1.2); }},
        {"kickhard", [](const DrumSettings& d) { return kick(d, 320, 55, 0.018, 0.25, 0.5, 3.0); }},
        {"snare909", [](const DrumSettings& d) {
             const double p = std::pow(2.0, d.tune / 12.0);
             // A pitchTau of 1 s is long against the hit, so the pitch hardly moves: from 185 Hz
             // to about 183.7 Hz over 0.3 s.
             std::vector<float> out = pitchedBody(185 * p, 180 * p, 1.0, 0.05 * d.decay, 0.3 * d.decay);
             addInto(out, pitchedBody(330 * p, 325 * p, 1.0, 0.04 * d.decay, 0.3 * d.decay), 0.5f);
             std::vector<float> noise = noiseBurst(0.7 * d.decay, 0.12 * d.decay, Svf::Mode::High, 1800, 0.7, 31);
             // The low-pass after the burst's own high-pass leaves a band from roughly 1800 to
             // 9000 Hz.
             filterInPlace(noise, Svf::Mode::Low, 9000, 0.7);
             addInto(out, noise, static_cast<float>(0.9 * d.tone));
             saturate(out, 1.3);
             return out;
         }},
        {"snare808", [](const DrumSettings& d) {
             const double p = std::pow(2.0, d.tune / 12.0);
             std::vector<float> out = pitchedBody(240 * p, 170 * p, 0.02, 0.09 * d.decay, 0.5 * d.decay);
             addInto(out, noiseBurst(0.5 * d.decay, 0.09 * d.decay, Svf::Mode::Band, 4500, 0.8, 32),
                     static_cast<float>(0.7 * d.tone));
             return out;
         }},
        {"clap", [](const DrumSettings& d) {
             std::vector<float> out(framesFor(0.9 * d.decay), 0.0f);
             Rng rng(41);
             Svf band(Svf::Mode::Band);
             band.set(1150 * std::pow(2.0, d.tune / 12.0), 1.4);
             for (std::size_t i = 0; i < out.size(); ++i) {
                 const double t = static_cast<double>(i) / SR;
                 double env = 0.0;
                 // Three short bursts start at 0, 9.5 and 19 ms, each fading with a 3.5 ms time
                 // constant. The sum is an envelope over one noise stream, so the bursts overlap
                 // without a restart of the noise.
                 for (int k = 0; k < 3; ++k) {
                     const double tk = 0.0095 * k;
                     if (t >= tk)
                         env += std::exp(-(t - tk) / 0.0035);
                 }
                 // The longer tail starts one more gap later, at 3 * 9.5 = 28.5 ms. Only this part
                 // stretches with decay, so the spacing of the bursts stays fixed.
                 if (t >= 0.0285)
                     env += 0.85 * std::exp(-(t - 0.0285) / (0.11 * d.decay));
                 out[i] = static_cast<float>(band.process(rng.bipolar()) * env * 2.0);
             }
             return out;
         }},
        {"hat", [](const DrumSettings& d) { return hat(d, {0.4, 1.0, 51, 7000, 0.0005, 0.028}); }},
        {"openhat", [](const DrumSettings& d) { return hat(d, {1.4, 10.0, 52, 6500, 0.001, 0.2}); }},
        {"ride", [](const DrumSettings& d) {
             std::vector<float> out = metal(3.0 * d.decay, std::pow(2.0, d.tune / 12.0) * 2.3);
             // Filtered before the noise is added, so the noise keeps its own high-pass and misses
             // this band.
             filterInPlace(out, Svf::Mode::Band, 5200, 1.2);
             addInto(out, noiseBurst(3.0 * d.decay, 10.0, Svf::Mode::High, 9000, 0.7, 53), static_cast<float>(0.15 * d.tone));
             envelope(out, 0.001, 0.45 * d.decay);
             return out;
         }},
        {"crash", [](const DrumSettings& d) {
             std::vector<float> out = metal(5.0 * d.decay, std::pow(2.0, d.tune / 12.0) * 1.9);
             addInto(out, noiseBurst(5.0 * d.decay, 10.0, Svf::Mode::High, 5000, 0.7, 54), static_cast<float>(0.9 * d.tone));
             // Unlike in the ride, the noise is already mixed in, so this filter works on both
             // layers.
             filterInPlace(out, Svf::Mode::High, 4000, 0.7);
             envelope(out, 0.002, 0.8 * d.decay);
             return out;
         }},
        {"rim", [](const DrumSettings& d) {
             const double p = std::pow(2.0, d.tune / 12.0);
             // Start and end pitch are equal, so this is a plain decaying sine without a glide.
             std::vector<float> out = pitchedBody(1700 * p, 1700 * p, 1.0, 0.007 * d.decay, 0.06 * d.decay);
             addInto(out, pitchedBody(460 * p, 460 * p, 1.0, 0.01 * d.decay, 0.06 * d.decay), 0.5f);
             addInto(out, noiseBurst(0.02, 0.002, Svf::Mode::Band, 3000, 1.0, 61), static_cast<float>(0.8 * d.tone));
             return out;
         }},
        {"clave", [](const DrumSettings& d) {
             const double p = std::pow(2.0, d.tune / 12.0);
             return pitchedBody(2500 * p, 2450 * p, 0.01, 0.018 * d.decay, 0.15 * d.decay);
         }},
        {"tick", [](const DrumSettings& d) {
             const double p = std::pow(2.0, d.tune / 12.0);
             // A short noise snap over a woody blip: dense enough to carry a loop on its own.
             std::vector<float> out = noiseBurst(0.08, 0.004 * d.decay, Svf::Mode::High, 5000, 0.7, 71);
             // Lengths stay at 80 ms while the decay setting stretches only the time constants. At
             // high settings the layers are still sounding at the end, and the fade in render
             // closes them.
             addInto(out, pitchedBody(3800 * p, 3600 * p, 1.0, 0.012 * d.decay, 0.08), static_cast<float>(0.7 * d.tone));
             addInto(out, pitchedBody(1250 * p, 1200 * p, 1.0, 0.008 * d.decay, 0.08), static_cast<float>(0.3 * d.tone));
             return out;
         }},
        {"shaker", [](const DrumSettings& d) {
             std::vector<float> out = noiseBurst(0.3 * d.decay, 10.0, Svf::Mode::Band, 6500 * std::pow(2.0, d.tune / 12.0), 1.1, 81);
             filterInPlace(out, Svf::Mode::High, 3000, 0.7);
             // The 7 ms attack gives a soft start where other noise voices begin at full level.
             envelope(out, 0.007, 0.035 * d.decay);
             return out;
         }},
        {"tom", [](const DrumSettings& d) {
             const double p = std::pow(2.0, d.tune / 12.0);
             std::vector<float> out = pitchedBody(210 * p, 135 * p, 0.08, 0.2 * d.decay, 1.2 * d.decay);
             addInto(out, noiseBurst(0.05, 0.008, Svf::Mode::Band, 1500, 0.8, 91), static_cast<float>(0.2 * d.tone));
             return out;
         }},
        {"conga", [](const DrumSettings& d) {
             const double p = std::pow(2.0, d.tune / 12.0);
             std::vector<float> out = pitchedBody(440 * p, 350 * p, 0.015, 0.07 * d.decay, 0.5 * d.decay);
             addInto(out, noiseBurst(0.02, 0.002, Svf::Mode::Band, 2200, 1.0, 92), static_cast<float>(0.25 * d.tone));
             return out;
         }},
        {"snap", [](const DrumSettings& d) {
             std::vector<float> out = noiseBurst(0.25 * d.decay, 0.012 * d.decay, Svf::Mode::Band,
                                                 2300 * std::pow(2.0, d.tune / 12.0), 2.0, 101);
             // The second burst starts 6 ms after the first and has its own seed, so it is not a
             // copy of it.
             addInto(out, noiseBurst(0.2 * d.decay, 0.02 * d.decay, Svf::Mode::Band, 2600, 2.0, 102), 0.6f, framesFor(0.006));
             return out;
         }},
        {"cowbell", [](const DrumSettings& d) {
             const double p = std::pow(2.0, d.tune / 12.0);
             std::vector<float> out(framesFor(0.8 * d.decay), 0.0f);
             double a = 0.0, b = 0.0;
             for (std::size_t i = 0; i < out.size(); ++i) {
                 a += 587.0 * p / SR;
                 b += 845.0 * p / SR;
                 a -= std::floor(a);
                 b -= std::floor(b);
                 // Two square waves of 0.5 each, so the sum is -1, 0 or 1 before the band filter.
                 out[i] = (a < 0.5 ? 0.5f : -0.5f) + (b < 0.5 ? 0.5f : -0.5f);
             }
             filterInPlace(out, Svf::Mode::Band, 2600 * p, 1.3);
             for (std::size_t i = 0; i < out.size(); ++i) {
                 const double t = static_cast<double>(i) / SR;
                 // The weights add up to 1 at the start: 60% dies within a few times 12 ms as the
                 // strike, and 40% rings on for a time set by decay.
                 out[i] *= static_cast<float>(0.6 * std::exp(-t / 0.012) + 0.4 * std::exp(-t / (0.12 * d.decay)));
             }
             return out;
         }},
        {"zap", [](const DrumSettings& d) {
             const double p = std::pow(2.0, d.tune / 12.0);
             // The pitch fall is scaled by decay as well, so a longer zap keeps the shape of its
             // sweep, whereas the kick's fall has a fixed speed.
             return pitchedBody(3200 * p, 120 * p, 0.025 * d.decay, 0.07 * d.decay, 0.5 * d.decay);
         }},
    };
    return table;
}

}  // namespace

bool DrumSynth::knows(const std::string& voice) { return voices().count(voice) != 0; }

std::vector<float> DrumSynth::render(const std::string& voice, const DrumSettings& settings)
{
    // An unknown name throws std::out_of_range here, so check it with knows first.
    std::vector<float> out = voices().at(voice)(settings);
    // A short ramp in keeps even the sharpest hit from clicking; a ramp out ends it cleanly.
    fadeEdges(out, 16, out.size() / 10);
    // Measured after the fades, which may have lowered the loudest sample, so the final peak is
    // exactly 1. A silent hit is left alone, as scaling it would divide by zero.
    float peak = 0.0f;
    for (float s : out)
        peak = std::max(peak, std::fabs(s));
    if (peak > 0.0f)
        for (float& s : out)
            s /= peak;
    return out;
}

// Counts rising zero crossings in a low-passed copy and returns Hz, or 0 when fewer than three are
// found, as with hits that are too short or have faded by then.
double DrumSynth::bodyFrequency(const std::vector<float>& hit)
{
    std::vector<float> low = hit;
    filterInPlace(low, Svf::Mode::Low, 200.0, 0.7);
    filterInPlace(low, Svf::Mode::Low, 200.0, 0.7);
    float peak = 0.0f;
    for (float s : low)
        peak = std::max(peak, std::fabs(s));
    // Waiting 120 ms skips the click and most of the pitch fall. A hit shorter than that never
    // enters the loop and gives 0.
    const auto begin = framesFor(0.12);
    const std::size_t end = std::min(low.size(), framesFor(0.45));
    std::vector<double> crossings;
    float cycle = 0.0f;  // the largest magnitude since the last crossing
    for (std::size_t i = begin; i + 1 < end; ++i) {
        cycle = std::max(cycle, std::fabs(low[i]));
        // The fade test, below 3% of the peak, applies only once three crossings exist, so a weak
        // body still gives a reading.
        if (low[i] <= 0.0f && low[i + 1] > 0.0f) {
            if (cycle < 0.03f * peak && crossings.size() >= 3)
                break;  // faded out
            // Places the crossing between two samples on a straight line: -0.1 followed by 0.3
            // gives i + 0.25.
            crossings.push_back(static_cast<double>(i) + low[i] / (low[i] - low[i + 1]));
            cycle = 0.0f;
        }
    }
    if (crossings.size() < 3)
        return 0.0;
    // N crossings enclose N - 1 periods: 11 crossings spread over 9600 frames give 48000 * 10 /
    // 9600 = 50 Hz.
    return SR * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

// Settings come in by value, so the caller's copy is untouched and the corrected one is returned.
// hz must be above 0 for the logarithm.
DrumSettings DrumSynth::tunedTo(const std::string& voice, DrumSettings settings, double hz)
{
    // The body's glide is not quite settled by 120 ms, so measure and correct a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const double heard = bodyFrequency(render(voice, settings));
        // Without a measurable body there is nothing to correct against, so tune stays as it is.
        if (heard <= 0.0)
            break;
        // The error is in semitones, the unit of tune: hearing 50 Hz when 55 is wanted adds about
        // 1.65. The correction is applied before the test, so the last small step counts too.
        const double error = 12.0 * std::log2(hz / heard);
        settings.tune += error;
        if (std::fabs(error) < 0.02)
            break;
    }
    return settings;
}

}  // namespace loopgen

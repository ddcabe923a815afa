/*
 * Measures finished 48 kHz loops and returns plain numbers that callers compare with limits of
 * their own. readLoop and readGenreFacts bring in the audio and the pattern settings; the other
 * functions take those values and keep no state between calls. The spectral, pitch, kick and onset
 * measures share the fourth-order filters built from biquad. A pitch track from pitchTrack feeds
 * shareOnScale and strongestHarmonicShare, and the latter needs the same mono signal the track
 * came from, since it indexes it by the track's frame positions. Failures and silence come back as
 * sentinel values such as an empty loop, 0 or -200, not as exceptions.
 */
#include "LoopAnalysis.h"

#include "Genre.h"

#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace loopcheck {

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- filters ---------------------------------------------------------------------------------

// An RBJ biquad run over the loop twice, keeping the second pass: a periodic signal's filtered
// form, with nothing ringing in from silence at the start.
std::vector<float> biquad(const std::vector<float>& x, double hz, bool high)
{
    const double w = 2.0 * kPi * hz / kRate;
    // A Q of 0.7071 gives a Butterworth response, 3 dB down at `hz`; the two cascaded passes in
    // highPass4 and lowPass4 are therefore 6 dB down there.
    const double alpha = std::sin(w) / (2.0 * 0.7071);
    const double c = std::cos(w);
    const double b0 = high ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
    const double b1 = high ? -(1.0 + c) : 1.0 - c;
    const double a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    std::vector<float> y(x.size());
    // The filter memory x1..y2 is declared outside this loop on purpose: the second pass starts
    // from the state the end of the loop left behind and overwrites the first pass's output.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double in = x[i];
            // Both filter shapes have equal first and last feedforward coefficients, so b0 also
            // serves the x2 term.
            const double out = (b0 * in + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2) / a0;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = out;
            y[i] = static_cast<float>(out);
        }
    }
    return y;
}

std::vector<float> highPass4(const std::vector<float>& x, double hz) { return biquad(biquad(x, hz, true), hz, true); }
std::vector<float> lowPass4(const std::vector<float>& x, double hz) { return biquad(biquad(x, hz, false), hz, false); }

double energy(const std::vector<float>& x)
{
    double e = 0.0;
    for (float s : x)
        e += static_cast<double>(s) * s;
    return e;
}

// Squared magnitude of one frequency in a windowed span (Goertzel).
double power(const std::vector<double>& span, double hz)
{
    // The recurrence needs one cosine for the whole span, and `hz` need not fall on an FFT bin, so
    // exact multiples of a measured pitch can be probed.
    const double coeff = 2.0 * std::cos(2.0 * kPi * hz / kRate);
    double s1 = 0.0, s2 = 0.0;
    for (double v : span) {
        const double s0 = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

}  // namespace

// ---- genre facts -----------------------------------------------------------------------------

GenreFacts readGenreFacts(const std::string& path)
{
    // If the file cannot be opened the loop below does not run and the defaults come back: bpm 0,
    // tonic -1, empty scale.
    std::ifstream in(path);
    GenreFacts g;
    std::string line, section;
    while (std::getline(in, line)) {
        // A comment needs a space before its hash, so `key = F# minor` keeps its sharp; a hash in
        // the first column blanks the whole line.
        const auto hash = line.find(" #");
        if (hash != std::string::npos || (!line.empty() && line[0] == '#'))
            line = line.substr(0, line[0] == '#' ? 0 : hash);
        if (line.find('[') != std::string::npos) {
            section = line;
            continue;
        }
        const auto eq = line.find('=');
        // Keys count only under [genre], so a part's or loop's setting of the same name cannot
        // overwrite the genre's.
        if (section.find("[genre]") == std::string::npos || eq == std::string::npos)
            continue;
        std::istringstream key(line.substr(0, eq)), value(line.substr(eq + 1));
        std::string k;
        key >> k;
        if (k == "tempo") {
            value >> g.bpm;
        } else if (k == "bars") {
            value >> g.bars;
        } else if (k == "swing") {
            value >> g.swing;
        } else if (k == "name") {
            // Reads the rest of the line rather than one word, so a name with spaces such as "Drum
            // & Bass" stays whole.
            std::getline(value >> std::ws, g.name);
        } else if (k == "key") {
            // The generator's own reading of the key; a key it refuses leaves the genre keyless.
            std::string keyText;
            std::getline(value >> std::ws, keyText);
            try {
                const loopgen::MusicalKey parsed = loopgen::MusicalKey::parse(keyText);
                g.tonic = parsed.tonic();
                g.scale = parsed.scale();
            } catch (const std::invalid_argument&) {
            }
        }
    }
    return g;
}

// ---- files and comparisons -------------------------------------------------------------------

std::vector<float> Loop::mono() const
{
    // The length comes from the left channel, so both channels must be equally long.
    std::vector<float> m(frames());
    for (std::size_t i = 0; i < m.size(); ++i)
        m[i] = 0.5f * (left[i] + right[i]);
    return m;
}

Loop readLoop(const std::string& path)
{
    Loop loop;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return loop;
    // Only stereo files are split into channels; any other channel count yields the same empty
    // loop as an unreadable file.
    if (info.channels == 2) {
        std::vector<float> pcm(static_cast<std::size_t>(info.frames * 2));
        sf_readf_float(file, pcm.data(), info.frames);
        loop.left.resize(static_cast<std::size_t>(info.frames));
        loop.right.resize(static_cast<std::size_t>(info.frames));
        for (std::size_t i = 0; i < loop.left.size(); ++i) {
            loop.left[i] = pcm[2 * i];
            loop.right[i] = pcm[2 * i + 1];
        }
    }
    sf_close(file);
    return loop;
}

// The result is normalised by both energies, so level does not matter: a half-volume copy still
// gives 1 and an inverted copy gives -1. If either loop is silent the result is 0, which avoids
// dividing by zero.
double correlation(const Loop& a, const Loop& b)
{
    const std::size_t n = std::min(a.frames(), b.frames());
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += static_cast<double>(a.left[i]) * b.left[i] + static_cast<double>(a.right[i]) * b.right[i];
        aa += static_cast<double>(a.left[i]) * a.left[i] + static_cast<double>(a.right[i]) * a.right[i];
        bb += static_cast<double>(b.left[i]) * b.left[i] + static_cast<double>(b.right[i]) * b.right[i];
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

double worstStackPeak(const Loop& base, const std::vector<const Loop*>& layers, std::size_t pads, double gain)
{
    double worst = 0.0;
    std::vector<float> values(layers.size());
    for (int channel = 0; channel < 2; ++channel) {
        const std::vector<float>& b = channel == 0 ? base.left : base.right;
        for (std::size_t i = 0; i < b.size(); ++i) {
            for (std::size_t k = 0; k < layers.size(); ++k) {
                const std::vector<float>& l = channel == 0 ? layers[k]->left : layers[k]->right;
                // A layer shorter than the base repeats under it, as a looping pad would. Each
                // layer must hold at least one frame for the modulo.
                values[k] = l[i % l.size()];
            }
            // The worst upward and the worst downward stack of this frame.
            std::sort(values.begin(), values.end());
            double up = b[i], down = b[i];
            // Clamping at zero leaves out layers that would pull the sum back, which is how "or
            // fewer" pads is covered. With base 0.2, layers -0.5, 0.1, 0.4 and two pads, down is
            // -0.3 and up is 0.7; at gain 0.5 the frame's worst is 0.35.
            for (std::size_t k = 0; k < std::min(pads, values.size()); ++k) {
                down += std::min(0.0f, values[k]);
                up += std::max(0.0f, values[values.size() - 1 - k]);
            }
            worst = std::max({worst, up * gain, -down * gain});
        }
    }
    return worst;
}

// ---- spectrum and loudness -------------------------------------------------------------------

double energyShareAbove(const std::vector<float>& mono, double hz)
{
    const double all = energy(mono);
    return all > 0.0 ? energy(highPass4(mono, hz)) / all : 0.0;
}

double loudness(const Loop& loop)
{
    ebur128_state* st = ebur128_init(2, static_cast<unsigned>(kRate), EBUR128_MODE_I);
    if (!st)
        return -200.0;
    std::vector<float> pcm(loop.frames() * 2);
    for (std::size_t i = 0; i < loop.frames(); ++i) {
        pcm[2 * i] = loop.left[i];
        pcm[2 * i + 1] = loop.right[i];
    }
    ebur128_add_frames_float(st, pcm.data(), loop.frames());
    double lufs = -200.0;
    ebur128_loudness_global(st, &lufs);
    ebur128_destroy(&st);
    // Silence, or a loop with nothing above the meter's gate, measures as minus infinity; the
    // finite floor of -200 keeps differences between two loudness values usable.
    return std::isfinite(lufs) ? lufs : -200.0;
}

double loudnessThroughPhoneSpeaker(const Loop& loop)
{
    Loop small;
    small.left = highPass4(loop.left, 300.0);
    small.right = highPass4(loop.right, 300.0);
    return loudness(small);
}

// ---- pitch -----------------------------------------------------------------------------------

std::vector<Pitch> pitchTrack(const std::vector<float>& mono, double minHz, double maxHz)
{
    // YIN at 24 kHz on 30 ms frames every 10 ms.
    std::vector<float> x(mono.size() / 2);
    // Halving the rate folds anything above 12 kHz back into the band, so the highs are filtered
    // off before every second sample is dropped.
    const std::vector<float> smooth = lowPass4(mono, 5000.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = smooth[2 * i];
    const double rate = kRate / 2.0;
    const auto window = static_cast<std::size_t>(0.03 * rate);
    const auto hop = static_cast<std::size_t>(0.01 * rate);
    // Lags are periods in 24 kHz samples, so the highest pitch sets the shortest lag: 50 to 1100
    // Hz searches lags 21 to 480.
    const auto minLag = static_cast<std::size_t>(rate / maxHz);
    const auto maxLag = static_cast<std::size_t>(rate / minHz);
    std::vector<Pitch> track;
    if (x.size() < window + maxLag + 2)
        return track;
    std::vector<double> level;
    // The margin of maxLag + 2 keeps the furthest read below, x[start + window + maxLag], inside
    // the signal.
    for (std::size_t start = 0; start + window + maxLag + 2 < x.size(); start += hop) {
        double e = 0.0;
        for (std::size_t j = 0; j < window; ++j)
            e += static_cast<double>(x[start + j]) * x[start + j];
        level.push_back(e);
    }
    const double loudest = level.empty() ? 0.0 : *std::max_element(level.begin(), level.end());
    std::vector<double> d(maxLag + 2);
    for (std::size_t f = 0; f < level.size(); ++f) {
        // These are energies, so a factor of 1e-3 is 30 dB. A wholly silent signal passes this
        // test, but its differences are all zero, cmnd stays at 1 and no pitch is recorded.
        if (level[f] < loudest * 1e-3)
            continue;
        const std::size_t start = f * hop;
        // Goes one lag past maxLag so that a dip at maxLag still has a right-hand neighbour for
        // the interpolation.
        for (std::size_t lag = 1; lag <= maxLag + 1; ++lag) {
            double sum = 0.0;
            for (std::size_t j = 0; j < window; ++j) {
                const double diff = static_cast<double>(x[start + j]) - x[start + j + lag];
                sum += diff * diff;
            }
            d[lag] = sum;
        }
        // Cumulative-mean normalised difference; the first dip under the threshold is the period.
        double running = 0.0;
        std::vector<double> cmnd(maxLag + 2, 1.0);
        for (std::size_t lag = 1; lag <= maxLag + 1; ++lag) {
            running += d[lag];
            // Dividing by the mean difference so far makes the value 1 at lag 1, so the small
            // differences at very short lags do not pass for a period.
            cmnd[lag] = running > 0.0 ? d[lag] * static_cast<double>(lag) / running : 1.0;
        }
        std::size_t best = 0;
        for (std::size_t lag = std::max<std::size_t>(minLag, 2); lag <= maxLag; ++lag) {
            // Taking the first dip and not the deepest avoids multiples of the period, which dip
            // as well and would read an octave or more too low. The inner loop then walks down to
            // the bottom of that dip.
            if (cmnd[lag] < 0.15) {
                while (lag + 1 <= maxLag && cmnd[lag + 1] < cmnd[lag])
                    ++lag;
                best = lag;
                break;
            }
        }
        if (best == 0)
            continue;
        const double a = cmnd[best - 1], b = cmnd[best], c = cmnd[best + 1];
        const double denom = a - 2.0 * b + c;
        // Fits a parabola through the dip and its neighbours to find the period between whole
        // lags. Values 0.10, 0.04, 0.06 around lag 100 give a shift of 0.25, so 239.4 Hz instead
        // of 240.
        const double shift = std::fabs(denom) > 1e-12 ? 0.5 * (a - c) / denom : 0.0;
        // The start is doubled to turn it back into a 48 kHz sample position.
        track.push_back({start * 2, rate / (static_cast<double>(best) + shift)});
    }
    return track;
}

// Octaves are ignored by working modulo 12 semitones. 450 Hz is MIDI 69.39; against pitch class 9
// (A) that is 39 cents one way and 1161 the other, so 39 counts. `hz` must be positive, and an
// empty class list returns 1e9, which fails any sensible limit.
double centsFromNearest(double hz, const std::vector<int>& pitchClasses)
{
    const double midi = 69.0 + 12.0 * std::log2(hz / 440.0);
    double best = 1e9;
    for (int pc : pitchClasses) {
        double diff = std::fmod(midi - pc, 12.0);
        // fmod keeps the sign of its first argument, so notes below the pitch class number are
        // lifted into 0 to 12.
        if (diff < 0.0)
            diff += 12.0;
        best = std::min({best, diff * 100.0, (12.0 - diff) * 100.0});
    }
    return best;
}

double shareOnScale(const std::vector<Pitch>& track, int tonic, const std::vector<int>& scale, double cents)
{
    // An empty track scores 0, so a loop without any detected pitch cannot pass as being in key.
    if (track.empty())
        return 0.0;
    std::vector<int> classes;
    // The wrap keeps degrees above B in range: tonic 9 with a third of 3 semitones gives class 0.
    for (int s : scale)
        classes.push_back((tonic + s) % 12);
    std::size_t on = 0;
    for (const Pitch& p : track)
        on += centsFromNearest(p.hz, classes) <= cents ? 1 : 0;
    return static_cast<double>(on) / static_cast<double>(track.size());
}

double kickFundamental(const std::vector<float>& mono)
{
    const std::vector<float> low = lowPass4(mono, 200.0);
    std::size_t hit = 0;
    for (std::size_t i = 0; i < low.size(); ++i)
        if (std::fabs(low[i]) > std::fabs(low[hit]))
            hit = i;
    // The body a few cycles after the hit, where the pitch sweep has settled, until it fades.
    const double peak = std::fabs(low[hit]);
    const std::size_t begin = hit + static_cast<std::size_t>(0.12 * kRate);
    // The search does not wrap round the loop. A loudest hit too near the end leaves too few
    // crossings, and the result is 0.
    const std::size_t end = std::min(low.size(), hit + static_cast<std::size_t>(0.45 * kRate));
    std::vector<double> crossings;
    double cycle = 0.0, lastCycle = peak;  // largest magnitude since the last crossing
    for (std::size_t i = begin; i + 1 < end; ++i) {
        cycle = std::max(cycle, static_cast<double>(std::fabs(low[i])));
        if (low[i] <= 0.0f && low[i + 1] > 0.0f) {
            // Swelling to over 1.25 times the previous cycle marks a new hit; under 3 % of the
            // peak, noise would set the crossings. Since lastCycle starts at the peak, the first
            // rise test cannot trip on the decaying body.
            if (cycle > 1.25 * lastCycle || cycle < 0.03 * peak)
                break;  // the next hit, or faded out
            if (!crossings.empty())
                lastCycle = cycle;  // a whole cycle, not the part before the first crossing
            // Places the crossing between the two samples by a straight line: -0.1 followed by 0.3
            // crosses 0.25 of a sample after i.
            crossings.push_back(static_cast<double>(i) + low[i] / (low[i] - low[i + 1]));
            cycle = 0.0;
        }
    }
    if (crossings.size() < 3)
        return 0.0;
    // n crossings enclose n - 1 cycles: 11 crossings over 9600 samples give 10 cycles, or 50 Hz.
    return kRate * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

// ---- timing ----------------------------------------------------------------------------------

GridHits oddSixteenthHits(const std::vector<float>& mono, double sixteenthFrames, double swing)
{
    // Energy of the band above 2 kHz in 1 ms blocks; a hit is a block at least 12 dB over the
    // mean of the 8 blocks before it, and within 30 dB of the loudest block.
    const std::vector<float> high = highPass4(mono, 2000.0);
    const std::size_t block = 48;
    std::vector<double> e(high.size() / block, 0.0);
    for (std::size_t i = 0; i < e.size() * block; ++i)
        e[i / block] += static_cast<double>(high[i]) * high[i];
    const double loudest = e.empty() ? 0.0 : *std::max_element(e.begin(), e.end());
    const double offset = swing * sixteenthFrames;
    // Staying under half the offset keeps the straight and swung windows from overlapping. With
    // 6000-frame sixteenths and a swing of 0.25 the offset is 1500, and the 6 ms cap of 288 frames
    // applies. `swing` must be above zero, or offset and tolerance both vanish.
    const double tolerance = std::min(0.4 * offset, 0.006 * kRate);
    GridHits hits;
    std::size_t quietUntil = 0;
    // Starts at 8 so that the mean has its eight earlier blocks.
    for (std::size_t k = 8; k < e.size(); ++k) {
        double before = 0.0;
        for (std::size_t j = k - 8; j < k; ++j)
            before += e[j];
        before /= 8.0;
        // On energies, a factor of 16 is 12 dB and 1e-3 is 30 dB.
        if (k < quietUntil || e[k] < loudest * 1e-3 || e[k] < 16.0 * before)
            continue;
        quietUntil = k + 20;  // one hit, not its ringing
        const double at = static_cast<double>(k * block);
        // Shifts the rounding by half the swing so each step's range is centred between its
        // straight and swung positions. At swing 0.25, step 1 runs from 0.625 to 1.625 sixteenths;
        // a hit at frame 7488 is 1.248, so step 1, and its block's middle, 7512, lies 12 frames
        // from the swung position of 7500.
        const auto step = static_cast<long>(std::floor(at / sixteenthFrames + 0.5 - swing / 2.0));
        // Swing delays only the odd steps, so even ones say nothing about it.
        if (step % 2 == 0)
            continue;
        const double straight = static_cast<double>(step) * sixteenthFrames;
        // The hit begins somewhere in its block: take the block's middle.
        if (std::fabs(at + block / 2.0 - straight) <= tolerance)
            ++hits.straight;
        else if (std::fabs(at + block / 2.0 - straight - offset) <= tolerance)
            ++hits.swung;
    }
    return hits;
}

// ---- timbre ----------------------------------------------------------------------------------

double strongestHarmonicShare(const std::vector<float>& mono, const std::vector<Pitch>& track)
{
    const std::size_t span = 2048;
    std::vector<double> windowed(span);
    double total = 0.0;
    int frames = 0;
    // Every third pitch is enough, as neighbours 10 ms apart mostly share the same 2048 samples
    // (about 43 ms).
    for (std::size_t t = 0; t < track.size(); t += 3) {
        const Pitch& p = track[t];
        if (p.frame + span > mono.size())
            continue;
        // The Hann window limits leakage, which would otherwise smear a strong harmonic into its
        // neighbours' readings.
        for (std::size_t i = 0; i < span; ++i)
            windowed[i] = mono[p.frame + i] * (0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / span));
        double sum = 0.0, strongest = 0.0;
        for (int k = 1; k <= 24 && k * p.hz < 20000.0; ++k) {
            const double pw = power(windowed, k * p.hz);
            sum += pw;
            strongest = std::max(strongest, pw);
        }
        if (sum > 0.0) {
            // Averages ratios, not energies, so loud frames weigh no more than quiet ones.
            // Harmonic powers 6, 3 and 1 contribute 0.6.
            total += strongest / sum;
            ++frames;
        }
    }
    // With nothing to measure the result is 1, the whistle end of the scale, so a check for an
    // upper limit fails instead of passing on no evidence.
    return frames > 0 ? total / frames : 1.0;
}

}  // namespace loopcheck

#include "tracks/BeatAnalysis.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <memory>

// How the beat is found. A whole track is at hand, so instead of a tracker that guesses as it
// goes, the grid is searched for over all of it:
//   1. aubio's spectral-flux onset function, one value per hop (5.3 ms), and beside it the rise
//      of loudness below about 150 Hz, where the kick is;
//   2. every tempo from kMinBpm to kMaxBpm (one octave, so half and double time cannot both
//      compete) and every phase is scored by the mean onset strength on its beats, over the
//      middle minute of the track;
//   3. the best grid is refined over the whole track: each beat's onset peak, interpolated
//      between hops, and a least-squares line through them;
//   4. a grid whose beats stand out less than kSalience times from the quarter-beats between is
//      no steady beat; and the kick decides between the beat and the off-beat.

namespace {

constexpr unsigned kWindow = 1024;
constexpr unsigned kHop = 256;
constexpr int kFewestBeats = 8;
constexpr double kOnGrid = 0.125;    // of a beat: how far a beat may lie off the grid
constexpr double kSalience = 1.5;    // how much more a beat rises than the quarter-beats between
constexpr double kSearchSeconds = 60;
constexpr double kBpmStep = 0.05;

struct PvocDeleter {
    void operator()(aubio_pvoc_t* p) const { del_aubio_pvoc(p); }
};
struct SpecdescDeleter {
    void operator()(aubio_specdesc_t* s) const { del_aubio_specdesc(s); }
};
struct VecDeleter {
    void operator()(fvec_t* v) const { del_fvec(v); }
};
struct CvecDeleter {
    void operator()(cvec_t* v) const { del_cvec(v); }
};

// The onset envelopes of a clip, one value per hop.
struct Envelopes {
    std::vector<double> onset;  // aubio's spectral flux
    std::vector<double> kick;   // the rise of loudness below ~150 Hz
    double hopSeconds = 0;
};

Envelopes envelopes(const engine::AudioClip& clip) {
    Envelopes e;
    const int rate = clip.frequency();
    const int channels = clip.channels();
    e.hopSeconds = static_cast<double>(kHop) / rate;
    std::unique_ptr<aubio_pvoc_t, PvocDeleter> pvoc(new_aubio_pvoc(kWindow, kHop));
    std::unique_ptr<aubio_specdesc_t, SpecdescDeleter> flux(new_aubio_specdesc("specflux", kWindow));
    std::unique_ptr<fvec_t, VecDeleter> in(new_fvec(kHop)), value(new_fvec(1));
    std::unique_ptr<cvec_t, CvecDeleter> spectrum(new_cvec(kWindow));
    if (!pvoc || !flux || !in || !value || !spectrum) return e;

    const double lowCoefficient = 1.0 - std::exp(-2 * M_PI * 150.0 / rate);
    double low = 0, lastLow = 0;
    const size_t frames = static_cast<size_t>(clip.samples());
    for (size_t at = 0; at + kHop <= frames; at += kHop) {
        double lowEnergy = 0;
        for (unsigned i = 0; i < kHop; ++i) {
            float sum = 0;
            for (int ch = 0; ch < channels; ++ch)
                sum += clip.sample((at + i) * static_cast<size_t>(channels) + static_cast<size_t>(ch));
            const float mono = sum / static_cast<float>(channels);
            in->data[i] = mono;
            low += lowCoefficient * (mono - low);
            lowEnergy += low * low;
        }
        aubio_pvoc_do(pvoc.get(), in.get(), spectrum.get());
        aubio_specdesc_do(flux.get(), spectrum.get(), value.get());
        e.onset.push_back(static_cast<double>(value->data[0]));
        lowEnergy = std::log(1e-9 + lowEnergy);
        e.kick.push_back(at == 0 ? 0.0 : std::max(0.0, lowEnergy - lastLow));
        lastLow = lowEnergy;
    }
    // The flux of a hop peaks about a hop after an onset has entered the phase vocoder's window.
    const size_t lag = 1;
    if (e.onset.size() > lag) e.onset.erase(e.onset.begin(), e.onset.begin() + static_cast<long>(lag));
    return e;
}

// The strongest value of the envelope within a hop of time t (0 outside it).
double near(const std::vector<double>& envelope, double t, double hopSeconds) {
    const long hop = std::lround(t / hopSeconds);
    double best = 0;
    for (long h = hop - 1; h <= hop + 1; ++h)
        if (h >= 0 && h < static_cast<long>(envelope.size())) best = std::max(best, envelope[static_cast<size_t>(h)]);
    return best;
}

// The mean of the envelope on a grid between two times.
double along(const std::vector<double>& envelope, double hopSeconds, double origin, double period, double from,
             double to) {
    double sum = 0;
    int count = 0;
    for (double t = origin + std::ceil((from - origin) / period) * period; t < to; t += period) {
        sum += near(envelope, t, hopSeconds);
        ++count;
    }
    return count > 0 ? sum / count : 0.0;
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

struct Fit {
    double origin = 0, period = 0;
    int inliers = 0;
};

// Least squares t = origin + period * n over the beats within kOnGrid of the grid.
Fit fitLine(const std::vector<double>& beats, double origin, double period) {
    double sn = 0, st = 0, snn = 0, snt = 0;
    int count = 0;
    for (double t : beats) {
        const double position = (t - origin) / period;
        const double n = std::round(position);
        if (std::fabs(position - n) > kOnGrid) continue;
        sn += n;
        st += t;
        snn += n * n;
        snt += n * t;
        ++count;
    }
    Fit fit{origin, period, count};
    const double denominator = count * snn - sn * sn;
    if (count >= 2 && denominator > 0) {
        fit.period = (count * snt - sn * st) / denominator;
        fit.origin = (st - fit.period * sn) / count;
    }
    return fit;
}

BeatGrid gridOf(const Fit& fit) {
    BeatGrid grid;
    double period = fit.period;
    while (60.0 / period < BeatGrid::kMinBpm) period /= 2;
    while (60.0 / period >= BeatGrid::kMaxBpm) period *= 2;
    grid.steady = true;
    grid.bpm = 60.0 / period;
    grid.firstBeatSeconds = fit.origin - std::floor(fit.origin / period) * period;
    grid.beatsOnGrid = fit.inliers;
    return grid;
}

}  // namespace

BeatGrid BeatAnalysis::FitGrid(const std::vector<double>& beatSeconds) {
    if (static_cast<int>(beatSeconds.size()) < kFewestBeats) return {};
    std::vector<double> gaps;
    for (size_t i = 1; i < beatSeconds.size(); ++i) gaps.push_back(beatSeconds[i] - beatSeconds[i - 1]);
    const double tracked = median(gaps);
    if (!std::isfinite(tracked) || tracked <= 0) return {};
    double c = 0, s = 0;
    for (double t : beatSeconds) {
        const double angle = 2 * M_PI * std::fmod(t, tracked) / tracked;
        c += std::cos(angle);
        s += std::sin(angle);
    }
    Fit fit{std::atan2(s, c) / (2 * M_PI) * tracked, tracked, 0};
    for (int round = 0; round < 3; ++round) fit = fitLine(beatSeconds, fit.origin, fit.period);
    const double share = static_cast<double>(fit.inliers) / static_cast<double>(beatSeconds.size());
    if (fit.inliers < kFewestBeats || share < 0.6 || !(fit.period > 0)) return {};
    return gridOf(fit);
}

BeatGrid BeatAnalysis::Analyse(const engine::AudioClip& clip) {
    const Envelopes e = envelopes(clip);
    const double length = static_cast<double>(e.onset.size()) * e.hopSeconds;
    if (length < kFewestBeats * 60.0 / BeatGrid::kMinBpm) return {};

    // 2. The best grid over the middle minute (or the whole of a shorter track).
    const double from = std::max(0.0, length / 2 - kSearchSeconds / 2);
    const double to = std::min(length, from + kSearchSeconds);
    double bestScore = -1, bestOrigin = 0, bestPeriod = 0;
    for (double bpm = BeatGrid::kMinBpm; bpm < BeatGrid::kMaxBpm; bpm += kBpmStep) {
        const double period = 60.0 / bpm;
        for (double origin = 0; origin < period; origin += e.hopSeconds) {
            const double score = along(e.onset, e.hopSeconds, origin, period, from, to);
            if (score > bestScore) {
                bestScore = score;
                bestOrigin = origin;
                bestPeriod = period;
            }
        }
    }
    if (!(bestScore > 0)) return {};

    // 3. Each beat's onset peak over the whole track, between hops, and a line through them.
    std::vector<double> beats;
    for (double t = bestOrigin; t < length; t += bestPeriod) {
        const long centre = std::lround(t / e.hopSeconds);
        long peak = -1;
        for (long h = centre - 2; h <= centre + 2; ++h)
            if (h >= 1 && h + 1 < static_cast<long>(e.onset.size()) &&
                (peak < 0 || e.onset[static_cast<size_t>(h)] > e.onset[static_cast<size_t>(peak)]))
                peak = h;
        if (peak < 0 || e.onset[static_cast<size_t>(peak)] <= 0) continue;
        const double a = e.onset[static_cast<size_t>(peak - 1)], b = e.onset[static_cast<size_t>(peak)],
                     c = e.onset[static_cast<size_t>(peak + 1)];
        const double curve = a - 2 * b + c;
        const double shift = curve < 0 ? std::clamp(0.5 * (a - c) / curve, -0.5, 0.5) : 0.0;
        beats.push_back((static_cast<double>(peak) + shift) * e.hopSeconds);
    }
    Fit fit{bestOrigin, bestPeriod, 0};
    for (int round = 0; round < 2; ++round) fit = fitLine(beats, fit.origin, fit.period);
    if (fit.inliers < kFewestBeats || !(fit.period > 0)) return {};
    BeatGrid grid = gridOf(fit);

    // 4. A beat stands out from the quarter-beats between (in noise nothing does), and the
    // kick tells the beat from the off-beat.
    const double period = 60.0 / grid.bpm;
    const double first = grid.firstBeatSeconds;
    const double on = along(e.onset, e.hopSeconds, first, period, 0, length);
    const double off = along(e.onset, e.hopSeconds, first + period / 2, period, 0, length);
    const double between = 0.5 * (along(e.onset, e.hopSeconds, first + period / 4, period, 0, length) +
                                  along(e.onset, e.hopSeconds, first + 3 * period / 4, period, 0, length));
    if (!(std::max(on, off) > kSalience * between)) return {};
    if (along(e.kick, e.hopSeconds, first + period / 2, period, 0, length) >
        along(e.kick, e.hopSeconds, first, period, 0, length)) {
        grid.firstBeatSeconds += period / 2;
        if (grid.firstBeatSeconds >= period) grid.firstBeatSeconds -= period;
    }
    return grid;
}

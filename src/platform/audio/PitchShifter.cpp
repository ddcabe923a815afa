#include "platform/audio/PitchShifter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/DspMath.h"
#include "platform/audio/FloatLanes.h"
#include "platform/audio/LaneBiquad.h"

namespace engine {
namespace {
constexpr float kGlideSeconds = 0.03f;
constexpr int kWetFadeFrames = 1024;  // the crossfade between the dry input and the grains
constexpr int kMatchFrames = 384;     // how much of a crossfade the match compares
constexpr int kReadMargin = 4;
constexpr int kRingGuard = 4;  // frames the ring repeats after its end
constexpr double kLaterPreferred = 1.002;  // how much better an earlier match must be        // the interpolator reads a frame ahead; a little more
// Onsets: a run of frames whose energy stands this far above the runs before it.
constexpr int kOnsetFrames = 64;
constexpr int kOnsetHistory = 8;
constexpr double kOnsetRise = 8.0;                  // 9 dB
constexpr double kOnsetFloor = 1e-6 * kOnsetFrames;  // -60 dB: silence has no onsets
constexpr int kOnsetsKept = 64;
// What an onset keeps whole: from a few frames before its start, about 4 ms (a hit's first
// milliseconds carry it).
constexpr int kOnsetSpan = 3 * kOnsetFrames;
constexpr int kOnsetLead = 8;
constexpr int kShortestSearch = 16;  // the fewest starts worth a search
// Frames the anti-alias filters run before the first frame a restart keeps, so that their
// start from rest has died away (their poles lie inside 0.8 at every factor: -100 dB).
constexpr int kFilterSettle = 64;

using lanes::Float4;

int64_t FloorFrame(double pos) {
    const int64_t i = static_cast<int64_t>(pos);
    return static_cast<double>(i) > pos ? i - 1 : i;
}

// The Hermite interpolation between x0 and x1 at t, lane by lane.
Float4 Hermite4(Float4 xm1, Float4 x0, Float4 x1, Float4 x2, Float4 t) {
    const Float4 c1 = lanes::splat(0.5f) * (x1 - xm1);
    const Float4 c2 = xm1 - lanes::splat(2.5f) * x0 + lanes::splat(2.0f) * x1 - lanes::splat(0.5f) * x2;
    const Float4 c3 = lanes::splat(0.5f) * (x2 - xm1) + lanes::splat(1.5f) * (x0 - x1);
    return ((c3 * t + c2) * t + c1) * t + x0;
}

// The dot product of two runs, and the second one's energy, in float lanes.
float Dot(const float* a, const float* b, int count, double* energy) {
    Float4 d0 = {0, 0, 0, 0}, d1 = d0, e0 = d0, e1 = d0;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const Float4 b0 = lanes::load4(b + i), b1 = lanes::load4(b + i + 4);
        d0 += lanes::load4(a + i) * b0;
        d1 += lanes::load4(a + i + 4) * b1;
        e0 += b0 * b0;
        e1 += b1 * b1;
    }
    const Float4 d = d0 + d1, e = e0 + e1;
    float dot = (d[0] + d[1]) + (d[2] + d[3]);
    float sum = (e[0] + e[1]) + (e[2] + e[3]);
    for (; i < count; ++i) {
        dot += a[i] * b[i];
        sum += b[i] * b[i];
    }
    *energy += sum;
    return dot;
}

}  // namespace

void PitchShifter::Prepare(int sampleRate, int maxBlock) {
    sampleRate_ = sampleRate;
    maxBlock_ = maxBlock;
    hop_ = sampleRate * kHopMs / 1000;
    crossfade_ = sampleRate * kCrossfadeMs / 1000;
    seek_ = sampleRate * kSeekMs / 1000;
    // The longest look back: a restart at the highest factor (the start's search, the onsets'
    // history) or a grain lagging behind at the lowest.
    const int lookBack = static_cast<int>(nominalDelay(kMaxFactor)) + 2 * seek_ + kMatchFrames +
                         kOnsetFrames * (kOnsetHistory + 2) + kFilterSettle + 2 * hop_ + maxBlock;
    int64_t ring = 1;
    while (ring < lookBack + 2 * maxBlock) ring *= 2;
    mask_ = ring - 1;
    raw_.assign(static_cast<size_t>(ring) * 2, 0.0f);
    ring_.assign(static_cast<size_t>(ring + kRingGuard) * 2, 0.0f);
    mono_.assign(static_cast<size_t>(ring), 0.0f);
    runEnergy_.assign(kOnsetHistory, 0.0f);
    onsets_.assign(kOnsetsKept, 0);
    fadeIn_.resize(static_cast<size_t>(crossfade_));
    for (int i = 0; i < crossfade_; ++i)
        fadeIn_[static_cast<size_t>(i)] =
            static_cast<float>(0.5 - 0.5 * std::cos(3.14159265358979323846 * (i + 0.5) / crossfade_));
    scratch_.assign(static_cast<size_t>(seek_ + 2 * kMatchFrames + 16), 0.0f);
    coarse_.assign(scratch_.size(), 0.0f);
    reference_.assign(static_cast<size_t>(kMatchFrames), 0.0f);
    wetBlock_.assign(static_cast<size_t>(maxBlock) * 2, 0.0f);
    written_ = 0;
    current_ = 1;
    wet_ = 0;
    running_ = false;
    filterSpeed_ = 0;
    underruns_ = 0;
    delay_ = 0;
}

double PitchShifter::nominalDelay(float speed) const {
    // A grain's start may not lie nearer the newest input than the match compares; read faster
    // than it comes in, it must also start far enough back to stay behind the input to its end.
    // Both for one more hop, too: an onset may make a grain continue its predecessor.
    const double faster = std::max(0.0f, speed - 1.0f);
    return 2 * kReadMargin + std::max(kMatchFrames + 2 * faster * hop_, faster * (2 * hop_ + crossfade_));
}

double PitchShifter::latestContinuation(int64_t now, float speed) const {
    // The latest start from which a grain (and the match for the one after it) reads only
    // input that has come in.
    const double faster = std::max(0.0f, speed - 1.0f);
    return static_cast<double>(now) - kReadMargin - std::max(kMatchFrames + faster * hop_, faster * (hop_ + crossfade_));
}

void PitchShifter::store(const float* in, int frames) {
    int64_t at = written_;
    while (frames > 0) {  // at most two runs: up to the ring's end, then from its start
        const int64_t index = at & mask_;
        const int run = static_cast<int>(std::min<int64_t>(frames, mask_ + 1 - index));
        std::memcpy(&raw_[static_cast<size_t>(index) * 2], in, static_cast<size_t>(run) * 2 * sizeof(float));
        in += 2 * run;
        frames -= run;
        at += run;
    }
    written_ = at;
}

void PitchShifter::designFilter() {
    // Reading faster than the input came folds everything above the new Nyquist frequency
    // back down.
    if (filterSpeed_ == current_) return;
    const double cutoff = 0.45 * sampleRate_ / std::max(1.0f, current_);
    antiAlias_[0].design(Biquad::Kind::LowPass, cutoff, sampleRate_);
    antiAlias_[1].b0 = antiAlias_[0].b0;
    antiAlias_[1].b1 = antiAlias_[0].b1;
    antiAlias_[1].b2 = antiAlias_[0].b2;
    antiAlias_[1].c1 = antiAlias_[0].c1;
    antiAlias_[1].c2 = antiAlias_[0].c2;
    filterSpeed_ = current_;
}

void PitchShifter::prepareInput(int64_t from, int64_t to) {
    // The filtered frames the grains read, their mono sum, and the onsets.
    designFilter();
    LaneBiquad first(antiAlias_[0]), second(antiAlias_[1]);
    for (int64_t k = from; k < to; ++k) {
        const size_t i = static_cast<size_t>(k & mask_);
        const Float4 y = second.process(first.process(Float4{raw_[2 * i], raw_[2 * i + 1], 0, 0}));
        ring_[2 * i] = y[0];
        ring_[2 * i + 1] = y[1];
        if (i < kRingGuard) {  // the same after the ring's end, so that four frames never wrap
            ring_[2 * (i + static_cast<size_t>(mask_) + 1)] = y[0];
            ring_[2 * (i + static_cast<size_t>(mask_) + 1) + 1] = y[1];
        }
        const float m = y[0] + y[1];
        mono_[i] = m;
        runSum_ += static_cast<double>(m) * m;
        if (++runFill_ < kOnsetFrames) continue;
        double mean = 0;
        for (float e : runEnergy_) mean += e;
        mean /= kOnsetHistory;
        if (runsSeen_ >= kOnsetHistory && runSum_ > kOnsetRise * mean && runSum_ > kOnsetFloor) {
            // Where in the run it starts: the first frame at half the run's RMS level, a few
            // frames early.
            const double level = 0.25 * runSum_ / kOnsetFrames;
            int64_t onset = k + 1 - kOnsetFrames;
            while (onset < k && static_cast<double>(mono(onset)) * mono(onset) < level) ++onset;
            onsets_[static_cast<size_t>(onsetCount_ % kOnsetsKept)] = onset - kOnsetLead;
            ++onsetCount_;
        }
        runEnergy_[static_cast<size_t>(runsSeen_ % kOnsetHistory)] = static_cast<float>(runSum_);
        ++runsSeen_;
        runSum_ = 0;
        runFill_ = 0;
    }
    first.storeState(antiAlias_[0]);
    second.storeState(antiAlias_[1]);
    antiAlias_[0].settle();
    antiAlias_[1].settle();
}

bool PitchShifter::onsetBetween(double from, double to) const {
    const int kept = std::min(onsetCount_, kOnsetsKept);
    for (int i = 0; i < kept; ++i) {
        const double onset = static_cast<double>(onsets_[static_cast<size_t>(i)]);
        if (onset < to && onset + kOnsetSpan > from) return true;
    }
    return false;
}

double PitchShifter::onsetEndBefore(double to) const {
    double end = -1e300;
    const int kept = std::min(onsetCount_, kOnsetsKept);
    for (int i = 0; i < kept; ++i) {
        const double onset = static_cast<double>(onsets_[static_cast<size_t>(i)]);
        if (onset < to) end = std::max(end, onset + kOnsetSpan);
    }
    return end;
}

double PitchShifter::onsetStartAfter(double from) const {
    double start = 1e300;
    const int kept = std::min(onsetCount_, kOnsetsKept);
    for (int i = 0; i < kept; ++i) {
        const double onset = static_cast<double>(onsets_[static_cast<size_t>(i)]);
        if (onset + kOnsetSpan > from) start = std::min(start, onset);
    }
    return start;
}

double PitchShifter::bestMatch(const float* reference, int length, int64_t first, int64_t last) {
    // The start in [first, last] whose next `length` mono frames best match the reference, by
    // normalised cross-correlation: every second start on every fourth frame first, then the
    // neighbours of the best on every frame, and a parabola through the best three for the
    // fraction. With nothing that matches (silence, or no positive correlation) the latest.
    const int span = static_cast<int>(last - first);
    float* s = scratch_.data();
    for (int i = 0; i < span + length; ++i) s[i] = mono(first + i);
    double refEnergy = 0;
    for (int i = 0; i < length; ++i) refEnergy += static_cast<double>(reference[i]) * reference[i];
    if (refEnergy < 1e-12) return static_cast<double>(last);

    // The coarse pass on every fourth frame, laid out in runs: the reference's, and the
    // input's from even and from odd-even starts (start j reads run j % 4 / 2 from j / 4).
    const int taps = length / 4;
    float* coarseRef = coarse_.data();
    float* runs[2] = {coarseRef + taps, coarseRef + taps + (span + length) / 4 + 1};
    for (int i = 0; i < taps; ++i) coarseRef[i] = reference[4 * i];
    const int runLength = (span + length) / 4;
    for (int k = 0; k < runLength; ++k) {
        runs[0][k] = s[4 * k];
        runs[1][k] = 4 * k + 2 < span + length ? s[4 * k + 2] : 0.0f;
    }
    // Each run's energy over `taps` samples, sliding.
    int best = span;
    double bestScore = 0;
    // The coarse search keeps clear of the ends, so that the best has neighbours for the
    // parabola (at an end, a match just beyond it would come out up to a frame off). From the
    // latest start back: a match only as good as a later one keeps the later (a shorter,
    // steadier delay).
    const int highest = span - 4, lowest = 4;
    for (int j = highest - (highest & 1); j >= lowest; j -= 2) {
        const float* run = runs[(j & 3) >> 1] + (j >> 2);
        double energy = 1e-20;
        const float dot = Dot(coarseRef, run, taps, &energy);
        const double v = dot > 0 ? dot / std::sqrt(energy) : 0.0;
        if (v > bestScore * kLaterPreferred) bestScore = v, best = j;
    }
    if (bestScore <= 0) return static_cast<double>(last);
    auto score = [&](int j) {
        double energy = 1e-20;
        const float dot = Dot(reference, s + j, length, &energy);
        return dot > 0 ? dot / std::sqrt(energy) : 0.0;
    };
    const int coarse = best;
    bestScore = 0;
    for (int j = std::max(0, coarse - 3); j <= std::min(span, coarse + 3); ++j) {
        const double v = score(j);
        if (v > bestScore) bestScore = v, best = j;
    }
    double fraction = 0;
    if (best > 0 && best < span) {
        const double a = score(best - 1), c = score(best + 1);
        const double curve = a - 2 * bestScore + c;
        if (curve < 0) fraction = std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
    }
    return static_cast<double>(first + best) + fraction;
}

void PitchShifter::startGrain(int64_t now, float speed, float highest) {
    // The grain now playing becomes the one fading out; the new one starts near the nominal
    // delay, where the input best matches what the old one plays over the crossfade.
    previous_ = grain_;
    sinceStart_ = 0;
    nextGrain_ = now + hop_;
    const double nominal = static_cast<double>(now) - nominalDelay(highest);
    // The search window sits half a window back from the latest start, moved by up to half a
    // window either way so that the grains' mean lag stays where delayFrames says it is.
    const int64_t last = FloorFrame(nominal - seek_ / 2.0 + std::clamp(steer_, -seek_ / 2.0, seek_ / 2.0));
    const double follow = grain_.pos;  // where the old grain goes on
    const int64_t followFrame = FloorFrame(follow);
    for (int i = 0; i < kMatchFrames; ++i) reference_[static_cast<size_t>(i)] = mono(followFrame + i);
    double start = bestMatch(reference_.data(), kMatchFrames, last - seek_, last) + (follow - followFrame);
    // An onset the splice would skip or play twice: go on with the old grain instead, if its
    // reads stay behind the input (and the grain after can still match) and it does not lag
    // more than a hop behind the search. Else match again among the starts that keep clear of
    // the onset: after it when going back, before it when going ahead.
    const double reach = speed * crossfade_;
    if (start != follow && onsetBetween(std::min(start, follow), std::max(start, follow) + reach)) {
        const double ahead = latestContinuation(now, highest);
        const double behind = nominal - seek_ - hop_;
        if (follow <= ahead && follow >= behind) {
            start = follow;
        } else if (!onsetBetween(follow, follow + reach)) {
            int64_t first = last - seek_, latest = FloorFrame(nominal);  // up to the latest allowed
            if (start < follow)
                first = std::max(first, static_cast<int64_t>(std::ceil(onsetEndBefore(follow + reach))));
            else
                latest = std::min(latest, FloorFrame(onsetStartAfter(follow) - reach));
            if (latest - first >= kShortestSearch)
                start = bestMatch(reference_.data(), kMatchFrames, first, latest) + (follow - followFrame);
        }
    }
    grain_.pos = start;
    grain_.active = true;
    layout_ = highest;
    // The lag this grain brings, on average over its life, against the one reported: what it
    // lags more moves the next windows later (summed, within a window either way).
    const double mean = static_cast<double>(now) - start + (1.0 - speed) * (hop_ + crossfade_) / 2.0;
    steer_ = std::clamp(steer_ + 0.5 * (mean - heardDelay(highest, speed)), -1.0 * seek_, 1.0 * seek_);
}

double PitchShifter::heardDelay(float layout, float speed) const {
    // A grain starts, on average, half a window back from the latest start the layout for the
    // fastest speed allows, and its lag changes by (1 - speed) a frame: its weight rises over a
    // crossfade, holds and falls over the next, so its mean lag is the one at the middle of its
    // life.
    return nominalDelay(layout) + seek_ / 2.0 + (1.0 - speed) * (hop_ + crossfade_) / 2.0;
}

void PitchShifter::begin(const float* dry, int frames, int64_t blockStart, float highest) {
    // Rebuild the filtered input from the raw history, then start one grain where it best
    // matches the dry signal it is crossfaded with (so that the two do not cancel).
    antiAlias_[0].reset();
    antiAlias_[1].reset();
    filterSpeed_ = 0;
    runSum_ = 0;
    runFill_ = 0;
    runsSeen_ = 0;
    onsetCount_ = 0;
    const int64_t from = blockStart - static_cast<int64_t>(nominalDelay(highest)) - 2 * seek_ -
                         kOnsetFrames * (kOnsetHistory + 1) - kFilterSettle;
    prepareInput(from, written_);
    const int length = std::min(frames, kMatchFrames);
    for (int i = 0; i < length; ++i) reference_[static_cast<size_t>(i)] = dry[2 * i] + dry[2 * i + 1];
    const int64_t last = FloorFrame(static_cast<double>(blockStart) - nominalDelay(highest) - seek_ / 2.0);
    grain_.pos = bestMatch(reference_.data(), length, last - seek_, last);
    steer_ = 0;
    layout_ = highest;
    grain_.active = true;
    previous_.active = false;
    sinceStart_ = crossfade_;
    nextGrain_ = blockStart + hop_;
    running_ = true;
}

const float* PitchShifter::framesAround(Grain& g, float* fraction) {
    // Never past the newest input: a read that would be is held there (and counted).
    const double newest = static_cast<double>(written_ - 3);
    if (g.pos > newest) {
        g.pos = newest;
        ++underruns_;
    }
    const int64_t i = FloorFrame(g.pos);
    *fraction = static_cast<float>(g.pos - static_cast<double>(i));
    return &ring_[static_cast<size_t>((i - 1) & mask_) * 2];  // four frames on: see kRingGuard
}

void PitchShifter::render(float* out, int frames, int64_t blockStart, float speedStart, float speedDelta,
                          float highest) {
    // Both grains at once, the new one's left and right in lanes 0 and 1, the old one's in 2
    // and 3 (the new one twice, weighted 0, outside the crossfade).
    for (int f = 0; f < frames; ++f) {
        const int64_t now = blockStart + f;
        const float speed = speedStart + speedDelta * static_cast<float>(f + 1);
        if (now >= nextGrain_) startGrain(now, speed, highest);
        const bool fading = previous_.active && sinceStart_ < crossfade_;
        if (!fading) previous_.active = false;
        float t0, t1;
        const float* p = framesAround(grain_, &t0);
        const float* q = fading ? framesAround(previous_, &t1) : (t1 = t0, p);
        const float in = fading ? fadeIn_[static_cast<size_t>(sinceStart_)] : 1.0f;
        const Float4 a = lanes::load4(p), b = lanes::load4(p + 4), c = lanes::load4(q), d = lanes::load4(q + 4);
        const Float4 y = Hermite4(__builtin_shufflevector(a, c, 0, 1, 4, 5), __builtin_shufflevector(a, c, 2, 3, 6, 7),
                                  __builtin_shufflevector(b, d, 0, 1, 4, 5), __builtin_shufflevector(b, d, 2, 3, 6, 7),
                                  Float4{t0, t0, t1, t1}) *
                         Float4{in, in, 1.0f - in, 1.0f - in};
        out[2 * f] = y[0] + y[2];
        out[2 * f + 1] = y[1] + y[3];
        grain_.pos += speed;
        previous_.pos += speed;
        ++sinceStart_;
    }
}

void PitchShifter::forgetAll() {
    std::fill(raw_.begin(), raw_.end(), 0.0f);
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    std::fill(mono_.begin(), mono_.end(), 0.0f);
    antiAlias_[0].reset();
    antiAlias_[1].reset();
    grain_.active = previous_.active = false;
    running_ = false;
}

void PitchShifter::Process(float* io, int frames, float target) {
    target = std::clamp(target, kMinFactor, kMaxFactor);
    const float start = current_;
    if (current_ != target) {
        const float glide = GlideCoefficient(frames, kGlideSeconds, sampleRate_);
        current_ += (target - current_) * glide;
        if (std::fabs(current_ - target) < 1e-4f) current_ = target;
    }
    const bool wanted = current_ != 1.0f || target != 1.0f;
    const int64_t blockStart = written_;
    store(io, frames);
    if (!wanted && wet_ == 0.0f) {
        running_ = false;
        return;
    }
    // The fastest the grains can read before the next block: the delay is laid out for it.
    const float highest = std::max({start, current_, target});
    if (!running_) {
        begin(io, frames, blockStart, highest);
    } else {
        prepareInput(blockStart, written_);
        // Asked to read faster than the grain playing was laid out for, it would overtake the
        // input: the next grain starts now, farther back (once the crossfade before is over).
        if (highest > layout_ && sinceStart_ >= crossfade_) nextGrain_ = blockStart;
    }

    // Fully in the path, the grains are the output: render them straight into the block.
    const bool fullyWet = wanted && wet_ == 1.0f;
    float* wet = fullyWet ? io : wetBlock_.data();
    render(wet, frames, blockStart, start, (current_ - start) / static_cast<float>(frames), highest);
    if (!AllFinite(wet, 2 * frames)) {
        // Something not finite came in: forget everything and start again from clean input
        // next block; this block's wet part is silent.
        forgetAll();
        std::fill(wet, wet + 2L * frames, 0.0f);
    }

    const float wetGoal = wanted ? 1.0f : 0.0f;
    const float wetStep = 1.0f / kWetFadeFrames;
    for (int f = 0; f < frames && !fullyWet; ++f) {
        if (wet_ != wetGoal) wet_ = wetGoal > wet_ ? std::min(1.0f, wet_ + wetStep) : std::max(0.0f, wet_ - wetStep);
        float* frame = io + 2 * f;
        const float* w = &wetBlock_[static_cast<size_t>(f) * 2];
        frame[0] += wet_ * (w[0] - frame[0]);
        frame[1] += wet_ * (w[1] - frame[1]);
    }
    if (wet_ == 0.0f) running_ = false;
    // What is heard lags by what the grains are steered to: one figure per speed, so that a
    // time read back stays put while the grains' own lags move about it (by up to half a
    // search window, the splices' choice).
    delay_ = running_ ? heardDelay(layout_, current_) : 0.0;
}

}  // namespace engine

#include "platform/audio/PitchShifter.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/DspMath.h"
#include "platform/audio/FloatLanes.h"
#include "platform/audio/LaneBiquad.h"

namespace engine {
namespace {
constexpr float kGlideSeconds = 0.03f;
constexpr int kCrossfadeFrames = 1024;
constexpr int kReplaySlack = 16;  // the stretcher's skips carry fractions of a frame
constexpr int kAlignWindow = 256;
constexpr int kAlignSearch = 240;  // 5 ms either way
constexpr float kReserveMargin = 48.0f;
constexpr float kReserveLean = 0.0005f;
// Frames the anti-alias filters run before the first frame a restart keeps, so that their
// start from rest has died away (their poles lie inside 0.8 at every factor: -100 dB).
constexpr int kFilterSettle = 64;

using lanes::Float4;
using lanes::load4;
using lanes::splat;

// The dot product of two runs of samples, in float with sixteen partial sums.
float dot(const float* a, const float* b, int count) {
    Float4 s0 = {0, 0, 0, 0}, s1 = s0, s2 = s0, s3 = s0;
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        s0 += load4(a + i) * load4(b + i);
        s1 += load4(a + i + 4) * load4(b + i + 4);
        s2 += load4(a + i + 8) * load4(b + i + 8);
        s3 += load4(a + i + 12) * load4(b + i + 12);
    }
    const Float4 s = (s0 + s1) + (s2 + s3);
    float sum = (s[0] + s[1]) + (s[2] + s[3]);
    for (; i < count; ++i) sum += a[i] * b[i];
    return sum;
}

double frameEnergy(const float* frame) {
    return static_cast<double>(frame[0]) * frame[0] + static_cast<double>(frame[1]) * frame[1];
}

// The Hermite interpolation between x0 and x1 at t, lane by lane: two frames' left and right
// at once.
Float4 hermite(Float4 xm1, Float4 x0, Float4 x1, Float4 x2, Float4 t) {
    const Float4 c1 = splat(0.5f) * (x1 - xm1);
    const Float4 c2 = xm1 - splat(2.5f) * x0 + splat(2.0f) * x1 - splat(0.5f) * x2;
    const Float4 c3 = splat(0.5f) * (x2 - xm1) + splat(1.5f) * (x0 - x1);
    return ((c3 * t + c2) * t + c1) * t + x0;
}

}  // namespace

// SoundTouch passes every frame through its rate transposer even at rate 1, where the cubic
// interpolation hands each frame back as it was: a quarter of the stage's cost. While the
// rate stays at or below 1 its last stage, the time stretcher, is its output pipe, and takes
// frames through the same interface: feeding that directly skips the transposer. Prepare
// checks that the frames really land in the stretcher; if not, they go the long way.
class PitchShifter::Stretcher : public soundtouch::SoundTouch {
public:
    void put(const float* frames, int count) {
        if (direct_)
            output->putSamples(frames, static_cast<unsigned>(count));
        else
            putSamples(frames, static_cast<unsigned>(count));
    }
    void checkDirectFeed() {
        clear();
        const float silence[2 * 64] = {};
        direct_ = true;
        put(silence, 64);
        direct_ = numUnprocessedSamples() == 64;
        clear();
    }

private:
    bool direct_ = false;
};

PitchShifter::PitchShifter() = default;
PitchShifter::~PitchShifter() = default;

void PitchShifter::Prepare(int sampleRate, int maxBlock) {
    sampleRate_ = sampleRate;
    maxBlock_ = maxBlock;
    stretch_ = std::make_unique<Stretcher>();
    stretch_->setSampleRate(static_cast<unsigned>(sampleRate));
    stretch_->setChannels(2);
    stretch_->setSetting(SETTING_USE_AA_FILTER, 0);
    // The quick seek finds splices as good as the full search's on rendered music (levels,
    // spectra, clicks and onsets differ less than between two full-search renders of the same
    // input shifted by 1.3 ms) at well under half of the stage's cost.
    stretch_->setSetting(SETTING_USE_QUICKSEEK, 1);
    stretch_->setSetting(SETTING_SEQUENCE_MS, kSequenceMs);
    stretch_->setSetting(SETTING_SEEKWINDOW_MS, kSeekWindowMs);
    stretch_->setSetting(SETTING_OVERLAP_MS, kOverlapMs);
    stretch_->checkDirectFeed();

    historyFrames_ = sampleRate / 10 + maxBlock;  // 100 ms
    history_.assign(static_cast<size_t>(historyFrames_) * 2, 0.0f);
    historyPos_ = 0;
    fifoCapacity_ = 4 * (historyFrames_ + 4096) + 4 * maxBlock;
    fifo_.assign(static_cast<size_t>(fifoCapacity_) * 2, 0.0f);
    wetBlock_.assign(static_cast<size_t>(maxBlock) * 2, 0.0f);
    // Start with about one output sequence in reserve: SoundTouch hands out whole sequences,
    // and the resampler must never run dry between two of them.
    stretch_->setTempo(1.0);
    sequenceFrames_ = stretch_->getSetting(SETTING_NOMINAL_OUTPUT_SEQUENCE);
    targetLevel_ = sequenceFrames_ + static_cast<int>(kReserveMargin);

    // Grow SoundTouch's internal buffers to their largest sizes now, not on the audio thread.
    std::vector<float> noise(static_cast<size_t>(historyFrames_ + 4 * maxBlock) * 2);
    unsigned seed = 1;
    for (float& s : noise) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    for (float factor : {kMinFactor, kMaxFactor, 1.0f}) {
        stretch_->setTempo(1.0 / factor);
        stretch_->put(noise.data(), static_cast<int>(noise.size() / 2));
        while (stretch_->receiveSamples(fifo_.data(), static_cast<unsigned>(fifoCapacity_)) > 0) {
        }
        for (int i = 0; i < 8; ++i) {
            stretch_->put(noise.data(), maxBlock);
            while (stretch_->receiveSamples(fifo_.data(), static_cast<unsigned>(fifoCapacity_)) > 0) {
            }
        }
        stretch_->clear();
    }
    stretch_->setTempo(1.0);
    tempoSet_ = 1;
    current_ = 1;
    wet_ = 0;
    running_ = false;
    fifoCount_ = 0;
    readPos_ = 0;
    filterFactor_ = 0;
    underruns_ = 0;
}

void PitchShifter::forgetAll() {
    stretch_->clear();
    antiAlias_[0].reset();
    antiAlias_[1].reset();
    std::fill(history_.begin(), history_.end(), 0.0f);
    fifoCount_ = 0;
    readPos_ = 0;
    running_ = false;
}

void PitchShifter::rememberDry(const float* in, int frames) {
    while (frames > 0) {  // at most two runs: up to the ring's end, then from its start
        const int run = std::min(frames, historyFrames_ - historyPos_);
        std::memcpy(&history_[static_cast<size_t>(historyPos_) * 2], in, static_cast<size_t>(run) * 2 * sizeof(float));
        in += 2 * run;
        frames -= run;
        historyPos_ += run;
        if (historyPos_ == historyFrames_) historyPos_ = 0;
    }
}

float PitchShifter::fifoLevel() const { return static_cast<float>(fifoCount_ - readPos_); }

void PitchShifter::feed(const float* in, int frames) {
    const int from = fifoCount_;
    stretchIntoFifo(in, frames);
    filterFifo(from);
}

void PitchShifter::stretchIntoFifo(const float* in, int frames) {
    stretch_->put(in, frames);
    // Straight into the fifo. It always has room in use; if it had none, the rest would wait
    // in the stretcher for the next block rather than be lost.
    for (;;) {
        const int room = fifoCapacity_ - fifoCount_;
        if (room <= 0) break;
        const int got = static_cast<int>(
            stretch_->receiveSamples(&fifo_[static_cast<size_t>(fifoCount_) * 2], static_cast<unsigned>(room)));
        if (got <= 0) break;
        fifoCount_ += got;
    }
}

void PitchShifter::filterFifo(int from) {
    // Resampling by the factor folds everything above the new Nyquist frequency back down.
    if (filterFactor_ != current_) {
        const double cutoff = 0.45 * sampleRate_ / std::max(1.0f, current_);
        antiAlias_[0].design(Biquad::Kind::LowPass, cutoff, sampleRate_);
        antiAlias_[1].b0 = antiAlias_[0].b0;
        antiAlias_[1].b1 = antiAlias_[0].b1;
        antiAlias_[1].b2 = antiAlias_[0].b2;
        antiAlias_[1].c1 = antiAlias_[0].c1;
        antiAlias_[1].c2 = antiAlias_[0].c2;
        filterFactor_ = current_;
    }
    LaneBiquad first(antiAlias_[0]), second(antiAlias_[1]);
    float* fifo = fifo_.data();
    for (int f = from; f < fifoCount_; ++f) {
        float* frame = fifo + static_cast<size_t>(f) * 2;
        const Float4 y = second.process(first.process(Float4{frame[0], frame[1], 0, 0}));
        frame[0] = y[0];
        frame[1] = y[1];
    }
    first.storeState(antiAlias_[0]);
    second.storeState(antiAlias_[1]);
}

int PitchShifter::replayFrames() const {
    // The stretcher's look-ahead, then as many input sequences as the output needs: the reserve
    // and the alignment's search behind it (the first sequence hands out a little less than a
    // whole one; half of one is counted). Deterministic: a replay starts from a clear state.
    const int lookAhead = stretch_->getSetting(SETTING_INITIAL_LATENCY);
    const int inputSequence = stretch_->getSetting(SETTING_NOMINAL_INPUT_SEQUENCE);
    const int outputSequence = stretch_->getSetting(SETTING_NOMINAL_OUTPUT_SEQUENCE);
    const int wanted = 1 + targetLevel_ + kAlignSearch + 2 + kFilterSettle;
    const int sequences = (wanted - outputSequence / 2 + outputSequence - 1) / outputSequence;
    return std::min(historyFrames_, lookAhead + sequences * inputSequence + kReplaySlack);
}

void PitchShifter::prime() {
    stretch_->clear();
    antiAlias_[0].reset();
    antiAlias_[1].reset();
    stretch_->setTempo(1.0 / current_);
    tempoSet_ = current_;
    fifoCount_ = 0;
    readPos_ = 1;  // one frame of history before the read position, for the interpolator
    // Replay the newest remembered dry frames, oldest first: only as many as the output needs.
    const int replay = replayFrames();
    const int start = (historyPos_ - replay + historyFrames_) % historyFrames_;
    if (start + replay <= historyFrames_) {
        stretchIntoFifo(&history_[static_cast<size_t>(start) * 2], replay);
    } else {
        stretchIntoFifo(&history_[static_cast<size_t>(start) * 2], historyFrames_ - start);
        stretchIntoFifo(history_.data(), start + replay - historyFrames_);
    }
    // Keep only the newest output, as if the stage had been running all along; the filters
    // run over what the alignment may choose from, and a little before it.
    const int excess = fifoCount_ - 1 - targetLevel_;
    if (excess > 0) readPos_ += excess;
    filterFifo(std::max(0, static_cast<int>(readPos_) - kAlignSearch - 1 - kFilterSettle));
    lowLevel_ = kReserveMargin + sequenceFrames_ / 2.0f;
    running_ = true;
}

void PitchShifter::alignTo(const float* dry, int frames) {
    // Start reading where the stretched stream best matches the dry signal it is crossfaded
    // with, so that the two do not cancel (a pure tone could otherwise dip to silence).
    // Every second offset first, then the neighbours of the best: half the work of trying
    // them all, and a correlation's peak is never narrower than that. The energies slide
    // along with the offset.
    const int window = std::min(frames, kAlignWindow);
    const int base = static_cast<int>(readPos_);
    const int first = std::max(1, base - kAlignSearch);
    const int last = std::min(base + kAlignSearch, fifoCount_ - window - 3);
    const float* fifo = fifo_.data();
    auto energyAt = [&](int r) {
        double energy = 1e-12;
        for (int f = r; f < r + window; ++f) energy += frameEnergy(fifo + static_cast<size_t>(f) * 2);
        return energy;
    };
    auto score = [&](int r, double energy) {
        // The sliding sum may round to just below 0 after a loud stretch.
        return dot(fifo + static_cast<size_t>(r) * 2, dry, 2 * window) / std::sqrt(std::max(energy, 1e-12));
    };
    int best = base;
    double bestScore = -1e300;
    if (first <= last) {
        double energy = energyAt(first);
        for (int r = first;; r += 2) {
            const double s = score(r, energy);
            if (s > bestScore) {
                bestScore = s;
                best = r;
            }
            if (r + 2 > last) break;
            for (int f = r; f < r + 2; ++f)
                energy += frameEnergy(fifo + static_cast<size_t>(f + window) * 2) -
                          frameEnergy(fifo + static_cast<size_t>(f) * 2);
        }
        for (int r : {best - 1, best + 1}) {
            if (r < first || r > last) continue;
            const double s = score(r, energyAt(r));
            if (s > bestScore) {
                bestScore = s;
                best = r;
            }
        }
    }
    readPos_ = best;
    compactFifo();
}

void PitchShifter::compactFifo() {
    const int drop = static_cast<int>(readPos_) - 1;
    if (drop <= 0) return;
    std::memmove(fifo_.data(), fifo_.data() + static_cast<size_t>(drop) * 2,
                 static_cast<size_t>(fifoCount_ - drop) * 2 * sizeof(float));
    fifoCount_ -= drop;
    readPos_ -= drop;
}

void PitchShifter::readWet(float* out, int frames, float stepStart, float stepDelta) {
    // Two frames at a time, their left and right in the four lanes; frame by frame near the
    // end of what the fifo holds.
    const float* fifo = fifo_.data();
    int f = 0;
    for (; f + 1 < frames; f += 2) {
        const double pos0 = readPos_;
        const double pos1 = pos0 + (stepStart + stepDelta * static_cast<float>(f + 1));
        const int i0 = static_cast<int>(pos0);
        const int i1 = static_cast<int>(pos1);
        if (i1 + 2 >= fifoCount_) break;
        const float t0 = static_cast<float>(pos0 - i0);
        const float t1 = static_cast<float>(pos1 - i1);
        const float* p = fifo + static_cast<size_t>(i0 - 1) * 2;
        const float* q = fifo + static_cast<size_t>(i1 - 1) * 2;
        const Float4 a = load4(p), b = load4(p + 4), c = load4(q), d = load4(q + 4);
        const Float4 y = hermite(__builtin_shufflevector(a, c, 0, 1, 4, 5), __builtin_shufflevector(a, c, 2, 3, 6, 7),
                                 __builtin_shufflevector(b, d, 0, 1, 4, 5), __builtin_shufflevector(b, d, 2, 3, 6, 7),
                                 Float4{t0, t0, t1, t1});
        lanes::store4(out + 2 * f, y);
        readPos_ = pos1 + (stepStart + stepDelta * static_cast<float>(f + 2));
    }
    for (; f < frames; ++f) {
        const int i = static_cast<int>(readPos_);
        if (i + 2 >= fifoCount_) {
            ++underruns_;
            out[2 * f] = out[2 * f + 1] = 0.0f;
            continue;
        }
        const float t = static_cast<float>(readPos_ - i);
        const float* p = fifo + static_cast<size_t>(i - 1) * 2;
        const Float4 y = hermite(Float4{p[0], p[1], 0, 0}, Float4{p[2], p[3], 0, 0}, Float4{p[4], p[5], 0, 0},
                                 Float4{p[6], p[7], 0, 0}, splat(t));
        out[2 * f] = y[0];
        out[2 * f + 1] = y[1];
        readPos_ += stepStart + stepDelta * static_cast<float>(f + 1);
    }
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
    if (!wanted && wet_ == 0.0f) {
        running_ = false;
        rememberDry(io, frames);
        return;
    }
    if (!running_) {
        prime();
        alignTo(io, frames);
    }

    if (tempoSet_ != current_) {
        stretch_->setTempo(1.0 / current_);
        tempoSet_ = current_;
    }
    feed(io, frames);
    rememberDry(io, frames);

    // Keep the reserve from running dry. SoundTouch hands out whole sequences, so the level
    // swings by a sequence and beats slowly against the block size, while the backlog as a
    // whole stays put: the long-run rates match exactly, and a reserve above the margin is only
    // latency (reported as such). So nothing is corrected while the low point stays above the
    // margin; below it the read leans by 0.05 % (under a cent, never heard) until it is back.
    const float correction = lowLevel_ < kReserveMargin ? 1.0f - kReserveLean : 1.0f;
    const float stepStart = start * correction;
    const float stepDelta = (current_ - start) * correction / frames;
    // Fully in the path, the wet signal is the output: read it straight into the block.
    const bool fullyWet = wanted && wet_ == 1.0f;
    float* wet = fullyWet ? io : wetBlock_.data();
    readWet(wet, frames, stepStart, stepDelta);
    compactFifo();
    antiAlias_[0].settle();
    antiAlias_[1].settle();
    if (!AllFinite(wet, 2 * frames)) {
        // Something not finite reached the stretcher: forget everything it holds and prime
        // again from clean history next block; this block's wet part is silent.
        forgetAll();
        std::fill(wet, wet + 2L * frames, 0.0f);
    }
    // The low point of the reserve, forgotten slowly.
    lowLevel_ = std::min(fifoLevel(), lowLevel_ + 2.0f);

    const float wetGoal = wanted ? 1.0f : 0.0f;
    const float wetStep = 1.0f / kCrossfadeFrames;
    for (int f = 0; f < frames && !fullyWet; ++f) {
        if (wet_ != wetGoal) wet_ = wetGoal > wet_ ? std::min(1.0f, wet_ + wetStep) : std::max(0.0f, wet_ - wetStep);
        float* frame = io + 2 * f;
        const float* w = &wetBlock_[static_cast<size_t>(f) * 2];
        frame[0] += wet_ * (w[0] - frame[0]);
        frame[1] += wet_ * (w[1] - frame[1]);
    }
    if (wet_ == 0.0f) running_ = false;
    // The backlog: what the stretcher holds unprocessed, less the part of it that its next
    // sequence already stands for (a sequence without its overlap, its seek window scaled by
    // the stretch), and what waits in the fifo, stretched by the factor. (Fitted on rendered
    // audio across factors 0.5 to 2: within 0.4 ms of the delay heard.)
    if (running_) {
        const double framesPerMs = sampleRate_ / 1000.0;
        const double sequence = (kSequenceMs - kOverlapMs) * framesPerMs;
        const double seek = kSeekWindowMs * framesPerMs / current_;
        delay_ = stretch_->numUnprocessedSamples() - sequence + seek + fifoLevel() / current_;
    } else {
        delay_ = 0.0;
    }
}

}  // namespace engine

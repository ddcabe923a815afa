#include "platform/audio/TruePeakLimiter.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/DspMath.h"

namespace engine {
namespace {
constexpr float kHoldSeconds = 0.02f;  // longer than half a period of a 25 Hz tone
constexpr float kReleaseSeconds = 0.08f;
constexpr int kChunk = 256;

long powerOfTwoAbove(long n) {
    long p = 1;
    while (p <= n) p <<= 1;
    return p;
}

double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < 1e-17 * sum) break;
    }
    return sum;
}
}  // namespace

void TruePeakLimiter::Prepare(int sampleRate) {
    ceiling_ = std::pow(10.0f, kCeilingDbtp / 20.0f);
    release_ = 1.0f - std::exp(-1.0f / (kReleaseSeconds * static_cast<float>(sampleRate)));
    lookAhead_ = std::max(1, static_cast<int>(std::lround(kLookAheadSeconds * static_cast<float>(sampleRate))));
    window_ = lookAhead_ + static_cast<int>(std::lround(kHoldSeconds * static_cast<float>(sampleRate)));
    // The gain for frame m is known once frame m + kAhead is in; it reaches its lowest over
    // the lookAhead_ frames before m comes out.
    latency_ = kAhead + lookAhead_ - 1;

    // Points a quarter, a half and three quarters of the way to the next frame: a Kaiser-
    // windowed sinc over kPeakTaps frames, each phase summing to 1.
    double widest = 1;
    for (int p = 1; p < kPhases; ++p) {
        const double fraction = static_cast<double>(p) / kPhases;
        double sum = 0, absolute = 0;
        double w[kPeakTaps];
        for (int j = 0; j < kPeakTaps; ++j) {
            const double x = static_cast<double>(j - (kAhead - 1)) - fraction;  // frames from the point
            const double r = x / kAhead;
            const double window = std::fabs(r) < 1 ? besselI0(8.0 * std::sqrt(1 - r * r)) / besselI0(8.0) : 0.0;
            const double pi = 3.14159265358979323846;
            w[j] = (x == 0 ? 1.0 : std::sin(pi * x) / (pi * x)) * window;
            sum += w[j];
        }
        for (int j = 0; j < kPeakTaps; ++j) {
            phaseWeights_[p - 1][j] = static_cast<float>(w[j] / sum);
            absolute += std::fabs(w[j] / sum);
        }
        widest = std::max(widest, absolute);
    }
    quietLevel_ = static_cast<float>(ceiling_ / widest);

    const long ringFrames = powerOfTwoAbove(latency_ + kPeakTaps + kChunk);
    ring_.assign(static_cast<size_t>(2 * ringFrames), 0.0f);
    ringMask_ = ringFrames - 1;
    next_ = 0;
    loudUntil_ = -1;
    const long queue = powerOfTwoAbove(window_ + 1);
    minFrames_.assign(static_cast<size_t>(queue), 0);
    minGains_.assign(static_cast<size_t>(queue), 1.0f);
    minMask_ = queue - 1;
    minFront_ = minBack_ = 0;
    released_ = 1;
    recent_.assign(static_cast<size_t>(lookAhead_), 1.0f);
    recentSum_ = lookAhead_;
    recentAt_ = 0;
    smoothed_ = 1;
}

void TruePeakLimiter::Process(float* io, int frames) {
    // The last stage before the device: whatever a tap wrote, nothing but numbers go on.
    ReplaceNonFinite(io, 2 * frames);
    for (int done = 0; done < frames; done += kChunk) processFrames(io + 2 * done, std::min(kChunk, frames - done));
}

void TruePeakLimiter::processFrames(float* io, int frames) {
    const long start = next_;
    for (int f = 0; f < frames; ++f) {
        float* slot = &ring_[static_cast<size_t>(2 * ((start + f) & ringMask_))];
        slot[0] = io[2 * f];
        slot[1] = io[2 * f + 1];
    }
    if (AnyAbove(io, 2 * frames, quietLevel_)) {
        for (int f = frames - 1; f >= 0; --f)
            if (std::max(std::fabs(io[2 * f]), std::fabs(io[2 * f + 1])) > quietLevel_) {
                loudUntil_ = start + f;
                break;
            }
    }
    next_ = start + frames;
    // At rest (unity everywhere) with nothing loud near: the frames only go through the delay.
    const bool atRest = minFront_ == minBack_ && released_ == 1.0f && recentSum_ == lookAhead_;
    if (atRest && loudUntil_ < start - kPeakTaps) {
        for (int f = 0; f < frames; ++f) {
            const long out = start + f - latency_;
            io[2 * f] = sampleAt(out, 0);
            io[2 * f + 1] = sampleAt(out, 1);
        }
        return;
    }
    // The frames the estimates read, planar and in one run: start - kAhead - (kAhead - 1) on.
    constexpr int kSpan = kChunk + kPeakTaps;
    float left[kSpan], right[kSpan];
    const long first = start - kAhead - (kAhead - 1);
    for (int j = 0; j < frames + kPeakTaps - 1; ++j) {
        left[j] = sampleAt(first + j, 0);
        right[j] = sampleAt(first + j, 1);
    }
    for (int f = 0; f < frames; ++f) {
        const long frame = start + f - kAhead;  // whose peak is now known
        // Only a frame with a loud sample among those its estimate reads can need less than 1.
        float needed = 1.0f;
        if (loudUntil_ >= frame - kPeakTaps) {
            const float* l = left + f;
            const float* r = right + f;
            float peak = std::max(std::fabs(l[kAhead - 1]), std::fabs(r[kAhead - 1]));
            for (int p = 0; p < kPhases - 1; ++p) {
                float sl = 0, sr = 0;
                for (int j = 0; j < kPeakTaps; ++j) {
                    sl += phaseWeights_[p][j] * l[j];
                    sr += phaseWeights_[p][j] * r[j];
                }
                peak = std::max(peak, std::max(std::fabs(sl), std::fabs(sr)));
            }
            if (peak > ceiling_) needed = ceiling_ / peak;
        }
        // The lowest gain of the window: drop the gains it supersedes and the frames past it.
        while (minBack_ != minFront_ && minGains_[static_cast<size_t>((minBack_ - 1) & minMask_)] >= needed) --minBack_;
        if (needed < 1.0f) {
            minFrames_[static_cast<size_t>(minBack_ & minMask_)] = frame;
            minGains_[static_cast<size_t>(minBack_ & minMask_)] = needed;
            ++minBack_;
        }
        while (minBack_ != minFront_ && minFrames_[static_cast<size_t>(minFront_ & minMask_)] <= frame - window_) ++minFront_;
        const float held = minBack_ != minFront_ ? minGains_[static_cast<size_t>(minFront_ & minMask_)] : 1.0f;
        if (held <= released_) {
            released_ = held;
        } else {
            released_ += (held - released_) * release_;
            if (released_ > 0.99999f) released_ = held;
        }
        float& oldest = recent_[static_cast<size_t>(recentAt_)];
        recentSum_ += static_cast<double>(released_) - oldest;
        oldest = released_;
        if (++recentAt_ == lookAhead_) recentAt_ = 0;
        // Sums of ones stay exact; anything else is re-added once a round to keep drift away.
        if (recentAt_ == 0) {
            double sum = 0;
            for (float g : recent_) sum += g;
            recentSum_ = sum;
        }
        smoothed_ = std::min(1.0f, static_cast<float>(recentSum_ / lookAhead_));
        const long out = start + f - latency_;
        io[2 * f] = std::clamp(sampleAt(out, 0) * smoothed_, -1.0f, 1.0f);
        io[2 * f + 1] = std::clamp(sampleAt(out, 1) * smoothed_, -1.0f, 1.0f);
    }
}

}  // namespace engine

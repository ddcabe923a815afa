#include "platform/audio/GroupResampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/audio/SincKernel.h"

namespace engine {
namespace {

// Room either side of the summed frames for the widest kernel's half.
constexpr int kMargin = SincKernel::kMaxTaps / 2 + 1;
// The steps a member may move at: fully loud (ClipReader's stylus is at full level from a
// quarter of normal speed) and within the widest kernel's reach.
constexpr double kSlowestStep = 0.25;
constexpr double kFastestStep = SincKernel::kMaxStretch;
// Members' fractions may differ by this much (rounding of their positions): a millionth of a
// frame is 21 ps at 48 kHz.
constexpr double kFractionTolerance = 1e-6;
// How far a head may lean onto another phase of its group in one block: an eighth of a frame
// (2.6 us at 48 kHz) over 512 frames is 0.4 cents for 10 ms. Heads started in step from a
// time in seconds (a float) lie thousandths of a frame apart.
constexpr double kLeanFrames = 0.125;

std::atomic<bool> gEnabled{true};

template <class S>
inline float sampleValue(S s) {
    if constexpr (std::is_same_v<S, int16_t>)
        return static_cast<float>(s) * AudioClip::kPcm16Scale;
    else
        return s;
}

// The way from fraction `from` to fraction `to`, the short way round (-0.5 ... 0.5).
inline double fractionShift(double from, double to) {
    double shift = to - from;
    shift -= std::floor(shift + 0.5);
    return shift;
}

}  // namespace

void GroupResampler::SetEnabled(bool enabled) { gEnabled.store(enabled, std::memory_order_relaxed); }

void GroupResampler::Prepare(int sampleRate, int maxBlock) {
    maxBlock_ = maxBlock;
    runFrames_ = static_cast<int>(std::ceil(kFastestStep * maxBlock)) + 2 * kMargin + 2;
    run_ = std::make_shared<AudioClip>("group run", 2, sampleRate,
                                       std::vector<float>(static_cast<size_t>(runFrames_) * 2), AudioClip::Storage::Float);
    runSamples_ = run_->writableFloats();
    Begin();
}

bool GroupResampler::Offer(ClipReader& head, bool loop, double step0, double step1, float gain0, float gain1) {
    if (!loop || !head.active || !head.clip || head.fade != 1.0f || head.fadeStep != 0.0f || head.motion != 1.0f)
        return false;
    if (!(step0 >= kSlowestStep && step1 >= kSlowestStep && step0 <= kFastestStep && step1 <= kFastestStep)) return false;
    if (count_ == kMaxMembers || !runSamples_ || !gEnabled.load(std::memory_order_relaxed)) return false;
    const double fraction = head.position - std::floor(head.position);
    // At unit step on a whole frame a head is a scaled add of its own, cheaper than any sharing.
    if (step0 == 1.0 && step1 == 1.0 && fraction == 0.0) return false;
    int phase = 0;
    while (phase < phaseCount_ && !phases_[static_cast<size_t>(phase)].Matches(step0, step1, fraction)) ++phase;
    if (phase == phaseCount_) {
        if (phaseCount_ == kMaxPhases) return false;
        phases_[static_cast<size_t>(phaseCount_++)] = Phase{step0, step1, fraction, 0};
    }
    ++phases_[static_cast<size_t>(phase)].count;
    members_[static_cast<size_t>(count_++)] = Member{&head, gain0, gain1, phase};
    return true;
}

bool GroupResampler::Phase::Matches(double s0, double s1, double f) const {
    return s0 == step0 && s1 == step1 && std::fabs(fractionShift(f, fraction)) <= kFractionTolerance;
}

double GroupResampler::advanceOf(const Phase& phase, int frames) {
    // The step ramp's sum, as the play heads add it up.
    const double stepDelta = (phase.step1 - phase.step0) / frames;
    double advance = 0;
    for (int f = 1; f <= frames; ++f) advance += phase.step0 + stepDelta * f;
    return advance;
}

template <class S, int Channels>
void GroupResampler::addMember(const Member& m, const S* samples, long first, int count, double fraction,
                               double advance, int frames) {
    const long length = m.head->clip->samples();
    long index = first % length;
    if (index < 0) index += length;
    const bool ramp = m.gain0 != m.gain1;
    // Output frame f is heard at gain0 + (gain1 - gain0) (f + 1) / frames and reads around
    // summed frame kMargin + fraction + f * step: the gain per summed frame, and where it starts.
    const float gainPerFrame = ramp ? static_cast<float>((m.gain1 - m.gain0) / advance) : 0.0f;
    const float firstAlong = static_cast<float>(advance / frames - fraction) - kMargin;
    const float lowest = std::min(m.gain0, m.gain1), highest = std::max(m.gain0, m.gain1);
    float* out = runSamples_;
    for (int done = 0; done < count;) {
        const int n = static_cast<int>(std::min<long>(count - done, length - index));
        const S* in = samples + index * Channels;
        if (!ramp) {
            const float gain = m.gain0;
            for (int k = 0; k < n; ++k) {
                out[2 * k] += sampleValue(in[k * Channels]) * gain;
                out[2 * k + 1] += sampleValue(in[k * Channels + Channels - 1]) * gain;
            }
        } else {
            for (int k = 0; k < n; ++k) {
                const float along = static_cast<float>(done + k) + firstAlong;
                const float gain = std::clamp(m.gain0 + gainPerFrame * along, lowest, highest);
                out[2 * k] += sampleValue(in[k * Channels]) * gain;
                out[2 * k + 1] += sampleValue(in[k * Channels + Channels - 1]) * gain;
            }
        }
        out += 2 * n;
        done += n;
        index += n;
        if (index == length) index = 0;
    }
}

void GroupResampler::Render(float* bus, int frames, StretchedKernelBank* kernels) {
    lastShared_ = 0;
    for (int p = 0; p < phaseCount_; ++p) {
        const Phase& phase = phases_[static_cast<size_t>(p)];
        if (phase.count > 1 && frames <= maxBlock_) {
            renderPhase(p, bus, frames, kernels);
            lastShared_ += phase.count;
            continue;
        }
        for (int i = 0; i < count_; ++i) {
            const Member& m = members_[static_cast<size_t>(i)];
            if (m.phase == p) renderAlone(m, p, bus, frames, kernels);
        }
    }
    Begin();
}

void GroupResampler::renderAlone(const Member& m, int p, float* bus, int frames, StretchedKernelBank* kernels) {
    const Phase& phase = phases_[static_cast<size_t>(p)];
    double step1 = phase.step1;
    // Close to an earlier phase at the same steps: lean onto it within this block (a slightly
    // faster or slower end of the step ramp), so that from the next block on it reads with it.
    for (int q = 0; q < p; ++q) {
        const Phase& other = phases_[static_cast<size_t>(q)];
        if (other.step0 != phase.step0 || other.step1 != phase.step1) continue;
        const double shift = fractionShift(phase.fraction, other.fraction);
        if (std::fabs(shift) > kLeanFrames) continue;
        // A ramp's end raised by 2 shift / (frames + 1) moves the head on by shift more.
        step1 += 2.0 * shift / (frames + 1);
        break;
    }
    m.head->Render(true, phase.step0, step1, m.gain0, m.gain1, bus, frames, kernels);
}

void GroupResampler::renderPhase(int p, float* bus, int frames, StretchedKernelBank* kernels) {
    const Phase& phase = phases_[static_cast<size_t>(p)];
    const double advance = advanceOf(phase, frames);
    const int count = std::min(runFrames_, static_cast<int>(std::ceil(phase.fraction + advance)) + 2 * kMargin + 1);
    std::fill(runSamples_, runSamples_ + 2L * count, 0.0f);
    for (int i = 0; i < count_; ++i) {
        const Member& m = members_[static_cast<size_t>(i)];
        if (m.phase != p) continue;
        const AudioClip& clip = *m.head->clip;
        const long first = static_cast<long>(std::floor(m.head->position)) - kMargin;
        if (clip.isPcm16()) {
            if (clip.channels() == 2) addMember<int16_t, 2>(m, clip.pcm16Data(), first, count, phase.fraction, advance, frames);
            else addMember<int16_t, 1>(m, clip.pcm16Data(), first, count, phase.fraction, advance, frames);
        } else {
            if (clip.channels() == 2) addMember<float, 2>(m, clip.floatData(), first, count, phase.fraction, advance, frames);
            else addMember<float, 1>(m, clip.floatData(), first, count, phase.fraction, advance, frames);
        }
    }
    ClipReader reader;
    reader.clip = run_.get();
    reader.position = phase.fraction + kMargin;
    reader.active = true;
    reader.Render(false, phase.step0, phase.step1, 1.0f, 1.0f, bus, frames, kernels);
    const double moved = reader.position - (phase.fraction + kMargin);
    for (int i = 0; i < count_; ++i) {
        const Member& m = members_[static_cast<size_t>(i)];
        if (m.phase != p) continue;
        ClipReader& head = *m.head;
        const double length = head.clip->samples();
        double position = std::floor(head.position) + phase.fraction + moved;
        if (position >= length) {
            position = std::fmod(position, length);
            if (position >= length) position = 0.0;
        }
        head.position = position;
        head.PrefetchAhead(phase.step1, frames);
    }
}

}  // namespace engine

#include "platform/audio/FilterStage.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/DspMath.h"
#include "platform/audio/FloatLanes.h"
#include "platform/audio/LaneBiquad.h"

namespace engine {
namespace {
using lanes::Float4;
using lanes::splat;

constexpr int kSubBlock = 32;            // frames between coefficient updates
constexpr float kGlideSeconds = 0.03f;   // time constant of the cut-off glide
constexpr int kCrossfadeFrames = 256;    // in/out of the path


inline Float4 loadFrame(const float* frame) { return Float4{frame[0], frame[1], 0, 0}; }
inline void storeFrame(float* frame, Float4 v) {
    frame[0] = v[0];
    frame[1] = v[1];
}
}  // namespace

void FilterStage::Prepare(Biquad::Kind kind, float neutralHz, int sampleRate) {
    kind_ = kind;
    neutral_ = neutralHz;
    sampleRate_ = sampleRate;
    current_ = neutralHz;
    wet_ = 0;
    filter_.reset();
    filter_.design(kind_, current_, sampleRate_);
}

bool FilterStage::fullyInPath(float targetHz) const {
    return wet_ == 1.0f && !(targetHz == neutral_ && current_ == neutral_);
}

// One sub-block's step of the cut-off towards its target: the coefficients ramp from where
// they are to the design for the new cut-off over the sub-block's `frames` (EndGlide then
// lands them on it).
void FilterStage::glideCutoff(float targetHz, float logTarget, float glide, int frames) {
    if (current_ == targetHz) return;
    const float logCurrent = std::log(current_);
    current_ = std::exp(logCurrent + (logTarget - logCurrent) * glide);
    if (std::fabs(current_ - targetHz) <= targetHz * 1e-3f) current_ = targetHz;
    next_.design(kind_, current_, sampleRate_);
    filter_.RampTo(next_, frames);
}

void FilterStage::endGlide() {
    if (filter_.ramping()) filter_.EndRamp(next_);
}

void FilterStage::Process(float* io, int frames, float targetHz) {
    const bool neutral = targetHz == neutral_ && current_ == neutral_;
    if (neutral && wet_ == 0.0f) return;
    if (wet_ == 0.0f) filter_.reset();  // entering the path: start from rest
    const float glide = GlideCoefficient(kSubBlock, kGlideSeconds, sampleRate_);
    const float logTarget = std::log(targetHz);
    const float wetGoal = neutral ? 0.0f : 1.0f;
    const float wetStep = 1.0f / kCrossfadeFrames;
    for (int start = 0; start < frames; start += kSubBlock) {
        const int end = std::min(frames, start + kSubBlock);
        glideCutoff(targetHz, logTarget, glide, end - start);
        if (wet_ == 1.0f && wetGoal == 1.0f) {  // fully in the path: no crossfade to follow
            LaneBiquad filter(filter_);
            if (filter_.ramping())
                for (int f = start; f < end; ++f) storeFrame(io + 2 * f, filter.processRamped(loadFrame(io + 2 * f)));
            else
                for (int f = start; f < end; ++f) storeFrame(io + 2 * f, filter.process(loadFrame(io + 2 * f)));
            filter.storeState(filter_);
            endGlide();
            continue;
        }
        // The filter's state in a local for the run: the compiler keeps it in registers (a
        // member could alias the samples written).
        Biquad filter = filter_;
        for (int f = start; f < end; ++f) {
            float* frame = io + 2 * f;
            filter.Step();
            const float l = filter.process(frame[0], 0);
            const float r = filter.process(frame[1], 1);
            if (wet_ != wetGoal) wet_ = wetGoal > wet_ ? std::min(wetGoal, wet_ + wetStep) : std::max(wetGoal, wet_ - wetStep);
            if (wet_ == 1.0f) {
                frame[0] = l;
                frame[1] = r;
            } else {
                frame[0] += wet_ * (l - frame[0]);
                frame[1] += wet_ * (r - frame[1]);
            }
        }
        filter_ = filter;
        endGlide();
    }
    filter_.settle();
}

// Each filter's output depends on its last outputs (a chain of about a dozen cycles a
// sample), so two stages one after the other wait twice as long as two in one loop, where the
// second's work on a frame overlaps the first's on the next. Both stages see the same
// operations on the same values as in two passes.
void FilterStage::ProcessPair(FilterStage& first, float firstHz, FilterStage& second, float secondHz, float* io, int frames) {
    if (!first.fullyInPath(firstHz) || !second.fullyInPath(secondHz)) {
        first.Process(io, frames, firstHz);
        second.Process(io, frames, secondHz);
        return;
    }
    const float firstGlide = GlideCoefficient(kSubBlock, kGlideSeconds, first.sampleRate_);
    const float secondGlide = GlideCoefficient(kSubBlock, kGlideSeconds, second.sampleRate_);
    const float firstLogTarget = std::log(firstHz);
    const float secondLogTarget = std::log(secondHz);
    for (int start = 0; start < frames; start += kSubBlock) {
        const int end = std::min(frames, start + kSubBlock);
        first.glideCutoff(firstHz, firstLogTarget, firstGlide, end - start);
        second.glideCutoff(secondHz, secondLogTarget, secondGlide, end - start);
        LaneBiquad a(first.filter_);
        LaneBiquad b(second.filter_);
        if (first.filter_.ramping() || second.filter_.ramping())
            for (int f = start; f < end; ++f)
                storeFrame(io + 2 * f, b.processRamped(a.processRamped(loadFrame(io + 2 * f))));
        else
            for (int f = start; f < end; ++f) storeFrame(io + 2 * f, b.process(a.process(loadFrame(io + 2 * f))));
        a.storeState(first.filter_);
        b.storeState(second.filter_);
        first.endGlide();
        second.endGlide();
    }
    first.filter_.settle();
    second.filter_.settle();
}

}  // namespace engine

#include "platform/audio/FilterStage.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/DspMath.h"

namespace engine {
namespace {
constexpr int kSubBlock = 32;            // frames between coefficient updates
constexpr float kGlideSeconds = 0.03f;   // time constant of the cut-off glide
constexpr int kCrossfadeFrames = 256;    // in/out of the path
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

void FilterStage::Process(float* io, int frames, float targetHz) {
    const bool neutral = targetHz == neutral_ && current_ == neutral_;
    if (neutral && wet_ == 0.0f) return;
    if (wet_ == 0.0f) filter_.reset();  // entering the path: start from rest
    const float glide = GlideCoefficient(kSubBlock, kGlideSeconds, sampleRate_);
    const float logTarget = std::log(targetHz);
    const float wetGoal = neutral ? 0.0f : 1.0f;
    const float wetStep = 1.0f / kCrossfadeFrames;
    for (int start = 0; start < frames; start += kSubBlock) {
        if (current_ != targetHz) {
            const float logCurrent = std::log(current_);
            current_ = std::exp(logCurrent + (logTarget - logCurrent) * glide);
            if (std::fabs(current_ - targetHz) <= targetHz * 1e-3f) current_ = targetHz;
            filter_.design(kind_, current_, sampleRate_);
        }
        const int end = std::min(frames, start + kSubBlock);
        // The filter's state in a local for the run: the compiler keeps it in registers (a
        // member could alias the samples written).
        Biquad filter = filter_;
        for (int f = start; f < end; ++f) {
            float* frame = io + 2 * f;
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
    }
    filter_.settle();
}

}  // namespace engine

#include "platform/audio/Reverb.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/DspMath.h"

namespace engine {
namespace {
// Delay lengths in samples at 44.1 kHz (Freeverb's tuning), scaled to the output rate.
constexpr int kCombTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllpassTuning[4] = {556, 441, 341, 225};
constexpr int kStereoSpread = 23;
constexpr float kInputGain = 0.015f;
constexpr float kFeedback = 0.84f;   // room size
constexpr float kDamp = 0.2f;
constexpr float kAllpassFeedback = 0.5f;
constexpr float kGlideSeconds = 0.03f;
// Added to the network's input: every delay line and damping state then settles on a tiny
// constant (about 1e-17, far below hearing) instead of decaying into the denormal range.
constexpr float kAntiDenormal = 1e-18f;
}  // namespace

float Reverb::LevelFromMillibels(float millibels) {
    if (!(millibels > -10000.0f)) return 0.0f;
    return std::pow(10.0f, std::min(millibels, 2000.0f) / 2000.0f);
}

void Reverb::Prepare(int sampleRate) {
    sampleRate_ = sampleRate;
    const double scale = sampleRate / 44100.0;
    for (int ch = 0; ch < 2; ++ch) {
        const int spread = ch == 0 ? 0 : kStereoSpread;
        for (int i = 0; i < 8; ++i)
            combs_[ch][i].buffer.assign(static_cast<size_t>((kCombTuning[i] + spread) * scale), 0.0f);
        for (int i = 0; i < 4; ++i)
            allpasses_[ch][i].buffer.assign(static_cast<size_t>((kAllpassTuning[i] + spread) * scale), 0.0f);
    }
    clear();
    level_ = 0;
    targetSeen_ = 0;
}

bool Reverb::stateFinite() const {
    float stores[16];
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8; ++i) stores[ch * 8 + i] = combs_[ch][i].store;
    return AllFinite(stores, 16);
}

void Reverb::clear() {
    for (auto& channel : combs_)
        for (Comb& c : channel) {
            std::fill(c.buffer.begin(), c.buffer.end(), 0.0f);
            c.index = 0;
            c.store = 0;
        }
    for (auto& channel : allpasses_)
        for (Allpass& a : channel) {
            std::fill(a.buffer.begin(), a.buffer.end(), 0.0f);
            a.index = 0;
        }
    dirty_ = false;
}

void Reverb::Process(float* io, int frames, float targetLevel) {
    targetSeen_ = targetLevel;
    if (targetLevel == 0.0f && level_ == 0.0f) {
        if (dirty_) clear();  // so that the next use starts without an old tail
        return;
    }
    dirty_ = true;
    const float glide = GlideCoefficient(frames, kGlideSeconds, sampleRate_);
    float end = level_ + (targetLevel - level_) * glide;
    if (std::fabs(end - targetLevel) < 1e-5f) end = targetLevel;
    const float step = (end - level_) / frames;
    float level = level_;
    float inputSum = 0, outputSum = 0;
    // In chunks, one delay line at a time: each line's index and state stay in registers, and
    // its wrap is found once per run instead of tested every sample. The same sums in the same
    // order as sample by sample.
    for (int start = 0; start < frames; start += kChunk) {
        const int n = std::min(kChunk, frames - start);
        float* io0 = io + 2L * start;
        for (int f = 0; f < n; ++f) {
            const float input = (io0[2 * f] + io0[2 * f + 1]) * kInputGain + kAntiDenormal;
            input_[static_cast<size_t>(f)] = input;
            inputSum += input;
            level += step;
            levels_[static_cast<size_t>(f)] = level;
        }
        for (int ch = 0; ch < 2; ++ch) {
            float* out = out_.data();
            std::fill(out, out + n, 0.0f);
            for (Comb& c : combs_[ch]) {
                float* buffer = c.buffer.data();
                const int length = static_cast<int>(c.buffer.size());
                int index = c.index;
                float store = c.store;
                for (int f = 0; f < n;) {
                    const int run = std::min(n - f, length - index);
                    for (int k = 0; k < run; ++k) {
                        float* slot = buffer + index + k;
                        const float y = *slot;
                        store = y * (1.0f - kDamp) + store * kDamp;
                        *slot = input_[static_cast<size_t>(f + k)] + store * kFeedback;
                        out[f + k] += y;
                    }
                    f += run;
                    index += run;
                    if (index == length) index = 0;
                }
                c.index = index;
                c.store = store;
            }
            for (Allpass& a : allpasses_[ch]) {
                float* buffer = a.buffer.data();
                const int length = static_cast<int>(a.buffer.size());
                int index = a.index;
                for (int f = 0; f < n;) {
                    const int run = std::min(n - f, length - index);
                    for (int k = 0; k < run; ++k) {
                        float* slot = buffer + index + k;
                        const float delayed = *slot;
                        *slot = out[f + k] + delayed * kAllpassFeedback;
                        out[f + k] = delayed - out[f + k];
                    }
                    f += run;
                    index += run;
                    if (index == length) index = 0;
                }
                a.index = index;
            }
            for (int f = 0; f < n; ++f) {
                io0[2 * f + ch] += levels_[static_cast<size_t>(f)] * out[f];
                outputSum += out[f];
            }
        }
    }
    level_ = end;
    // A non-finite input would circulate in the delay lines for good: start them again.
    if (!std::isfinite(inputSum + outputSum) || !stateFinite()) clear();
}

}  // namespace engine

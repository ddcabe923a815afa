#include "platform/audio/Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/DspMath.h"
#include "platform/audio/FloatLanes.h"

namespace engine {
namespace {
using lanes::Float4;
using lanes::load4;
using lanes::store4;
using lanes::transpose;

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

// The next n samples of some delay lines, as segments in which none of them wraps:
// body(first, count) for each, with every line's index at the segment's start.
template <class Line, class Body>
inline void forEachSegment(Line* lines, int lineCount, int n, Body body) {
    for (int first = 0; first < n;) {
        int count = n - first;
        for (int i = 0; i < lineCount; ++i) count = std::min(count, static_cast<int>(lines[i].buffer.size()) - lines[i].index);
        body(first, count);
        for (int i = 0; i < lineCount; ++i) {
            lines[i].index += count;
            if (lines[i].index == static_cast<int>(lines[i].buffer.size())) lines[i].index = 0;
        }
        first += count;
    }
}

// Only its finiteness matters (see Process): four partial sums, so that it vectorises.
inline float sumOf(const float* x, int n) {
    Float4 partial = {0, 0, 0, 0};
    int k = 0;
    for (; k + 4 <= n; k += 4) partial += load4(x + k);
    float sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
    for (; k < n; ++k) sum += x[k];
    return sum;
}
}  // namespace

float Reverb::LevelFromMillibels(float millibels) {
    if (!(millibels > -10000.0f)) return 0.0f;
    return std::pow(10.0f, std::min(millibels, 2000.0f) / 2000.0f);
}

void Reverb::Prepare(int sampleRate) {
    sampleRate_ = sampleRate;
    const double scale = sampleRate / 44100.0;
    const auto lengthOf = [scale](int tuning) { return std::max<size_t>(1, static_cast<size_t>(tuning * scale)); };
    for (int ch = 0; ch < 2; ++ch) {
        const int spread = ch == 0 ? 0 : kStereoSpread;
        for (int i = 0; i < kCombsPerChannel; ++i)
            combs_[ch * kCombsPerChannel + i].buffer.assign(lengthOf(kCombTuning[i] + spread), 0.0f);
        for (int i = 0; i < kAllpassesPerChannel; ++i)
            allpasses_[ch][i].buffer.assign(lengthOf(kAllpassTuning[i] + spread), 0.0f);
    }
    clear();
    level_ = 0;
    targetSeen_ = 0;
}

bool Reverb::stateFinite() const { return AllFinite(combStores_.data(), kCombs); }

void Reverb::clear() {
    for (DelayLine& c : combs_) {
        std::fill(c.buffer.begin(), c.buffer.end(), 0.0f);
        c.index = 0;
    }
    combStores_.fill(0.0f);
    for (auto& channel : allpasses_)
        for (DelayLine& a : channel) {
            std::fill(a.buffer.begin(), a.buffer.end(), 0.0f);
            a.index = 0;
        }
    dirty_ = false;
}

// The combs over the chunk, in segments in which no delay line wraps.
void Reverb::runCombs(int n) {
    forEachSegment(combs_, kCombs, n, [this](int first, int count) { combSegment(first, count); });
}

namespace {
// Four combs' next four samples (see combSegment).
struct CombGroupStep {
    Float4 take, keep, feedback;

    // Four consecutive samples of four lines from `k` on: their delayed samples are added to
    // `out`, comb by comb, and the slots take `in` plus the damped values fed back.
    inline __attribute__((always_inline)) void operator()(float* const* line, int k, Float4 in, Float4& out, Float4& store) const {
        Float4 y0 = load4(line[0] + k), y1 = load4(line[1] + k), y2 = load4(line[2] + k), y3 = load4(line[3] + k);
        out += y0;
        out += y1;
        out += y2;
        out += y3;
        transpose(y0, y1, y2, y3);  // now each holds one time step of the four combs
        Float4 s = store;
        s = y0 * take + s * keep;
        y0 = s;
        s = y1 * take + s * keep;
        y1 = s;
        s = y2 * take + s * keep;
        y2 = s;
        s = y3 * take + s * keep;
        y3 = s;
        store = s;
        transpose(y0, y1, y2, y3);  // back to four samples of each line
        store4(line[0] + k, in + y0 * feedback);
        store4(line[1] + k, in + y1 * feedback);
        store4(line[2] + k, in + y2 * feedback);
        store4(line[3] + k, in + y3 * feedback);
    }
};
}  // namespace

// Every comb, sample after sample: its delayed sample y goes to the channel's output (comb by
// comb, in order), its damping filter takes store = y * (1 - damp) + store * damp, and the
// slot takes the network's input plus the damped value fed back. Four combs share a register,
// so that the sixteen recursions run side by side; a 4 x 4 transpose turns four samples of
// four lines into four time steps and back. No line wraps within the segment, so each slot is
// read before it is written.
void Reverb::combSegment(int first, int count) {
    static_assert(kCombs == 16, "four groups of four combs, two per channel");
    float* lines[kCombs];
    for (int c = 0; c < kCombs; ++c) lines[c] = combs_[c].buffer.data() + combs_[c].index;
    const float* input = input_.data() + first;
    float* left = out_[0].data() + first;
    float* right = out_[1].data() + first;
    const CombGroupStep step = {{1.0f - kDamp, 1.0f - kDamp, 1.0f - kDamp, 1.0f - kDamp},
                                {kDamp, kDamp, kDamp, kDamp},
                                {kFeedback, kFeedback, kFeedback, kFeedback}};
    Float4 s0 = load4(combStores_.data()), s1 = load4(combStores_.data() + 4), s2 = load4(combStores_.data() + 8),
           s3 = load4(combStores_.data() + 12);
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        const Float4 in = load4(input + k);
        Float4 outLeft = {0, 0, 0, 0}, outRight = {0, 0, 0, 0};
        step(lines, k, in, outLeft, s0);
        step(lines + 4, k, in, outLeft, s1);
        step(lines + 8, k, in, outRight, s2);
        step(lines + 12, k, in, outRight, s3);
        store4(left + k, outLeft);
        store4(right + k, outRight);
    }
    store4(combStores_.data(), s0);
    store4(combStores_.data() + 4, s1);
    store4(combStores_.data() + 8, s2);
    store4(combStores_.data() + 12, s3);
    for (; k < count; ++k)
        for (int ch = 0; ch < 2; ++ch) {
            float out = 0;
            for (int c = ch * kCombsPerChannel; c < (ch + 1) * kCombsPerChannel; ++c) {
                const float y = lines[c][k];
                out += y;
                float& s = combStores_[static_cast<size_t>(c)];
                s = y * (1.0f - kDamp) + s * kDamp;
                lines[c][k] = input[k] + s * kFeedback;
            }
            (ch == 0 ? left : right)[k] = out;
        }
}

// The four all-passes in series on a channel's output, each sample through all four in
// turn. No line wraps within a segment, so each slot is read before it is written.
void Reverb::runAllpasses(int channel, int n) {
    DelayLine* lines = allpasses_[channel];
    float* out = out_[static_cast<size_t>(channel)].data();
    forEachSegment(lines, kAllpassesPerChannel, n, [lines, out](int first, int count) {
        float* slots[kAllpassesPerChannel];
        for (int i = 0; i < kAllpassesPerChannel; ++i) slots[i] = lines[i].buffer.data() + lines[i].index;
        float* o = out + first;
        const Float4 half = {kAllpassFeedback, kAllpassFeedback, kAllpassFeedback, kAllpassFeedback};
        int k = 0;
        for (; k + 4 <= count; k += 4) {
            Float4 x = load4(o + k);
            for (float* line : slots) {
                const Float4 delayed = load4(line + k);
                store4(line + k, x + delayed * half);
                x = delayed - x;
            }
            store4(o + k, x);
        }
        for (; k < count; ++k) {
            float x = o[k];
            for (float* line : slots) {
                const float delayed = line[k];
                line[k] = x + delayed * kAllpassFeedback;
                x = delayed - x;
            }
            o[k] = x;
        }
    });
}

// Both channels' reverb into the interleaved block, at the gliding level or a steady one.
void Reverb::addToOutput(float* io, int n, float level, bool gliding) const {
    const float* left = out_[0].data();
    const float* right = out_[1].data();
    if (gliding) {
        for (int f = 0; f < n; ++f) {
            const float l = levels_[static_cast<size_t>(f)];
            io[2 * f] += l * left[f];
            io[2 * f + 1] += l * right[f];
        }
    } else {
        for (int f = 0; f < n; ++f) {
            io[2 * f] += level * left[f];
            io[2 * f + 1] += level * right[f];
        }
    }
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
    // In chunks, stage by stage over the whole chunk: each sample goes through the same
    // operations in the same order as it would sample by sample.
    const bool gliding = step != 0.0f;
    for (int start = 0; start < frames; start += kChunk) {
        const int n = std::min(kChunk, frames - start);
        float* io0 = io + 2L * start;
        for (int f = 0; f < n; ++f)
            input_[static_cast<size_t>(f)] = (io0[2 * f] + io0[2 * f + 1]) * kInputGain + kAntiDenormal;
        if (gliding)
            for (int f = 0; f < n; ++f) {
                level += step;
                levels_[static_cast<size_t>(f)] = level;
            }
        inputSum += sumOf(input_.data(), n);
        runCombs(n);
        runAllpasses(0, n);
        runAllpasses(1, n);
        outputSum += sumOf(out_[0].data(), n) + sumOf(out_[1].data(), n);
        addToOutput(io0, n, level, gliding);
    }
    level_ = end;
    // A non-finite input would circulate in the delay lines for good: start them again.
    if (!std::isfinite(inputSum + outputSum) || !stateFinite()) clear();
}

}  // namespace engine

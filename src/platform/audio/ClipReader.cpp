#include "platform/audio/ClipReader.h"

// ClipReader.cpp in its parts, in this order:
//   clip samples       float or int16 storage, frames across a clip's ends, the dot products
//   moving the head    coasting on, running out, holding at the ends
//   steady heads       a steady step (renderSteady: batches of positions, then the products)
//   ramping heads      a step that changes across the block (scratches, tempo glides)
//   unit step          the plain scaled add at a step of exactly +-1
//   the general read   renderFrames: anything else, frame by frame
//   entry points       Render (chooses the path), PrefetchAhead

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/audio/ClipConvolution.h"
#include "platform/audio/ClipConvolutionAvx2.h"
#include "platform/audio/SincKernel.h"
#include "platform/audio/StretchedKernelBank.h"

namespace engine {
namespace {

// How loud a play head is at a speed (clip frames per output frame), as a stylus on a record:
// silent below kRestStep, full from kFullStep on, linear between.
constexpr float kRestStep = 0.05f;
constexpr float kFullStep = 0.25f;

inline float motionFor(float step) {
    const float speed = std::fabs(step);
    if (speed >= kFullStep) return 1.0f;
    if (speed <= kRestStep) return 0.0f;
    return (speed - kRestStep) / (kFullStep - kRestStep);
}

// ---- clip samples ----

// A clip's samples are float or int16 (`S`). The loops below either do their arithmetic on the
// stored values as floats - an int16 sample k as k itself - and scale each result by
// AudioClip::kPcm16Scale at the end (fromClip), or scale the samples as they lay them out
// planar. That scale is a power of two, so it is exact and commutes with every rounding on the
// way: a 16-bit clip gives the same floats as the same clip stored as floats (k / 32768), bit
// for bit.
template <class S>
inline float fromClip(float value) {
    if constexpr (std::is_same_v<S, int16_t>)
        return value * AudioClip::kPcm16Scale;
    else
        return value;
}

template <class S>
inline const S* samplesOf(const AudioClip& clip) {
    if constexpr (std::is_same_v<S, int16_t>)
        return clip.pcm16Data();
    else
        return clip.floatData();
}

// The clip frame at `index` (any integer), or silence outside a clip that does not loop.
template <int Channels, class S>
inline const S* frameAt(const S* data, int length, long index, bool loop, const S* silence) {
    if (index < 0 || index >= length) {
        if (!loop) return silence;
        index %= length;
        if (index < 0) index += length;
    }
    return data + index * Channels;
}

// The weights laid out as the frames are (each one repeated for every channel), so that the
// products run lane by lane.
template <int Channels>
inline void widen(const float* weights, int taps, float* wide) {
    for (int j = 0; j < taps; ++j)
        for (int ch = 0; ch < Channels; ++ch) wide[j * Channels + ch] = weights[j];
}

// The frames first .. first + taps - 1 as one run of samples: the clip's own, or gathered
// across its ends (wrapping in a loop, silence outside one).
template <int Channels, class S>
inline const S* framesFrom(const S* data, int length, long first, int taps, bool loop, S* gathered) {
    static const S silence[2] = {0, 0};
    if (first >= 0 && first + taps <= length) return data + first * Channels;
    for (int j = 0; j < taps; ++j) {
        const S* frame = frameAt<Channels>(data, length, first + j, loop, silence);
        for (int ch = 0; ch < Channels; ++ch) gathered[j * Channels + ch] = frame[ch];
    }
    return gathered;
}

// Four lanes of partial sums to the output: left and right alternate in stereo.
template <int Channels, class S>
inline void sumLanes(Float4 acc, float* out) {
    if (Channels == 2) {
        out[0] = fromClip<S>(acc[0] + acc[2]);
        out[1] = fromClip<S>(acc[1] + acc[3]);
    } else {
        out[0] = fromClip<S>((acc[0] + acc[1]) + (acc[2] + acc[3]));
    }
}

// Sum of the widened weights x frames first .. first + taps - 1, per channel (taps is a
// multiple of 8). `Dot` is ClipConvolution or ClipConvolutionAvx2.
template <int Channels, class S, class Dot>
inline void convolve(const S* data, int length, long first, int taps, const float* wide, bool loop, float* out) {
    S gathered[SincKernel::kMaxTaps * Channels];
    const S* p = framesFrom<Channels>(data, length, first, taps, loop, gathered);
    sumLanes<Channels, S>(Dot::Weighted(p, wide, taps * Channels), out);
}

// ---- moving the head ----

// Moves a position on by `distance` clip frames, wrapping in a loop. Returns false when a clip
// that does not loop ran out.
inline bool coast(double& pos, double distance, double len, bool loop) {
    pos += distance;
    if (pos >= len || pos < 0.0) {
        if (!loop) return false;
        pos = std::fmod(pos, len);
        if (pos < 0.0) pos += len;
        if (pos >= len) pos = 0.0;  // -tiny + len rounds to len
    }
    return true;
}

// The head ran off an end of a clip that does not loop (to `pos`, beyond it): it stops, back at
// the start, or, holding at its ends, stands at the end it reached and stays active.
inline bool ranOut(ClipReader& r, double pos) {
    if (r.holdAtEnds) {
        r.position = pos < 0.0 ? 0.0 : static_cast<double>(r.clip->samples());
        return true;
    }
    r.position = 0;
    r.active = false;
    return false;
}

std::atomic<bool> gFastPaths{true};
// ---- steady heads ----

// The AVX2 dot products wherever the CPU has them (tests may choose the portable ones).
std::atomic<bool> gAvx2{ClipConvolutionAvx2::Supported()};

// Where a frame at `pos` reads in a stretched bank: its row, how far towards the next, and
// its first frame.
inline void bankRow(double pos, const StretchedKernelBank::Bank& bank, long& first, int& row, float& between) {
    const long i = static_cast<long>(pos);
    const float t = static_cast<float>(pos - static_cast<double>(i));
    StretchedKernelBank::Locate(t, row, between);
    first = i - (bank.taps / 2 - 1);
}

// The frames first .. first + taps - 1 as planar floats (left and right; mono: left only),
// across the clip's ends as framesFrom.
template <int Channels, class S>
inline void planarFrom(const S* data, int length, long first, int taps, bool loop, float* left, float* right) {
    static const S silence[2] = {0, 0};
    for (int j = 0; j < taps; ++j) {
        const S* frame = frameAt<Channels>(data, length, first + j, loop, silence);
        left[j] = fromClip<S>(frame[0]);
        if (Channels == 2) right[j] = fromClip<S>(frame[1]);
    }
}

// Reads one frame at a steady stretched step from the bank: the weights between its two rows
// against the frames' samples, channel by channel.
template <int Channels, class S, class Dot>
inline void readSteady(const S* data, int length, double pos, const StretchedKernelBank::Bank& bank, bool loop,
                       float* out) {
    long first;
    int row;
    float between;
    bankRow(pos, bank, first, row, between);
    float left[SincKernel::kMaxTaps], right[SincKernel::kMaxTaps];
    planarFrom<Channels>(data, length, first, bank.taps, loop, left, right);
    const int start = 0;
    Dot::Planar({left, right, bank.rows, bank.Stride(), &start, &row, &between}, 1, Channels, bank.taps, out);
}

// A head at a steady step with nothing fading: `read(pos, out)` gives the frame at a position;
// added at the block's gain ramp, the position moved on by the step each frame.
template <int Channels, class Read>
bool addSteady(ClipReader& r, bool loop, double step, float gain0, float gainDelta, float* bus, int frames,
               Read read) {
    const double len = r.clip->samples();
    double pos = r.position;
    for (int f = 0; f < frames; ++f) {
        const float amp = gain0 + gainDelta * static_cast<float>(f + 1);
        float out[2];
        read(pos, out);
        if (Channels == 1) out[1] = out[0];
        bus[2 * f] += out[0] * amp;
        bus[2 * f + 1] += out[1] * amp;
        if (!coast(pos, step, len, loop)) return ranOut(r, pos);
    }
    r.position = pos;
    return true;
}

// A head at a steady step above 1 at full level: readSteady without the general loop's
// per-frame bookkeeping. The clip frames a stretch of the block reads are laid out once as
// planar floats (a window of the clip); then, batch by batch, the frames' positions are found
// first (a loop wrap or the window's end cuts a batch short), where they read next, and the
// dot products last. A frame that reads outside the window starts a new one; one whose taps
// cross the clip's ends is gathered and read on its own. The same arithmetic per frame as
// readSteady.
template <int Channels, class S, class Dot>
bool renderSteady(ClipReader& r, bool loop, double step, const StretchedKernelBank::Bank& bank, float gain0,
                  float gainDelta, float* bus, int frames) {
    constexpr int kBatch = 32;
    constexpr long kWindow = 2048;  // clip frames
    const S* data = samplesOf<S>(*r.clip);
    const int length = r.clip->samples();
    const double len = length;
    const int taps = bank.taps;
    const int half = taps / 2 - 1;
    // Frames per window: as many as it reaches, with a frame to spare either side.
    const int perWindow = std::max(1, static_cast<int>(static_cast<double>(kWindow - taps - 4) / std::fabs(step)));
    float left[kWindow], right[kWindow];
    float gatheredLeft[SincKernel::kMaxTaps], gatheredRight[SincKernel::kMaxTaps];
    double at[kBatch];
    int start[kBatch], row[kBatch];
    float between[kBatch];
    float sums[2 * kBatch];
    double pos = r.position;
    long windowStart = 0, windowEnd = 0;  // the clip frames in the window
    int f = 0;
    bool ended = false;
    while (f < frames && !ended) {
        // Positions: up to a loop wrap (or the end of a clip that does not loop). Those
        // surely short of the clip's ends (two frames to spare) are plain adds, as coast's are.
        const int room = std::min(kBatch, frames - f);
        const double ahead = step > 0 ? (len - pos) / step : pos / -step;
        const int plain = ahead > 2.0 ? static_cast<int>(std::min<double>(room, ahead - 2.0)) : 0;
        int count = 0;
        for (; count < plain; ++count) {
            at[count] = pos;
            pos += step;
        }
        while (count < room) {
            at[count++] = pos;
            const double before = pos;
            if (!coast(pos, step, len, loop)) {
                ended = true;
                break;
            }
            if ((step > 0) != (pos > before)) break;  // wrapped
        }
        // Where they read.
        for (int k = 0; k < count; ++k) {
            const int i = static_cast<int>(at[k]);
            const float t = static_cast<float>(at[k] - static_cast<double>(i));
            StretchedKernelBank::Locate(t, row[k], between[k]);
            start[k] = i - half;
        }
        // The frames that lie in the window; the first one outside it makes a new one, or is
        // read on its own.
        int inside = 0;
        while (inside < count && start[inside] >= windowStart && start[inside] + taps <= windowEnd) ++inside;
        if (inside == 0) {
            const long first = start[0];
            if (first >= 0 && first + taps <= length) {
                const long lastFirst = first + static_cast<long>(std::ceil(step * perWindow));
                windowStart = std::max(0L, std::min(first, lastFirst) - 1);
                windowEnd = std::min<long>(length, std::max(first, lastFirst) + taps + 1);
                windowEnd = std::min(windowEnd, windowStart + kWindow);
                Dot::Planarize(data + windowStart * Channels, static_cast<int>(windowEnd - windowStart), Channels,
                               fromClip<S>(1.0f), left, right);
                while (inside < count && start[inside] >= windowStart && start[inside] + taps <= windowEnd) ++inside;
            } else {
                planarFrom<Channels>(data, length, first, taps, loop, gatheredLeft, gatheredRight);
                const int zero = 0;
                Dot::Planar({gatheredLeft, gatheredRight, bank.rows, bank.Stride(), &zero, row, between}, 1, Channels,
                            taps, sums);
                inside = -1;  // one frame, read
            }
        }
        int done = 1;
        if (inside > 0) {
            for (int k = 0; k < inside; ++k) start[k] -= static_cast<int>(windowStart);
            Dot::Planar({left, right, bank.rows, bank.Stride(), start, row, between}, inside, Channels, taps, sums);
            done = inside;
        }
        if (done < count) {
            // The rest of the batch again from the first frame not read.
            pos = at[done];
            ended = false;
        }
        for (int k = 0; k < done; ++k, ++f) {
            const float amp = gain0 + gainDelta * static_cast<float>(f + 1);
            bus[2 * f] += sums[2 * k] * amp;
            bus[2 * f + 1] += sums[2 * k + 1] * amp;
        }
    }
    if (ended) return ranOut(r, pos);
    r.position = pos;
    return true;
}

// The table a frame between phases reads at a step: the unstretched phase rows (weights,
// then their changes) for steps up to 1, else the grid table of SincKernel::GridWeights (rows of
// weights only, lerped).
// ---- ramping heads ----

struct RampTable {
    const float* rows;
    long stride;
    int taps;
    bool lerped;
    bool operator==(const RampTable& o) const { return rows == o.rows; }
};

inline RampTable rampTable(double step) {
    if (std::fabs(step) <= 1.0) return {SincKernel::PhaseRow(0), 2L * SincKernel::kTaps, SincKernel::kTaps, false};
    int taps;
    const float* rows = SincKernel::GridRows(static_cast<float>(step), taps);
    return {rows, taps, taps, true};
}

// Frames whose planar samples start at start[k] of left/right, through the table's rows.
template <class Dot>
inline void readRows(const RampTable& table, const PlanarFrames& frames, int count, int channels, float* out) {
    if (table.lerped)
        Dot::PlanarLerped(frames, count, channels, table.taps, out);
    else
        Dot::Planar(frames, count, channels, table.taps, out);
}

// Reads one frame between phases of the table for its step (i and t: the position's whole
// frame and fraction), its samples gathered planar.
template <int Channels, class S, class Dot>
inline void readRamp(const S* data, int length, long i, float t, const RampTable& table, bool loop, float* out) {
    int row;
    float between;
    StretchedKernelBank::Locate(t, row, between);
    float left[SincKernel::kMaxTaps], right[SincKernel::kMaxTaps];
    planarFrom<Channels>(data, length, i - (table.taps / 2 - 1), table.taps, loop, left, right);
    const int zero = 0;
    readRows<Dot>(table, {left, right, table.rows, table.stride, &zero, &row, &between}, 1, Channels, out);
}

// A head whose step changes within the block (a scratch), or one at a steady step other than
// one that no bank serves (below 1, say), at full level, nothing fading: the
// general loop's reading in batches, as renderSteady's (a window of planar samples, positions
// first, then the dot products), a batch kept to one table. A frame at no gain, or one whose
// taps cross the clip's ends, is read as the general loop reads it. The same samples as the
// general loop.
template <int Channels, class S, class Dot>
bool renderRamp(ClipReader& r, bool loop, double step0, double stepDelta, float gain0, float gainDelta, float* bus,
                int frames) {
    constexpr int kBatch = 32;
    constexpr long kWindow = 2048;  // clip frames
    const S* data = samplesOf<S>(*r.clip);
    const int length = r.clip->samples();
    const double len = length;
    float left[kWindow], right[kWindow];
    int start[kBatch], row[kBatch];
    float between[kBatch];
    float sums[2 * kBatch];
    double pos = r.position;
    long windowStart = 0, windowEnd = 0;
    int f = 0;
    while (f < frames) {
        const RampTable table = rampTable(step0 + stepDelta * f);
        const int half = table.taps / 2 - 1;
        // Frames of this table, as long as they read between phases inside the window. The
        // table follows the step's size, which moves one way between two steps of one sign: a
        // batch whose ends agree has one table throughout.
        const int room = std::min(kBatch, frames - f);
        const double firstStep = step0 + stepDelta * f;
        const double lastStep = step0 + stepDelta * (f + room - 1);
        const bool oneTable = (firstStep > 0) == (lastStep > 0) && rampTable(lastStep) == table;
        int count = 0;
        bool ended = false;
        double p = pos;
        while (count < room) {
            const double step = step0 + stepDelta * (f + count);
            if (count > 0 && !oneTable && !(rampTable(step) == table)) break;
            const int i = static_cast<int>(p);
            const float t = static_cast<float>(p - static_cast<double>(i));
            const float amp = gain0 + gainDelta * static_cast<float>(f + count + 1);
            const int first = i - half;
            const bool inClip = first >= 0 && first + table.taps <= length;
            if (amp == 0.0f || !inClip) break;
            if (first < windowStart || first + table.taps > windowEnd) {
                if (count > 0) break;
                // A new window from here, reaching on in the direction of travel.
                const long ahead = kWindow - 2 * SincKernel::kMaxTaps;
                const long lo = step >= 0 ? first - 1 : first + table.taps + 1 - ahead;
                windowStart = std::max(0L, lo);
                windowEnd = std::min<long>(length, std::max(0L, lo) + kWindow);
                windowStart = std::max(0L, std::min(windowStart, windowEnd - kWindow));
                Dot::Planarize(data + windowStart * Channels, static_cast<int>(windowEnd - windowStart), Channels,
                               fromClip<S>(1.0f), left, right);
            }
            StretchedKernelBank::Locate(t, row[count], between[count]);
            start[count] = first - static_cast<int>(windowStart);
            ++count;
            if (!coast(p, step0 + stepDelta * (f + count), len, loop)) {
                ended = true;
                break;
            }
        }
        if (count == 0) {
            // One frame as the general loop reads it.
            const float amp = gain0 + gainDelta * static_cast<float>(f + 1);
            if (amp != 0.0f) {
                const long i = static_cast<long>(pos);
                const float t = static_cast<float>(pos - static_cast<double>(i));
                float out[2];
                readRamp<Channels, S, Dot>(data, length, i, t, table, loop, out);
                if (Channels == 1) out[1] = out[0];
                bus[2 * f] += out[0] * amp;
                bus[2 * f + 1] += out[1] * amp;
            }
            ++f;
            if (!coast(pos, step0 + stepDelta * f, len, loop)) return ranOut(r, pos);
            continue;
        }
        readRows<Dot>(table, {left, right, table.rows, table.stride, start, row, between}, count, Channels, sums);
        for (int k = 0; k < count; ++k, ++f) {
            const float amp = gain0 + gainDelta * static_cast<float>(f + 1);
            bus[2 * f] += sums[2 * k] * amp;
            bus[2 * f + 1] += sums[2 * k + 1] * amp;
        }
        pos = p;
        if (ended) return ranOut(r, pos);
    }
    r.position = pos;
    return true;
}

// ---- unit step ----

// A head moving one clip frame per output frame (forwards or backwards) at full level, with
// nothing fading: the samples come out as they are (a whole-sample position: a scaled add, in
// runs between the loop's ends) or through one set of weights for the whole block (a fixed
// fraction). The same samples as the general loop below, which the tests hold it to.
template <int Channels, class S, class Dot>
bool renderUnitStep(ClipReader& r, bool loop, int direction, float gain0, float gainDelta, float* bus, int frames) {
    const S* data = samplesOf<S>(*r.clip);
    const long length = r.clip->samples();
    const double pos = r.position;
    const long whole = static_cast<long>(pos);
    const float t = static_cast<float>(pos - static_cast<double>(whole));
    if (t == 0.0f) {
        long i = whole;
        int f = 0;
        // A head held just past an end and turning back (a clip that does not loop) reads
        // silence until it is inside the clip again.
        if (!loop && direction < 0 && i >= length) {
            const long skip = std::min<long>(frames, i - (length - 1));
            f += static_cast<int>(skip);
            i -= skip;
        } else if (!loop && direction > 0 && i < 0) {
            const long skip = std::min<long>(frames, -i);
            f += static_cast<int>(skip);
            i += skip;
        }
        while (f < frames) {
            // A run up to the clip's end (forwards) or its start (backwards).
            const long room = direction > 0 ? length - i : i + 1;
            const int n = static_cast<int>(std::min<long>(frames - f, room));
            const S* p = data + i * Channels;
            float* out = bus + 2 * f;
            if (Channels == 2 && direction > 0 && gainDelta == 0.0f) {
                // Forwards in stereo at a steady gain, the frames lie as the bus's do: one flat
                // multiply-add over the samples, the 16-bit scale taken into the gain (a power
                // of two: the same products to the bit).
                const float amp = fromClip<S>(1.0f) * gain0;
                for (int j = 0; j < 2 * n; ++j) out[j] += static_cast<float>(p[j]) * amp;
            } else {
                for (int k = 0; k < n; ++k) {
                    const float amp = gain0 + gainDelta * static_cast<float>(f + k + 1);
                    const S* frame = p + static_cast<long>(direction) * k * Channels;
                    out[2 * k] += fromClip<S>(frame[0]) * amp;
                    out[2 * k + 1] += fromClip<S>(frame[Channels - 1]) * amp;
                }
            }
            f += n;
            i += static_cast<long>(direction) * n;
            if (i >= length || i < 0) {
                if (!loop) return ranOut(r, static_cast<double>(i));
                i = direction > 0 ? 0 : length - 1;
            }
        }
        r.position = static_cast<double>(i);
        return true;
    }
    float weights[SincKernel::kTaps];
    float wide[SincKernel::kTaps * Channels];
    SincKernel::Weights(t, weights);
    widen<Channels>(weights, SincKernel::kTaps, wide);
    return addSteady<Channels>(r, loop, direction, gain0, gainDelta, bus, frames, [&](double at, float* out) {
        convolve<Channels, S, Dot>(data, static_cast<int>(length), static_cast<long>(at) - (SincKernel::kHalfWidth - 1),
                           SincKernel::kTaps, wide, loop, out);
    });
}

// ---- the general read ----

template <int Channels, class S, class Dot>
bool renderFrames(ClipReader& r, bool loop, double step0, double step1, float gain0, float gain1, float* bus,
                  int frames, StretchedKernelBank* kernels) {
    static const S silence[2] = {0, 0};
    const S* data = samplesOf<S>(*r.clip);
    const int length = r.clip->samples();
    const double len = length;
    const double stepDelta = (step1 - step0) / frames;
    const float gainDelta = (gain1 - gain0) / frames;
    const float motionStep = 1.0f / ClipReader::kHoldFadeFrames;
    // The stylus level follows the block's faster end: a direction flip inside a block keeps
    // its level, a head that stays slow for a whole block fades.
    const float motionTarget = motionFor(static_cast<float>(std::max(std::fabs(step0), std::fabs(step1))));
    if (step0 == step1 && std::fabs(step0) == 1.0 && r.fadeStep == 0.0f && r.motion == 1.0f && motionTarget == 1.0f &&
        gFastPaths.load(std::memory_order_relaxed))
        return renderUnitStep<Channels, S, Dot>(r, loop, step0 > 0 ? 1 : -1, gain0, gainDelta, bus, frames);
    float weights[SincKernel::kMaxTaps];
    float wide[SincKernel::kMaxTaps * Channels];
    float weightsFor = -1.0f;  // the fraction the unstretched weights hold
    const bool unitStep = step0 == step1 && std::fabs(step0) == 1.0;
    // A steady step above 1 reads its stretched weights from the shared bank.
    StretchedKernelBank::Bank steady;
    if (kernels && step0 == step1 && std::fabs(step0) > 1.0) {
        steady = kernels->For(static_cast<float>(step0));
        if (r.fadeStep == 0.0f && r.motion == 1.0f && motionTarget == 1.0f && gFastPaths.load(std::memory_order_relaxed))
            return renderSteady<Channels, S, Dot>(r, loop, step0, steady, gain0, gainDelta, bus, frames);
    }
    if (!unitStep && !steady.rows && r.fadeStep == 0.0f && r.motion == 1.0f && motionTarget == 1.0f &&
        gFastPaths.load(std::memory_order_relaxed))
        return renderRamp<Channels, S, Dot>(r, loop, step0, stepDelta, gain0, gainDelta, bus, frames);
    double pos = r.position;
    for (int f = 0; f < frames; ++f) {
        const double step = step0 + stepDelta * f;
        if (r.motion != motionTarget)
            r.motion = r.motion > motionTarget ? std::max(motionTarget, r.motion - motionStep)
                                               : std::min(motionTarget, r.motion + motionStep);
        if (r.fadeStep != 0.0f) {
            r.fade += r.fadeStep;
            if (r.fade >= 1.0f) {
                r.fade = 1.0f;
                r.fadeStep = 0.0f;
            } else if (r.fade <= 0.0f) {
                r.position = pos;
                r.active = false;
                return false;
            }
        }
        const float amp = (gain0 + gainDelta * static_cast<float>(f + 1)) * r.fade * r.motion;
        if (amp != 0.0f) {
            const long i = static_cast<long>(pos);  // pos >= 0
            const float t = static_cast<float>(pos - static_cast<double>(i));
            float out[2];
            if (std::fabs(step) <= 1.0) {
                if (t == 0.0f && unitStep) {
                    // A whole-sample position at step 1 reads the sample itself.
                    const S* p = frameAt<Channels>(data, length, i, loop, silence);
                    for (int ch = 0; ch < Channels; ++ch) out[ch] = fromClip<S>(p[ch]);
                } else if (unitStep) {
                    // One fraction for the whole block: its weights once (as the fast path).
                    if (t != weightsFor) {
                        SincKernel::Weights(t, weights);
                        widen<Channels>(weights, SincKernel::kTaps, wide);
                        weightsFor = t;
                    }
                    convolve<Channels, S, Dot>(data, length, i - (SincKernel::kHalfWidth - 1), SincKernel::kTaps, wide, loop,
                                       out);
                } else {
                    readRamp<Channels, S, Dot>(data, length, i, t, rampTable(step), loop, out);
                }
            } else if (steady.rows) {
                readSteady<Channels, S, Dot>(data, length, pos, steady, loop, out);
            } else {
                // A step that changes every frame: the stretched weights between two rows of
                // the kernel's grid tables (SincKernel::GridWeights).
                readRamp<Channels, S, Dot>(data, length, i, t, rampTable(step), loop, out);
            }
            if (Channels == 1) out[1] = out[0];
            bus[2 * f] += out[0] * amp;
            bus[2 * f + 1] += out[1] * amp;
        }
        if (!coast(pos, step0 + stepDelta * (f + 1), len, loop)) return ranOut(r, pos);
    }
    r.position = pos;
    return true;
}

template <class Dot>
bool renderWith(ClipReader& r, bool loop, double step0, double step1, float gain0, float gain1, float* bus, int frames,
                StretchedKernelBank* kernels) {
    if (r.clip->isPcm16())
        return r.clip->channels() == 1
                   ? renderFrames<1, int16_t, Dot>(r, loop, step0, step1, gain0, gain1, bus, frames, kernels)
                   : renderFrames<2, int16_t, Dot>(r, loop, step0, step1, gain0, gain1, bus, frames, kernels);
    return r.clip->channels() == 1
               ? renderFrames<1, float, Dot>(r, loop, step0, step1, gain0, gain1, bus, frames, kernels)
               : renderFrames<2, float, Dot>(r, loop, step0, step1, gain0, gain1, bus, frames, kernels);
}

}  // namespace

// ---- entry points ----

void ClipReader::SetFastPaths(bool enabled) { gFastPaths.store(enabled, std::memory_order_relaxed); }

bool ClipReader::UseAvx2(bool enabled) {
    const bool on = enabled && ClipConvolutionAvx2::Supported();
    gAvx2.store(on, std::memory_order_relaxed);
    return on;
}

bool ClipReader::Render(bool loop, double step0, double step1, float gain0, float gain1, float* bus, int frames,
                        StretchedKernelBank* kernels) {
    if (!active || !clip || frames <= 0) return active;
    if (holdAtEnds && !loop) {
        // Standing at an end and not turned back into the clip: nothing to hear.
        const bool atEnd = position >= clip->samples() && step0 >= 0.0 && step1 >= 0.0;
        const bool atStart = position <= 0.0 && step0 <= 0.0 && step1 <= 0.0;
        if (atEnd || atStart) return true;
    }
    if (motion == 0.0f && std::fabs(step0) <= kRestStep && std::fabs(step1) <= kRestStep) {
        // At rest and already faded out: nothing to hear; a slow drift still moves the head.
        // A fading tail ends here.
        if (fadeStep < 0.0f) {
            active = false;
            return false;
        }
        double moved = position;
        if (!coast(moved, 0.5 * (step0 + step1) * frames, clip->samples(), loop)) return ranOut(*this, moved);
        position = moved;
        return active;
    }
    const bool playing =
        gAvx2.load(std::memory_order_relaxed)
            ? renderWith<ClipConvolutionAvx2>(*this, loop, step0, step1, gain0, gain1, bus, frames, kernels)
            : renderWith<ClipConvolution>(*this, loop, step0, step1, gain0, gain1, bus, frames, kernels);
    if (playing) PrefetchAhead(step1, frames);
    return playing;
}

void ClipReader::PrefetchAhead(double step, int frames) const {
    constexpr long kLine = 64;       // bytes
    constexpr long kMostLines = 96;  // 6 KB: a 512-frame block at step 1.5 in float stereo
    const long length = clip->samples();
    const long frameBytes = clip->channels() * (clip->isPcm16() ? 2 : 4);
    const char* base = clip->isPcm16() ? reinterpret_cast<const char*>(clip->pcm16Data())
                                       : reinterpret_cast<const char*>(clip->floatData());
    const long span = std::min(static_cast<long>(std::fabs(step) * frames) + 2 * SincKernel::kHalfWidth, length);
    long first = static_cast<long>(position) - (step < 0 ? span : 0);
    if (first < 0) first += length;
    first = std::clamp(first, 0L, length - 1);
    long lines = std::min((span * frameBytes + kLine - 1) / kLine, kMostLines);
    const long firstByte = first * frameBytes, endByte = length * frameBytes;
    for (long at = firstByte; lines > 0; --lines, at += kLine) {
        if (at >= endByte) at -= endByte;  // across the loop's end
        __builtin_prefetch(base + at);
    }
}

}  // namespace engine

/*
 * Rebuilds a loop slice by slice: each slice's letter picks how positions in the slice map to
 * positions in the source, and the result is added to a new buffer under a fading weight. Reads
 * come from the unedited loop throughout, so an edit never picks up the effect of another one.
 * Slices should be at least 2 * FADE frames long, or their two fades do not fit.
 */
#include "Warp.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace loopgen {

namespace {

constexpr long FADE = 128;  // half the crossfade between slices, in frames

// Source position for frame `t` of a slice (t may run FADE past either end).
double sourcePosition(char op, double start, double length, double t)
{
    switch (op) {
    // Adding length keeps the argument of fmod positive in the fade-in: with a length of 6000, t =
    // -1 gives 5999 mod 3000 = 2999, the end of the repeated half.
    case 's': return start + std::fmod(t + length, length / 2.0);
    case 'S': return start + std::fmod(t + length, length / 4.0);
    case 'r': return start + length - 1.0 - t;
    case 'u': return start + 2.0 * t;
    case 'd': return start + 0.5 * t;
    case 't': {
        // Speed falls from 1 to 0 over the slice: position is the integral of the speed.
        if (t < 0.0)
            return start + t;
        const double x = std::min(t / length, 1.0);
        return start + length * (x - 0.5 * x * x);
    }
    case 'h': return start - length + t;
    default: return start + t;
    }
}

}  // namespace

bool Warp::valid(char op) { return std::string(".sSrudtgh").find(op) != std::string::npos; }

void Warp::apply(Stereo& loop, const std::string& ops, double sliceFrames)
{
    const long n = static_cast<long>(loop.frames());
    const long slices = static_cast<long>(std::llround(static_cast<double>(n) / sliceFrames));
    if (ops.empty() || slices < 1)
        return;
    Stereo out(loop.frames());
    for (long k = 0; k < slices; ++k) {
        const char op = ops[static_cast<std::size_t>(k) % ops.size()];
        // Rounding each edge from k, not adding up rounded lengths, stops drift: slices of 5333.33
        // frames start at 0, 5333, 10667 and 16000. The last one ends at n, whatever the rounding
        // left over.
        const double start = std::round(static_cast<double>(k) * sliceFrames);
        const double end = k + 1 == slices ? static_cast<double>(n) : std::round(static_cast<double>(k + 1) * sliceFrames);
        const double length = end - start;
        for (long t = -FADE; t < static_cast<long>(length) + FADE; ++t) {
            // Raised-cosine crossfades centred on both slice edges; neighbours sum to one.
            double w = 1.0;
            if (t < FADE)
                w = 0.5 - 0.5 * std::cos(PI * static_cast<double>(t + FADE) / (2.0 * FADE));
            else if (t >= static_cast<long>(length) - FADE)
                w = 0.5 + 0.5 * std::cos(PI * static_cast<double>(t - (static_cast<long>(length) - FADE)) / (2.0 * FADE));
            if (op == 'g')
                w = 0.0;
            if (op == 't')
                w *= 1.0 - 0.7 * std::clamp(static_cast<double>(t) / length, 0.0, 1.0);
            if (w <= 0.0)
                continue;
            const double src = sourcePosition(op, start, length, static_cast<double>(t));
            // The % operator keeps the sign, so n is added and taken off again: t = -128 in slice
            // 0 of a 96000-frame loop lands on 95872. This is how the first and last slices
            // crossfade over the seam.
            const long at = ((static_cast<long>(start) + t) % n + n) % n;
            out.left[static_cast<std::size_t>(at)] += static_cast<float>(w) * readCubicWrapped(loop.left, src);
            out.right[static_cast<std::size_t>(at)] += static_cast<float>(w) * readCubicWrapped(loop.right, src);
        }
    }
    loop = std::move(out);
}

}  // namespace loopgen

#pragma once
// The effects a part or a loop may set, applied in a fixed order to one pass of a loop. The
// signal is treated as periodic: stateful effects run over the loop twice and keep the second
// pass, so what rings past the end is already present at the start and the seam is seamless.
#include "Audio.h"
#include "PatternFile.h"

namespace loopgen {

class EffectChain {
public:
    // Reads: tape drive crush hpf lpf bpf lpf_lfo shelf air warp warp_rate delay reverb chop pump width pan.
    static void apply(const Section& settings, double sixteenthFrames, Stereo& loop);

    // A periodic 12 dB/octave high-pass (for removing rumble and offsets below hearing).
    static void highPass(Stereo& loop, double cutoffHz);
};

}  // namespace loopgen

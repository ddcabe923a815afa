#pragma once
// Glitch edits on a loop, one per slice: stutters, reverses, octave jumps, tape stops, gaps.
#include <string>

#include "Audio.h"

namespace loopgen {

class Warp {
public:
    // One character per slice of `sliceFrames`, repeating over the loop:
    //   .  as is          s  first half twice       S  first quarter four times
    //   r  reversed       u  an octave up          d  an octave down
    //   t  tape stop      g  silence               h  the slice before, again
    static bool valid(char op);
    // Slices meet with short crossfades, the seam of the loop included, so edits never click.
    static void apply(Stereo& loop, const std::string& ops, double sliceFrames);
};

}  // namespace loopgen

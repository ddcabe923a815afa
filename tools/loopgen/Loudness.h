#pragma once
// Loudness (EBU R 128, via libebur128) and the level stage that brings a loop to its target.
#include "Audio.h"

namespace loopgen {

struct LoudnessFigures {
    double integrated = -1e9;  // LUFS; very low when silent
    double truePeak = -1e9;    // dBTP
    double limiting = 0.0;     // dB the loudest peak was pulled down by the limiter
};

class Loudness {
public:
    static LoudnessFigures measure(const Stereo& signal, bool truePeak);

    // Scales the loop to `targetLufs` with its true peak at most `ceilingDbtp`, limiting the
    // peaks as gently as it takes. The loop is treated as periodic.
    // Refuses a loop that would need more than MAX_LIMITING_DB of limiting.
    static LoudnessFigures normalise(Stereo& loop, double targetLufs, double ceilingDbtp);
    static constexpr double MAX_LIMITING_DB = 10.0;

    // Look-ahead peak limiter on a periodic signal: sample peaks stay at or below `ceiling`.
    static void limit(Stereo& loop, double ceiling);
};

}  // namespace loopgen

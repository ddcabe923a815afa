#pragma once
// Electronic drum voices in the manner of the classic drum machines, synthesised per hit.
#include <string>
#include <vector>

namespace loopgen {

struct DrumSettings {
    double tune = 0.0;   // semitones
    double decay = 1.0;  // multiplies the voice's decay times
    double tone = 1.0;   // multiplies the voice's noise / click share
};

class DrumSynth {
public:
    // Voices: kick909 kick808 kickhard snare909 snare808 clap hat openhat ride crash rim clave
    // tick shaker tom conga snap cowbell zap.
    static bool knows(const std::string& voice);
    // One hit at full velocity, mono, peak about 1. Noise uses a fixed seed so every hit of a
    // voice is the same, as on a drum machine.
    static std::vector<float> render(const std::string& voice, const DrumSettings& settings);

    // The frequency a kick's body settles on (Hz), measured on the hit: zero crossings of its
    // low band from 120 ms on, while it is still sounding.
    static double bodyFrequency(const std::vector<float>& hit);
    // The settings with `tune` set so the kick's body sounds at `hz` (within a few cents), so
    // a kick can sit on its genre's tonic or fifth.
    static DrumSettings tunedTo(const std::string& voice, DrumSettings settings, double hz);
};

}  // namespace loopgen

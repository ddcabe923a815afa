#pragma once
// Transition and texture effects: risers, downlifters, impacts, sweeps, reverse cymbals,
// vinyl crackle, wind. Each hit lasts as long as the pattern holds it.
#include <string>
#include <vector>

#include "Audio.h"
#include "Sequencer.h"

namespace loopgen {

class FxSynth {
public:
    // Kinds: riser downlifter impact sweep reverse crackle wind laser.
    static bool knows(const std::string& kind);
    static void render(const std::string& kind, const std::vector<NoteEvent>& hits, double tone,
                       std::uint64_t seed, Stereo& out);
};

}  // namespace loopgen

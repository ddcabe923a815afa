#pragma once
// Renders a genre's loops: each part from its source and effects, the parts mixed, the loop's
// own effects, then the level stage.
#include <map>
#include <string>

#include "Audio.h"
#include "Genre.h"
#include "GmSynth.h"
#include "Loudness.h"
#include "Sequencer.h"
#include "SpeechSynth.h"

namespace loopgen {

class LoopRenderer {
public:
    LoopRenderer(const Genre& genre, GmSynth& gm, SpeechSynth& speech)
        : genre_(genre), gm_(gm), speech_(speech)
    {
    }

    struct Result {
        Stereo audio;
        LoudnessFigures figures;
    };
    Result render(const LoopRecipe& loop);

    // Every part is rendered to this loudness before its own gain, so gains in the pattern
    // file are a mix balance in dB.
    static constexpr double PART_LUFS = -20.0;

private:
    const Stereo& part(const Section& section, const LoopContext& context);
    Stereo source(const Section& section, const LoopContext& context);

    const Genre& genre_;
    GmSynth& gm_;
    SpeechSynth& speech_;
    std::map<std::string, Stereo> cache_;
};

}  // namespace loopgen

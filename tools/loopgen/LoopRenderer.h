#pragma once
// Renders a genre's loops: each part from its source and effects, the parts mixed, the loop's
// own effects, then the level stage.
#include <map>
#include <string>

#include "Audio.h"
#include "DrumSynth.h"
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
    // An effect loop's true peak lies between these (dBTP), as low as this much limiting (dB)
    // takes it, unless its recipe sets a ceiling.
    static constexpr double PAD_CEILING_LOWEST = -8.5;
    static constexpr double PAD_CEILING_HIGHEST = -5.0;
    static constexpr double PAD_LIMITING_BUDGET = 5.0;

    // The settings a `drum` part's voice plays with, a kick's tuning to its key included.
    static DrumSettings drumSettings(const Genre& genre, const Section& part);

private:
    const Stereo& part(const Section& section, const LoopContext& context);
    Stereo source(const Section& section, const LoopContext& context);

    const Genre& genre_;
    GmSynth& gm_;
    SpeechSynth& speech_;
    std::map<std::string, Stereo> cache_;
};

}  // namespace loopgen

#pragma once
// General-MIDI instruments from a soundfont, played through FluidSynth's API directly.
#include <string>
#include <vector>

#include "Audio.h"
#include "Sequencer.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace loopgen {

class GmSynth {
public:
    explicit GmSynth(const std::string& soundfontPath);
    ~GmSynth();
    GmSynth(const GmSynth&) = delete;
    GmSynth& operator=(const GmSynth&) = delete;

    // Plays the notes on one instrument into `out` (from frame 0). Bank 128 selects the
    // drum kit `program` and plays on the percussion channel.
    void render(int bank, int program, const std::vector<NoteEvent>& notes, Stereo& out);

private:
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    int soundfont_ = -1;
};

}  // namespace loopgen

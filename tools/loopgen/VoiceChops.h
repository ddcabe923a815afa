#pragma once
// Voice chops from synthesised speech: spoken phrases cut to the beat, and sung syllables
// moved to the notes of the key by pitch-synchronous overlap-add (formants stay put, so the
// result sounds sung rather than sped up).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Audio.h"
#include "Sequencer.h"
#include "SpeechSynth.h"

namespace loopgen {

class VoiceChops {
public:
    explicit VoiceChops(SpeechSynth& speech) : speech_(speech) {}

    // Hit n plays phrase n (1-based); a hit cuts off the one before, the last one cut by the
    // first of the next pass of the loop. Each phrase is spoken on one pitch, which is moved
    // `semitones` and then to the note `toKey` gives for it (Hz to Hz), so the chop sits in key.
    void spoken(const std::vector<std::string>& phrases, const SpeechSettings& settings,
                double semitones, const std::function<double(double)>& toKey,
                const std::vector<NoteEvent>& hits, long loopFrames, std::vector<float>& out);

    // Each note sings the next syllable (in turn) at its pitch for its length.
    void sung(const std::vector<std::string>& syllables, const SpeechSettings& settings,
              double vibratoCents, const std::vector<NoteEvent>& notes, std::vector<float>& out);

private:
    struct Syllable {
        std::vector<float> samples;
        std::vector<long> marks;  // one per glottal period
        double period = 0.0;      // frames
    };
    Syllable analyse(std::vector<float> samples) const;
    void singNote(const Syllable& s, const NoteEvent& note, double vibratoCents, std::vector<float>& out) const;

    SpeechSynth& speech_;
};

}  // namespace loopgen

#pragma once
// Turns a part's step patterns into timed note events within one loop.
#include <vector>

#include "Genre.h"

namespace loopgen {

struct NoteEvent {
    long start = 0;        // frame within the loop
    long length = 0;       // frames the note is held
    int pitch = 60;        // MIDI note
    float velocity = 0.8f; // 0..1
    int index = 0;         // phrase number of a hit "1".."9"; running note number otherwise
    double wobble = 0.0;   // per-note filter wobble period in sixteenths, 0 = the part's own
};

// Where the rendered loop sits in the genre's bars.
struct LoopContext {
    long frames = 0;
    int fromBar = 0;
    int bars = 0;
};

class Sequencer {
public:
    Sequencer(const Genre& genre, const LoopContext& loop) : genre_(genre), loop_(loop) {}

    // A part plays its "notes" (scale degrees per step) or its "pattern" (hits per step; with
    // "chord" every hit plays the current chord, with "note" one degree).
    // `defaultGate` is the share of a held length that sounds unless the part sets "gate".
    std::vector<NoteEvent> events(const Section& part, double defaultGate) const;

    // Frames of one step at the given steps per bar.
    double stepFrames(int rate) const;

private:
    struct Token {
        enum class Kind { Rest, Hold, Note, Hit } kind = Kind::Rest;
        int degree = 1;
        int semitones = 0;
        float velocity = 0.8f;
        int index = 0;
        double wobble = 0.0;
    };
    std::vector<Token> noteTokens(const Section& part) const;
    std::vector<Token> hitTokens(const Section& part) const;
    long frameOf(long step, int rate, double swing) const;

    const Genre& genre_;
    LoopContext loop_;
};

}  // namespace loopgen

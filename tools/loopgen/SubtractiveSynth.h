#pragma once
// An analogue-style synthesizer: oscillators, a resonant low-pass with envelope and wobble,
// and an amplitude envelope. One voice per note, summed.
#include <string>
#include <vector>

#include "Audio.h"
#include "Sequencer.h"

namespace loopgen {

struct SynthSettings {
    std::string osc = "saw";      // saw square pulse tri sine supersaw
    double detune = 0.0;          // cents between the outer oscillators
    int voices = 1;               // oscillators per note (supersaw: 7)
    double sub = 0.0;             // level of a square an octave down
    double noise = 0.0;           // level of white noise
    double cutoff = 18000.0;      // Hz
    double reso = 0.0;            // 0..1
    bool steep = false;           // 24 dB per octave instead of 12
    double envmod = 0.0;          // octaves the filter envelope opens the cutoff
    double fdecay = 0.2;          // seconds
    double attack = 0.003, decay = 0.3, sustain = 1.0, release = 0.08;  // seconds, level
    double wobblePeriod = 0.0;    // sixteenths per wobble cycle, 0 = none
    double wobbleDepth = 0.0;     // octaves
    double bend = 0.0;            // semitones the pitch starts above the note
    double bendTime = 0.05;       // seconds the bend takes to settle
    double width = 0.6;           // stereo spread of multiple oscillators
};

class SubtractiveSynth {
public:
    SubtractiveSynth(const SynthSettings& settings, double sixteenthFrames, std::uint64_t seed)
        : s_(settings), sixteenth_(sixteenthFrames), seed_(seed)
    {
    }

    void render(const std::vector<NoteEvent>& notes, Stereo& out) const;

private:
    void renderNote(const NoteEvent& note, std::size_t noteNumber, Stereo& out) const;

    SynthSettings s_;
    double sixteenth_;
    std::uint64_t seed_;
};

}  // namespace loopgen

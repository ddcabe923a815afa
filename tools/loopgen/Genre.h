#pragma once
// A genre as its pattern file describes it: timing, key, chords, parts and the loops to render.
#include <map>
#include <string>
#include <vector>

#include "PatternFile.h"

namespace loopgen {

// The loops every genre yields, in file order: the deck loop, the preview, then one effect loop
// per effect kind in the kinds' order.
const std::vector<std::string>& loopKinds();
bool isEffectKind(const std::string& kind);

class MusicalKey {
public:
    // e.g. "F minor", "Eb major", "A dorian".
    static MusicalKey parse(const std::string& text);

    // MIDI note of a scale degree (1 = tonic; 8 = tonic an octave up; 0 = the degree below)
    // in the given octave (4 puts the tonic between C4 and B4).
    int pitch(int degree, int octave) const;
    // The frequency of the scale note nearest to a frequency.
    double nearestNote(double hz) const;
    int tonic() const { return tonic_; }                     // pitch class 0-11
    const std::vector<int>& scale() const { return scale_; }  // semitones above the tonic

private:
    int tonic_ = 0;
    std::vector<int> scale_;
};

struct PartRef {
    std::string name;
    double gainDb = 0.0;
};

// How one loop is made: its kind, the parts it mixes (each with a gain), where it sits in the
// genre's bars and the loudness it is brought to.
struct LoopRecipe {
    std::string kind;
    const Section* section = nullptr;
    int bars = 0;
    int fromBar = 0;
    double lufs = 0.0;
    double ceiling = 0.0;         // true peak, dBTP
    bool lowestCeiling = false;   // effect loops without a set ceiling: as low as it is cheap
    std::vector<PartRef> parts;
};

class Genre {
public:
    explicit Genre(PatternFile file);
    Genre(const Genre&) = delete;
    Genre& operator=(const Genre&) = delete;

    const std::string& id() const { return id_; }
    const std::string& displayName() const { return name_; }
    int bpm() const { return bpm_; }
    int bars() const { return bars_; }
    long barFrames() const { return barFrames_; }
    double swing() const { return swing_; }
    unsigned long seed() const { return seed_; }
    const MusicalKey& key() const { return key_; }
    // Chord root degree (1-based) at a bar position in [0, bars); the progression spreads
    // evenly over the genre's bars and repeats.
    int chordAt(double barPosition) const;

    const Section& part(const std::string& name) const;
    const std::vector<LoopRecipe>& loops() const { return loops_; }
    const std::string& path() const { return file_.path(); }

    // Reports settings no renderer read (typos) after everything was rendered.
    void checkAllUsed() const;

private:
    PatternFile file_;
    std::string id_;
    std::string name_;
    int bpm_ = 120;
    int bars_ = 4;
    long barFrames_ = 0;
    double swing_ = 0.0;
    unsigned long seed_ = 1;
    MusicalKey key_;
    std::vector<int> chords_;
    std::map<std::string, const Section*> parts_;
    std::vector<LoopRecipe> loops_;
};

}  // namespace loopgen

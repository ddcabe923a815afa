#pragma once
// Measures on rendered loops, taken as a listener or a producer would judge them: how alike two
// loops are, how high a stack of loops peaks, where the energy sits in the spectrum, the pitch
// of a voice against a scale, a kick's fundamental and where hits fall on the grid.
// Everything works on whole loops (periodic signals) at 48 kHz.
#include <cstddef>
#include <string>
#include <vector>

namespace loopcheck {

constexpr double kRate = 48000.0;

// The genres and the effect loops every genre has (besides its deck loop and preview).
inline const std::vector<std::string> kGenres = {"house",   "techno",  "hiphop",    "dnb",
                                                 "trance",  "dubstep", "synthwave", "lofi"};
inline const std::vector<std::string> kEffects = {"bass",    "drums", "drive", "power", "kick", "fx",
                                                  "pulsing", "click", "atmo",  "warp",  "voice", "vox"};

struct Loop {
    std::vector<float> left;
    std::vector<float> right;
    std::size_t frames() const { return left.size(); }
    std::vector<float> mono() const;
};

// What a genre's pattern file says about its timing and key.
struct GenreFacts {
    std::string name;
    int bpm = 0;
    int bars = 0;
    double swing = 0.0;
    int tonic = -1;          // pitch class, -1 when the key is missing
    std::vector<int> scale;  // semitones above the tonic
    long barFrames() const { return bpm > 0 ? 48000L * 60 * 4 / bpm : 0; }
    double sixteenthFrames() const { return static_cast<double>(barFrames()) / 16.0; }
};
GenreFacts readGenreFacts(const std::string& path);

// Empty when the file cannot be read.
Loop readLoop(const std::string& path);

// Zero-lag correlation of the two loops over both channels and the shorter length: 1 for a
// copy, 0 for unrelated material.
double correlation(const Loop& a, const Loop& b);

// The highest sample magnitude of `base` plus any `pads` or fewer of `layers`, every loop at
// `gain` (the app plays every source at 0.5). Exact over all subsets: per frame it adds the
// largest same-signed samples.
double worstStackPeak(const Loop& base, const std::vector<const Loop*>& layers, std::size_t pads, double gain);

// Share of the signal's energy above a frequency (fourth-order high-pass).
double energyShareAbove(const std::vector<float>& mono, double hz);

// Loudness (LUFS) of the loop, and of the loop through a 300 Hz high-pass (a phone's speaker).
double loudness(const Loop& loop);
double loudnessThroughPhoneSpeaker(const Loop& loop);

// Fundamental frequency every 10 ms where the signal is voiced and within 30 dB of its loudest
// frame (YIN); unvoiced frames are left out.
struct Pitch {
    std::size_t frame = 0;  // first sample of the 10 ms frame
    double hz = 0.0;
};
std::vector<Pitch> pitchTrack(const std::vector<float>& mono, double minHz, double maxHz);

// Share of the pitches within `cents` of a note of the scale (tonic pitch class 0-11, scale as
// semitones above the tonic).
double shareOnScale(const std::vector<Pitch>& track, int tonic, const std::vector<int>& scale, double cents);

// Distance in cents from the nearest note of the given pitch classes.
double centsFromNearest(double hz, const std::vector<int>& pitchClasses);

// The fundamental of the loudest low hit: the body's frequency once its pitch has settled.
double kickFundamental(const std::vector<float>& mono);

// Sharp onsets on odd sixteenths, counted by where they fall: on the straight grid or
// `swing` of a step late (each within 40 % of the swing offset, at most 6 ms).
struct GridHits {
    int straight = 0;
    int swung = 0;
};
GridHits oddSixteenthHits(const std::vector<float>& mono, double sixteenthFrames, double swing);

// Over the voiced frames, the mean share of the harmonic energy (first 24 harmonics) that sits
// in the strongest harmonic: near 1 for a whistle, well under a half for a voice.
double strongestHarmonicShare(const std::vector<float>& mono, const std::vector<Pitch>& track);

}  // namespace loopcheck

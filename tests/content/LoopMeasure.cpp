// loop_measure: prints the figures the loop tests judge, per genre, for a producer to read.
//   loop_measure [GENRE...]            (all genres when none is given)
//   loop_measure --stack GENRE FILE    writes the deck loop with all twelve pads, as the app
//                                      plays them (every source at 0.5), as a float WAV
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sndfile.h>
#include <string>
#include <vector>

#include "LoopAnalysis.h"

namespace fs = std::filesystem;
using namespace loopcheck;

namespace {

// Gains below 1e-9 are lifted to it, so silence prints as -180.0 dB instead of minus infinity; a
// gain of 0.5 gives -6.0.
double db(double gain) { return 20.0 * std::log10(std::max(gain, 1e-9)); }

// The deck loop with every pad sounding over it, each source at `gain`, as the app sums them.
Loop stackOf(Loop deck, const std::vector<const Loop*>& pads, float gain)
{
    // The deck is taken by value, so this scales the function's own copy, which is also the
    // result. It has to happen before the pads are added, or they would be scaled twice.
    for (std::size_t i = 0; i < deck.frames(); ++i) {
        deck.left[i] *= gain;
        deck.right[i] *= gain;
    }
    for (const Loop* l : pads)
        for (std::size_t i = 0; i < deck.frames(); ++i) {
            // The index wraps at the pad's own length, so a shorter pad repeats: under a deck of 8
            // frames, a pad of 4 plays twice. The pad must hold at least one frame, because the
            // modulo divides by its length. Nothing is clamped, so the sum can exceed 1.0.
            deck.left[i] += gain * l->left[i % l->frames()];
            deck.right[i] += gain * l->right[i % l->frames()];
        }
    return deck;
}

// Reads the melody and each effect of one genre once, then prints every figure from those same
// loops. The limits and settings echo those in test_loops.cpp, so a change there usually needs one
// here for the printout to stay comparable.
void measure(const std::string& genre)
{
    const fs::path audio = fs::path(QDJ_GENERATED_ASSETS) / "audio";
    const GenreFacts facts = readGenreFacts((fs::path(QDJ_SOURCE_ASSETS) / "loops" / (genre + ".txt")).string());
    const Loop melody = readLoop((audio / (genre + "_melody.wav")).string());
    std::map<std::string, Loop> fx;
    std::vector<const Loop*> layers;
    for (const std::string& e : kEffects) {
        fx[e] = readLoop((audio / (genre + "_" + e + ".wav")).string());
        // These pointers stay valid while later effects are inserted, since a std::map does not
        // move its elements. The list follows the order of kEffects, which the indexed printouts
        // below rely on.
        layers.push_back(&fx[e]);
    }
    std::printf("== %s (%d bpm, swing %.2f)\n", genre.c_str(), facts.bpm, facts.swing);
    std::printf("  correlation with the melody:");
    for (const std::string& e : kEffects)
        std::printf(" %s %.2f", e.c_str(), correlation(melody, fx[e]));
    std::printf("\n  effect pairs over 0.35:");
    double worstPair = 0.0;
    // Starting b after a visits each pair once and never compares a loop with itself.
    for (std::size_t a = 0; a < kEffects.size(); ++a)
        for (std::size_t b = a + 1; b < kEffects.size(); ++b) {
            const double c = correlation(fx[kEffects[a]], fx[kEffects[b]]);
            worstPair = std::max(worstPair, std::fabs(c));
            // This only selects what to list and is stricter than the test, which lets two pads
            // correlate up to 0.6: a pair at 0.50 is printed here and still passes. The sign is
            // ignored when choosing but kept in the printed value.
            if (std::fabs(c) > 0.35)
                std::printf(" %s/%s %.2f", kEffects[a].c_str(), kEffects[b].c_str(), c);
        }
    std::printf("  (worst %.2f)\n", worstPair);
    std::printf("  stack peak dBFS at 0.5 each: melody alone %.1f, worst 4 pads %.1f, 6 pads %.1f, all 12 %.1f\n",
                db(worstStackPeak(melody, {}, 0, 0.5)), db(worstStackPeak(melody, layers, 4, 0.5)),
                db(worstStackPeak(melody, layers, 6, 0.5)), db(worstStackPeak(melody, layers, 12, 0.5)));
    // What each pad adds to the worst six: the stack without it.
    std::printf("  worst six without:");
    for (std::size_t k = 0; k < layers.size(); ++k) {
        std::vector<const Loop*> others = layers;
        // Removing one entry from a fresh copy keeps index k in step with kEffects[k]. The pad
        // whose removal lowers the figure furthest is the one that costs the most headroom.
        others.erase(others.begin() + static_cast<long>(k));
        std::printf(" %s %.1f", kEffects[k].c_str(), db(worstStackPeak(melody, others, 6, 0.5)));
    }
    std::printf("\n  peaks dBFS at 0.5:");
    // The pad itself takes the deck's place with no layers over it, which gives its own peak at
    // half gain.
    for (std::size_t k = 0; k < layers.size(); ++k)
        std::printf(" %s %.1f", kEffects[k].c_str(), db(worstStackPeak(*layers[k], {}, 0, 0.5)));
    std::printf("\n");
    // All twelve sound together: the real sum, not the worst case of signs.
    const Loop all = stackOf(melody, layers, 0.5f);
    double allPeak = 0.0;
    for (std::size_t i = 0; i < all.frames(); ++i)
        allPeak = std::max({allPeak, static_cast<double>(std::fabs(all.left[i])),
                            static_cast<double>(std::fabs(all.right[i]))});
    std::printf("  melody + all twelve: peak %.1f dBFS\n", db(allPeak));
    const std::vector<float> m = melody.mono();
    // The share below 100 Hz is the complement of the share above it. The speaker figure is a
    // difference of two loudness values, so a loss prints as negative; the test accepts down to
    // -3.0.
    std::printf("  melody: %.1f %% above 2 kHz, %.1f %% below 100 Hz, phone speaker %.1f dB\n",
                100.0 * energyShareAbove(m, 2000.0), 100.0 * (1.0 - energyShareAbove(m, 100.0)),
                loudnessThroughPhoneSpeaker(melody) - loudness(melody));
    // Pitch classes run from 0 to 11 and a fifth is seven semitones up, wrapped into the octave: a
    // tonic of 9 gives (9 + 7) % 12 = 4.
    const std::vector<int> tonicAndFifth = {facts.tonic, (facts.tonic + 7) % 12};
    const double f = kickFundamental(fx["kick"].mono());
    std::printf("  kick pad: %.1f Hz, %.0f cents from tonic/fifth\n", f, centsFromNearest(f, tonicAndFifth));
    for (const std::string& v : {std::string("voice"), std::string("vox")}) {
        const std::vector<float> mono = fx[v].mono();
        // The pitch range, like the 30.0 and 5000.0 below, matches the voice test, which wants
        // more than 30 voiced frames, at least 80 % on scale, a strongest harmonic under 75 % and
        // at least 1 % above 5 kHz.
        const std::vector<Pitch> track = pitchTrack(mono, 50.0, 1100.0);
        std::printf("  %s: %zu voiced frames, %.0f %% on scale, strongest harmonic %.0f %%, %.1f %% above 5 kHz\n",
                    v.c_str(), track.size(), 100.0 * shareOnScale(track, facts.tonic, facts.scale, 30.0),
                    100.0 * strongestHarmonicShare(mono, track), 100.0 * energyShareAbove(mono, 5000.0));
    }
    if (facts.swing > 0.0) {
        std::printf("  odd-sixteenth hits straight/swung:");
        for (const std::string& name : {std::string("melody"), std::string("drums"), std::string("click"),
                                        std::string("drive"), std::string("kick")}) {
            // Both branches are lvalues, so the reference binds to the stored loop without a copy.
            // Names other than melody must come from kEffects, since operator[] would insert an
            // empty loop for an unknown one.
            const Loop& l = name == "melody" ? melody : fx[name];
            const GridHits h = oddSixteenthHits(l.mono(), facts.sixteenthFrames(), facts.swing);
            std::printf(" %s %d/%d", name.c_str(), h.straight, h.swung);
        }
        std::printf("\n");
    }
}

}  // namespace

// Returns false if the melody or a pad has no frames, the output cannot be opened, or fewer frames
// are written than asked. All inputs are read before the output is opened, so a missing loop
// leaves an existing file at that path untouched.
bool writeStack(const std::string& genre, const std::string& path)
{
    const fs::path audio = fs::path(QDJ_GENERATED_ASSETS) / "audio";
    const Loop melody = readLoop((audio / (genre + "_melody.wav")).string());
    if (melody.frames() == 0)
        return false;
    std::vector<Loop> pads;
    for (const std::string& e : kEffects) {
        pads.push_back(readLoop((audio / (genre + "_" + e + ".wav")).string()));
        if (pads.back().frames() == 0)
            return false;
    }
    // Addresses are taken only once the vector is complete, because push_back may move its
    // elements. The loop variable below must stay a reference, or each pointer would refer to a
    // temporary copy.
    std::vector<const Loop*> layers;
    for (const Loop& l : pads)
        layers.push_back(&l);
    const Loop all = stackOf(melody, layers, 0.5f);
    SF_INFO info{};
    info.samplerate = static_cast<int>(kRate);
    info.channels = 2;
    // Float samples keep peaks above full scale, which the sum of thirteen sources can reach; an
    // integer format would clip them.
    info.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> pcm(all.frames() * 2);
    for (std::size_t i = 0; i < all.frames(); ++i) {
        pcm[2 * i] = all.left[i];
        pcm[2 * i + 1] = all.right[i];
    }
    // The count is in frames, not samples, so it is half the size of pcm. The result is stored
    // first so that the file is closed on success and failure alike.
    const bool written = sf_writef_float(file, pcm.data(), static_cast<sf_count_t>(all.frames())) ==
                         static_cast<sf_count_t>(all.frames());
    sf_close(file);
    return written;
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--stack") {
        if (writeStack(argv[2], argv[3]))
            return 0;
        std::fprintf(stderr, "loop_measure: cannot write the %s stack to %s\n", argv[2], argv[3]);
        return 1;
    }
    // Without the --stack form, every argument is taken as a genre name.
    std::vector<std::string> genres(argv + 1, argv + argc);
    if (genres.empty())
        genres = kGenres;
    for (const std::string& g : genres)
        measure(g);
    return 0;
}

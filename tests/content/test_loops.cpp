// The generated genre loops: every loop of a genre is the same whole number of bars, wraps
// without a click, and sits at its loudness with headroom for mixing.
#include <gtest/gtest.h>

#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LoopAnalysis.h"

namespace fs = std::filesystem;
using loopcheck::GenreFacts;
using loopcheck::kEffects;
using loopcheck::kGenres;

namespace {

const fs::path AUDIO = fs::path(QDJ_GENERATED_ASSETS) / "audio";
const fs::path PATTERNS = fs::path(QDJ_SOURCE_ASSETS) / "loops";

GenreFacts readTiming(const std::string& genre) { return loopcheck::readGenreFacts((PATTERNS / (genre + ".txt")).string()); }

struct Clip {
    SF_INFO info{};
    std::vector<short> pcm;  // interleaved stereo
    long frames() const { return static_cast<long>(info.frames); }
};

Clip readClip(const fs::path& path)
{
    Clip clip;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &clip.info);
    if (!file)
        return clip;
    clip.pcm.resize(static_cast<std::size_t>(clip.info.frames * clip.info.channels));
    sf_readf_short(file, clip.pcm.data(), clip.info.frames);
    sf_close(file);
    return clip;
}

std::vector<std::string> clipNames(const std::string& genre)
{
    std::vector<std::string> names = {genre + "_melody", genre + "_preview"};
    for (const std::string& e : kEffects)
        names.push_back(genre + "_" + e);
    return names;
}

class GenreLoops : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(AUDIO))
            GTEST_SKIP() << "no generated audio in " << AUDIO << " (built with QDJ_GENERATE_AUDIO=OFF)";
    }
};

TEST_F(GenreLoops, EveryGenreHasItsPatternFileAndAllFourteenLoops)
{
    for (const std::string& genre : kGenres) {
        ASSERT_TRUE(fs::exists(PATTERNS / (genre + ".txt"))) << genre;
        for (const std::string& name : clipNames(genre))
            EXPECT_TRUE(fs::exists(AUDIO / (name + ".wav"))) << name;
    }
    EXPECT_EQ(readTiming("dnb").name, "Drum & Bass");
    EXPECT_EQ(readTiming("hiphop").name, "Hip-Hop");
}

TEST_F(GenreLoops, AllLoopsOfAGenreAreTheSameWholeNumberOfBars)
{
    for (const std::string& genre : kGenres) {
        SCOPED_TRACE(genre);
        const GenreFacts t = readTiming(genre);
        ASSERT_GT(t.bpm, 0);
        ASSERT_GT(t.bars, 0);
        // A bar must be whole samples, or no loop could be exact.
        ASSERT_EQ(48000L * 60 * 4 % t.bpm, 0);
        const long expected = t.barFrames() * t.bars;
        for (const std::string& name : clipNames(genre)) {
            SCOPED_TRACE(name);
            const Clip clip = readClip(AUDIO / (name + ".wav"));
            ASSERT_FALSE(clip.pcm.empty());
            EXPECT_EQ(clip.info.samplerate, 48000);
            EXPECT_EQ(clip.info.channels, 2);
            EXPECT_EQ(clip.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            if (name == genre + "_preview") {
                EXPECT_GT(clip.frames(), 0);
                EXPECT_EQ(clip.frames() % t.barFrames(), 0) << "the preview is whole bars";
                EXPECT_LE(clip.frames(), expected);
            } else {
                EXPECT_EQ(clip.frames(), expected);
            }
        }
    }
}

// The step across the seam (last frame to first) must look like any other step of the signal:
// no larger than its 99.9th percentile.
TEST_F(GenreLoops, EveryLoopWrapsWithoutAClick)
{
    for (const std::string& genre : kGenres) {
        for (const std::string& name : clipNames(genre)) {
            SCOPED_TRACE(name);
            const Clip clip = readClip(AUDIO / (name + ".wav"));
            ASSERT_GT(clip.frames(), 1000);
            for (int c = 0; c < 2; ++c) {
                std::vector<int> steps;
                steps.reserve(static_cast<std::size_t>(clip.frames()));
                auto at = [&](long i) { return static_cast<int>(clip.pcm[static_cast<std::size_t>(2 * i + c)]); };
                for (long i = 0; i + 1 < clip.frames(); ++i)
                    steps.push_back(std::abs(at(i + 1) - at(i)));
                const auto k = static_cast<std::size_t>(static_cast<double>(steps.size()) * 0.999);
                std::nth_element(steps.begin(), steps.begin() + static_cast<long>(k), steps.end());
                const int typicalLarge = steps[k];
                const int seam = std::abs(at(0) - at(clip.frames() - 1));
                EXPECT_LE(seam, typicalLarge) << "channel " << c;
            }
        }
    }
}

TEST_F(GenreLoops, LoudnessAndTruePeakLeaveHeadroomForTheMix)
{
    for (const std::string& genre : kGenres) {
        for (const std::string& name : clipNames(genre)) {
            SCOPED_TRACE(name);
            const Clip clip = readClip(AUDIO / (name + ".wav"));
            ASSERT_FALSE(clip.pcm.empty());
            ebur128_state* st = ebur128_init(2, 48000, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
            ASSERT_NE(st, nullptr);
            ebur128_add_frames_short(st, clip.pcm.data(), static_cast<std::size_t>(clip.frames()));
            double lufs = 0.0, left = 0.0, right = 0.0;
            ebur128_loudness_global(st, &lufs);
            ebur128_true_peak(st, 0, &left);
            ebur128_true_peak(st, 1, &right);
            ebur128_destroy(&st);
            const double peakDb = 20.0 * std::log10(std::max({left, right, 1e-9}));
            const bool deckLoop = name == genre + "_melody" || name == genre + "_preview";
            if (deckLoop) {
                EXPECT_NEAR(lufs, -14.0, 1.0);
            } else {
                EXPECT_GE(lufs, -22.5);
                EXPECT_LE(lufs, -18.0);
            }
            EXPECT_LE(peakDb, -1.0);
        }
    }
}

// ---- how the loops sound together ------------------------------------------------------------

// One genre's deck loop and its twelve effect loops, read once for the checks below.
struct GenreSet {
    std::string genre;
    GenreFacts facts;
    loopcheck::Loop melody;
    std::vector<loopcheck::Loop> effects;  // in the order of kEffects
    loopcheck::Loop effect(const std::string& kind) const
    {
        return effects[static_cast<std::size_t>(std::find(kEffects.begin(), kEffects.end(), kind) - kEffects.begin())];
    }
};

class GenreSound : public GenreLoops, public ::testing::WithParamInterface<std::string> {
protected:
    GenreSet load() const
    {
        GenreSet set;
        set.genre = GetParam();
        set.facts = readTiming(set.genre);
        set.melody = loopcheck::readLoop((AUDIO / (set.genre + "_melody.wav")).string());
        for (const std::string& e : kEffects)
            set.effects.push_back(loopcheck::readLoop((AUDIO / (set.genre + "_" + e + ".wav")).string()));
        return set;
    }
};

double dbfs(double gain) { return 20.0 * std::log10(std::max(gain, 1e-9)); }

// A pad must add a layer the deck does not already play: a copy of the deck's bass or kick
// would only make it louder (and clip), and two pads alike are one pad twice.
TEST_P(GenreSound, EveryPadAddsALayerOfItsOwn)
{
    const GenreSet set = load();
    for (std::size_t a = 0; a < kEffects.size(); ++a) {
        ASSERT_GT(set.effects[a].frames(), 0u) << kEffects[a];
        EXPECT_LT(std::fabs(loopcheck::correlation(set.melody, set.effects[a])), 0.35) << kEffects[a] << " vs melody";
        for (std::size_t b = a + 1; b < kEffects.size(); ++b)
            EXPECT_LT(std::fabs(loopcheck::correlation(set.effects[a], set.effects[b])), 0.6)
                << kEffects[a] << " vs " << kEffects[b];
    }
}

// Every source plays at 0.5. The deck with any six pads stays under full scale before the
// master limiter, all twelve within 3 dB over it (the limiter's share); both in the worst case
// of signs over every frame.
TEST_P(GenreSound, StacksOfPadsLeaveHeadroomBeforeTheLimiter)
{
    const GenreSet set = load();
    std::vector<const loopcheck::Loop*> layers;
    for (const loopcheck::Loop& e : set.effects)
        layers.push_back(&e);
    EXPECT_LE(dbfs(loopcheck::worstStackPeak(set.melody, layers, 6, 0.5)), 0.0) << "any six pads";
    EXPECT_LE(dbfs(loopcheck::worstStackPeak(set.melody, layers, 12, 0.5)), 3.0) << "all twelve";
}

// The deck loop reaches a phone's small speaker: a tenth of its energy above 2 kHz, and it
// loses at most 3 dB of loudness through a 300 Hz high-pass.
TEST_P(GenreSound, DeckLoopHasPresenceOnASmallSpeaker)
{
    const GenreSet set = load();
    EXPECT_GE(loopcheck::energyShareAbove(set.melody.mono(), 2000.0), 0.10);
    EXPECT_GE(loopcheck::loudnessThroughPhoneSpeaker(set.melody) - loopcheck::loudness(set.melody), -3.0);
}

// Spoken and sung chops are in key and sound like a voice: no partial takes three quarters of the
// energy (a whistle puts nine tenths in one; a voice singing high puts half to two thirds in
// the harmonic on its strongest formant), and there is breath and sibilance above 5 kHz.
TEST_P(GenreSound, VoicesSingAndSpeakInKey)
{
    const GenreSet set = load();
    ASSERT_GE(set.facts.tonic, 0);
    for (const std::string kind : {"voice", "vox"}) {
        SCOPED_TRACE(kind);
        const std::vector<float> mono = set.effect(kind).mono();
        const std::vector<loopcheck::Pitch> track = loopcheck::pitchTrack(mono, 50.0, 1100.0);
        ASSERT_GT(track.size(), 30u) << "hardly a voiced frame";
        EXPECT_GE(loopcheck::shareOnScale(track, set.facts.tonic, set.facts.scale, 30.0), 0.8);
        EXPECT_LT(loopcheck::strongestHarmonicShare(mono, track), 0.75);
        EXPECT_GE(loopcheck::energyShareAbove(mono, 5000.0), 0.01);
    }
}

// The kick pad's body sounds on the tonic or the fifth, so it does not beat against the bass.
TEST_P(GenreSound, KickPadIsTunedToTheKey)
{
    const GenreSet set = load();
    const double hz = loopcheck::kickFundamental(set.effect("kick").mono());
    ASSERT_GT(hz, 30.0);
    EXPECT_LE(loopcheck::centsFromNearest(hz, {set.facts.tonic, (set.facts.tonic + 7) % 12}), 30.0) << hz << " Hz";
}

// A swung genre swings every loop: a straight hit beside swung ones flams.
TEST_P(GenreSound, SwungGenresSwingEveryLoop)
{
    const GenreSet set = load();
    if (set.facts.swing <= 0.0)
        return;  // a straight genre: nothing to check (not a skip, which means "could not run here")
    std::vector<std::pair<std::string, const loopcheck::Loop*>> loops = {{"melody", &set.melody}};
    for (std::size_t i = 0; i < kEffects.size(); ++i)
        // The atmosphere and effect loops hold sweeps and random vinyl crackle, not a groove.
        if (kEffects[i] != "atmo" && kEffects[i] != "fx")
            loops.push_back({kEffects[i], &set.effects[i]});
    for (const auto& [name, loop] : loops) {
        const loopcheck::GridHits hits = loopcheck::oddSixteenthHits(loop->mono(), set.facts.sixteenthFrames(), set.facts.swing);
        // A little crackle in a deck loop lands near the straight grid by chance.
        EXPECT_LE(hits.straight, std::max(1, (hits.straight + hits.swung) / 5))
            << name << ": " << hits.straight << " straight, " << hits.swung << " swung";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryGenre, GenreSound, ::testing::ValuesIn(kGenres),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

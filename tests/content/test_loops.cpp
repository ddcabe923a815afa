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

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> GENRES = {"house", "techno", "hiphop", "dnb",
                                         "trance", "dubstep", "synthwave", "lofi"};
const std::vector<std::string> EFFECTS = {"bass",    "drums", "drive", "power", "kick", "fx",
                                          "pulsing", "click", "atmo",  "warp",  "voice", "vox"};

const fs::path AUDIO = fs::path(QDJ_GENERATED_ASSETS) / "audio";
const fs::path PATTERNS = fs::path(QDJ_SOURCE_ASSETS) / "loops";

struct Timing {
    std::string name;
    int bpm = 0;
    int bars = 0;
    long barFrames() const { return 48000L * 60 * 4 / bpm; }
};

// Reads the genre's display name, tempo and bar count from its pattern file.
Timing readTiming(const std::string& genre)
{
    std::ifstream in(PATTERNS / (genre + ".txt"));
    Timing t;
    std::string line, section;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        if (line.find('[') != std::string::npos) {
            section = line;
            continue;
        }
        const auto eq = line.find('=');
        if (section.find("[genre]") == std::string::npos || eq == std::string::npos)
            continue;
        std::istringstream key(line.substr(0, eq)), value(line.substr(eq + 1));
        std::string k;
        key >> k;
        if (k == "tempo")
            value >> t.bpm;
        else if (k == "bars")
            value >> t.bars;
        else if (k == "name")
            std::getline(value >> std::ws, t.name);
    }
    return t;
}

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
    for (const std::string& e : EFFECTS)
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
    for (const std::string& genre : GENRES) {
        ASSERT_TRUE(fs::exists(PATTERNS / (genre + ".txt"))) << genre;
        for (const std::string& name : clipNames(genre))
            EXPECT_TRUE(fs::exists(AUDIO / (name + ".wav"))) << name;
    }
    EXPECT_EQ(readTiming("dnb").name, "Drum & Bass");
    EXPECT_EQ(readTiming("hiphop").name, "Hip-Hop");
}

TEST_F(GenreLoops, AllLoopsOfAGenreAreTheSameWholeNumberOfBars)
{
    for (const std::string& genre : GENRES) {
        SCOPED_TRACE(genre);
        const Timing t = readTiming(genre);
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
    for (const std::string& genre : GENRES) {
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
    for (const std::string& genre : GENRES) {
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
                EXPECT_GE(lufs, -21.0);
                EXPECT_LE(lufs, -17.0);
            }
            EXPECT_LE(peakDb, -1.0);
        }
    }
}

}  // namespace

// The generated interface sounds: every sound of the list exists, is short and silent at both
// ends, at its peak level; the menu music loop is whole beats long, wraps without a click and
// sits at its loudness. The list itself names every sound the program plays.
#include <gtest/gtest.h>

#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "InterfaceSounds.h"
#include "audio/InterfaceSoundNames.h"

namespace fs = std::filesystem;

namespace {

const fs::path AUDIO = fs::path(QDJ_GENERATED_ASSETS) / "audio";
const std::string LIST = std::string(QDJ_SOURCE_ASSETS) + "/sounds/interface.txt";

// at() steps by two samples per frame whatever info.channels holds, so the callers assert two
// channels before they use it.
struct Clip {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved stereo
    long frames() const { return static_cast<long>(info.frames); }
    float at(long frame, int channel) const { return samples[static_cast<std::size_t>(frame * 2 + channel)]; }
};

// A file that cannot be opened yields a clip with no samples rather than an error, and the channel
// assertion in each test then reports it.
Clip readClip(const fs::path& path) {
    Clip clip;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &clip.info);
    if (!file) return clip;
    clip.samples.resize(static_cast<std::size_t>(clip.info.frames * clip.info.channels));
    sf_readf_float(file, clip.samples.data(), clip.info.frames);
    sf_close(file);
    return clip;
}

// Full scale is 0 dB, so a largest magnitude of 0.5 gives about -6.02. A silent or empty clip
// gives minus infinity, which fails the comparison with any listed level.
double peakDb(const Clip& clip) {
    float peak = 0;
    for (float s : clip.samples) peak = std::max(peak, std::fabs(s));
    return 20 * std::log10(peak);
}

class InterfaceSoundFiles : public ::testing::Test {
protected:
    // One known file stands for the whole generated set: without it the fixture skips each of its
    // tests instead of failing them. The list is read only after that check.
    void SetUp() override {
        if (!fs::exists(AUDIO / "ui_click.wav"))
            GTEST_SKIP() << "no generated audio in " << AUDIO << " (built with QDJ_GENERATE_AUDIO=OFF)";
        list = loopgen::InterfaceSounds::readList(LIST);
    }
    std::vector<loopgen::InterfaceSound> list;
};

// The check runs one way: each name in ALL must be in the list, while a listed sound that ALL
// lacks goes unreported.
TEST(InterfaceSoundList, NamesEverySoundTheProgramPlays) {
    std::set<std::string> listed;
    for (const auto& s : loopgen::InterfaceSounds::readList(LIST)) listed.insert(s.name);
    for (const char* name : InterfaceSoundNames::ALL) EXPECT_TRUE(listed.count(name)) << name;
}

// Each text must make readList throw, with the given fragment somewhere in the message. The second
// case shows that comment lines count towards the reported line number, since its fault is
// expected at 2.
TEST(InterfaceSoundList, MalformedLinesAreRefusedWithTheirPlace) {
    const fs::path file = fs::temp_directory_path() / "qdj_bad_sounds.txt";
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"a click\n", ":1: expected"},
        {"# fine\na click peak -6 extra\n", ":2: expected"},
        {"a whistle peak -6\n", "unknown recipe 'whistle'"},
        {"a click loud -6\n", "level must be"},
        {"a click peak 3\n", "out of range"},
        {"a click peak -6\na pad_on peak -6\n", "'a' is listed twice"},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // readList opens the file. Opening it again also truncates the previous case.
        std::ofstream(file) << c.text;
        try {
            loopgen::InterfaceSounds::readList(file.string());
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    fs::remove(file);
}

TEST_F(InterfaceSoundFiles, OneShotsAreShortAtTheirPeakAndSilentAtBothEnds) {
    for (const auto& sound : list) {
        if (sound.level != loopgen::InterfaceSound::Level::Peak) continue;
        SCOPED_TRACE(sound.name);
        const Clip clip = readClip(AUDIO / (sound.name + ".wav"));
        ASSERT_EQ(clip.info.channels, 2);
        EXPECT_EQ(clip.info.samplerate, 48000);
        const double seconds = static_cast<double>(clip.frames()) / 48000;
        EXPECT_GT(seconds, 0.03);
        EXPECT_LT(seconds, 0.8) << "an interface sound must not hold up the next one";
        EXPECT_NEAR(peakDb(clip), sound.db, 0.2);
        // 2e-3 is about -54 dB of full scale, small enough that starting from or stopping into
        // silence makes no audible jump.
        for (int c = 0; c < 2; ++c) {
            EXPECT_LT(std::fabs(clip.at(0, c)), 2e-3) << "starts on a step";
            EXPECT_LT(std::fabs(clip.at(clip.frames() - 1, c)), 2e-3) << "ends on a step";
        }
    }
}

TEST_F(InterfaceSoundFiles, TheMenuLoopIsWholeBeatsAtItsLoudnessAndWrapsWithoutAClick) {
    for (const auto& sound : list) {
        if (sound.level != loopgen::InterfaceSound::Level::Lufs) continue;
        SCOPED_TRACE(sound.name);
        const Clip clip = readClip(AUDIO / (sound.name + ".wav"));
        ASSERT_EQ(clip.info.channels, 2);
        // The division is cut to whole frames. At 120 beats per minute a beat would be 24000
        // frames, and the length below assumes four beats to a bar.
        const long beat = 48000L * 60 / loopgen::InterfaceSounds::LOOP_BPM;
        EXPECT_EQ(clip.frames(), beat * 4 * loopgen::InterfaceSounds::LOOP_BARS);

        // Both modes must be requested here, because the integrated loudness and the true peak are
        // each queried from this state after all frames are added.
        ebur128_state* st = ebur128_init(2, 48000, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
        ebur128_add_frames_float(st, clip.samples.data(), static_cast<std::size_t>(clip.frames()));
        double lufs = 0, left = 0, right = 0;
        ebur128_loudness_global(st, &lufs);
        ebur128_true_peak(st, 0, &left);
        ebur128_true_peak(st, 1, &right);
        ebur128_destroy(&st);
        EXPECT_NEAR(lufs, sound.db, 0.3);
        // The library returns true peaks as linear values, so the louder channel is converted to
        // dB before it meets the ceiling.
        EXPECT_LE(20 * std::log10(std::max(left, right)), -0.9);

        // The step across the seam looks like any other step of the signal.
        for (int c = 0; c < 2; ++c) {
            std::vector<float> steps;
            for (long i = 1; i < clip.frames(); ++i) steps.push_back(std::fabs(clip.at(i, c) - clip.at(i - 1, c)));
            // Only the element at this index is sure to be in its sorted place, which is enough to
            // read the 99.9th percentile. With 479999 steps the index is 479519, leaving 479
            // positions above it, so a few extreme steps cannot loosen the limit.
            std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() * 999 / 1000), steps.end());
            const float typicalLarge = steps[steps.size() * 999 / 1000];
            EXPECT_LE(std::fabs(clip.at(0, c) - clip.at(clip.frames() - 1, c)), typicalLarge) << "channel " << c;
        }
    }
}

}  // namespace

// The loop generator: its pattern language and the DSP that keeps loops seamless and level.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <memory>
#include <string>

#include <unistd.h>

#include "Audio.h"
#include "DrumSynth.h"
#include "Genre.h"
#include "LoopAnalysis.h"
#include "LoopRenderer.h"
#include "Loudness.h"
#include "Sequencer.h"
#include "Warp.h"

namespace fs = std::filesystem;
using namespace loopgen;

namespace {

// A genre file with the given [genre] extras and one part `p`, used by every loop.
class PatternFixture : public ::testing::Test {
protected:
    std::unique_ptr<Genre> load(const std::string& genreExtra, const std::string& part)
    {
        const fs::path path = fs::temp_directory_path() / ("loopgen_test_" + std::to_string(::getpid()) + ".txt");
        std::ofstream out(path);
        out << "[genre]\nid = t\nname = T\ntempo = 120\nbars = 2\nkey = C major\n" << genreExtra
            << "\n[part p]\n" << part << "\n";
        for (const std::string& kind : loopKinds())
            out << "[loop " << kind << "]\nparts = p\n";
        out.close();
        auto genre = std::make_unique<Genre>(PatternFile::load(path.string()));
        fs::remove(path);
        return genre;
    }
    std::vector<NoteEvent> events(const Genre& g, const std::string& name = "p")
    {
        const LoopContext loop{g.barFrames() * g.bars(), 0, g.bars()};
        return Sequencer(g, loop).events(g.part(name), 1.0);
    }
};

TEST_F(PatternFixture, NotesBecomePitchesWithHoldsAndOctaveMarks)
{
    const auto g = load("", "source = synth saw\nnotes = 1 - 3 . 5' . 8, .");
    const std::vector<NoteEvent> e = events(*g);
    ASSERT_EQ(e.size(), 16u);  // four notes a bar, pattern repeated over two bars
    const long step = 6000;    // a sixteenth at 120 bpm
    struct { long start, length; int pitch; } expected[] = {
        {0, 2 * step, 60}, {2 * step, step, 64}, {4 * step, step, 79}, {6 * step, step, 60}, {8 * step, 2 * step, 60}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(e[i].start, expected[i].start) << i;
        EXPECT_EQ(e[i].length, expected[i].length) << i;
        EXPECT_EQ(e[i].pitch, expected[i].pitch) << i;
    }
}

TEST_F(PatternFixture, FollowingTheChordMovesDegreesToItsRootNearTheTonic)
{
    const auto g = load("chords = 1 5", "source = synth saw\nfollow = chord\nnotes = 1 . . . 3 . . . . . . . . . . .");
    const std::vector<NoteEvent> e = events(*g);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].pitch, 60);  // C on the I chord
    EXPECT_EQ(e[1].pitch, 64);
    EXPECT_EQ(e[2].pitch, 55);  // G below the tonic on the V chord, not a fifth above
    EXPECT_EQ(e[3].pitch, 59);
}

TEST_F(PatternFixture, ChordHitsStackDegreesFoldedIntoOneOctave)
{
    const auto g = load("chords = 1 5", "source = synth saw\nchord = 1 3 5\npattern = X--- .... .... ....");
    const std::vector<NoteEvent> e = events(*g);
    ASSERT_EQ(e.size(), 6u);
    std::vector<int> second;
    for (const NoteEvent& n : e) {
        if (n.start == g->barFrames())
            second.push_back(n.pitch);
        EXPECT_EQ(n.length, 4 * 6000);
    }
    EXPECT_EQ(second, (std::vector<int>{62, 67, 71}));  // G B D within C4..B4
}

TEST_F(PatternFixture, SwingDelaysEverySecondSixteenth)
{
    const auto g = load("swing = 0.25", "source = drum hat\npattern = xx..");
    const std::vector<NoteEvent> e = events(*g);
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e[0].start, 0);
    EXPECT_EQ(e[1].start, 6000 + 1500);
}

// A 32nd roll in a swung genre follows the swung sixteenths, or it would flam against them.
TEST_F(PatternFixture, SwingCarriesOverToFinerGrids)
{
    const auto g = load("swing = 0.25", "source = drum hat\nrate = 32\npattern = xxxx");
    const std::vector<NoteEvent> e = events(*g);
    ASSERT_GE(e.size(), 5u);
    // 32nds of 3000 frames; the second sixteenth of the eighth starts at 6000 + 1500 as above.
    const long expected[] = {0, 3750, 7500, 9750, 12000};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(e[i].start, expected[i]) << i;
}

TEST_F(PatternFixture, MistakesInAPatternFileAreReportedWithTheirLine)
{
    // A pattern that does not fit the bars would drift against the other parts.
    const auto drifting = load("", "source = drum hat\npattern = x....");
    EXPECT_THROW(events(*drifting), std::runtime_error);

    // A misspelt setting is reported once rendering has read everything it knows.
    const auto typo = load("", "source = synth saw\nnotes = 1 . . .\ncutof = 300");
    events(*typo);
    try {
        typo->checkAllUsed();
        FAIL() << "an unknown key passed";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(":11: 'cutof'"), std::string::npos) << error.what();
    }
}

TEST_F(PatternFixture, SharpKeysAreNotTakenForComments)
{
    const auto g = load("", "source = synth saw\nnotes = 1 . . . # a comment");
    EXPECT_EQ(events(*g).size(), 8u);
    EXPECT_EQ(MusicalKey::parse("F# minor").pitch(1, 4), 66);
    EXPECT_EQ(MusicalKey::parse("F# minor").pitch(3, 4), 69);
}

TEST(MusicalKeys, NearestNoteOfTheScale)
{
    const MusicalKey g = MusicalKey::parse("G minor");
    EXPECT_NEAR(g.nearestNote(480.0), 466.16, 0.01);  // Bb4, not the B outside the key
    EXPECT_NEAR(g.nearestNote(300.0), 293.66, 0.01);  // D4
    EXPECT_NEAR(g.nearestNote(98.0), 98.0, 0.01);     // G2 itself
}

// Every kick of every genre, deck loops and pads alike, sounds on its key's tonic or fifth:
// a kick a few semitones off beats against the bass and muddies the low end.
TEST(GenreKicks, EveryKickIsTunedToItsGenresTonicOrFifth)
{
    int kicks = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(QDJ_SOURCE_ASSETS) / "loops")) {
        const Genre genre(PatternFile::load(entry.path().string()));
        const int tonic = genre.key().pitch(1, 4) % 12;
        const int fifth = genre.key().pitch(5, 4) % 12;
        for (const LoopRecipe& loop : genre.loops())
            for (const PartRef& ref : loop.parts) {
                const Section& part = genre.part(ref.name);
                const std::vector<std::string> source = part.words("source");
                if (source.size() < 2 || source[0] != "drum" || source[1].rfind("kick", 0) != 0)
                    continue;
                SCOPED_TRACE(genre.id() + " " + ref.name);
                EXPECT_TRUE(part.has("note")) << "a kick names the degree it sounds on";
                const std::vector<float> hit = DrumSynth::render(source[1], LoopRenderer::drumSettings(genre, part));
                const double hz = loopcheck::kickFundamental(hit);
                EXPECT_LE(loopcheck::centsFromNearest(hz, {tonic, fifth}), 30.0) << hz << " Hz";
                ++kicks;
            }
    }
    EXPECT_GT(kicks, 0);
}

TEST(LoopDsp, TailFoldsBackOntoTheStart)
{
    Stereo s(12);
    s.left[10] = 1.0f;
    s.right[11] = 0.5f;
    wrapTail(s, 8);
    ASSERT_EQ(s.frames(), 8u);
    EXPECT_FLOAT_EQ(s.left[2], 1.0f);
    EXPECT_FLOAT_EQ(s.right[3], 0.5f);
}

// Every edit's crossfades sum to one: a steady signal stays steady, so no edit can click.
TEST(LoopDsp, WarpEditsLeaveASteadySignalSteady)
{
    Stereo s(48000);
    for (std::size_t i = 0; i < s.frames(); ++i)
        s.left[i] = s.right[i] = 0.5f;
    Warp::apply(s, ".srSudh.", 6000.0);
    for (std::size_t i = 0; i < s.frames(); ++i)
        ASSERT_NEAR(s.left[i], 0.5f, 1e-4f) << "frame " << i;
}

TEST(LoopDsp, LevelStageReachesItsLoudnessUnderTheTruePeakCeiling)
{
    // Kick-like bursts: a peaky loop that needs the limiter at -14 LUFS.
    Stereo s(96000);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = static_cast<double>(i % 24000) / SAMPLE_RATE;
        s.left[i] = s.right[i] = static_cast<float>(std::sin(2.0 * PI * 60.0 * t) * std::exp(-t / 0.08));
    }
    for (double target : {-14.0, -19.0}) {
        Stereo loop = s;
        Loudness::normalise(loop, target, -1.0);
        const LoudnessFigures f = Loudness::measure(loop, true);
        EXPECT_NEAR(f.integrated, target, 0.1);
        EXPECT_LE(f.truePeak, -1.0);
        // The limiter treats the loop as periodic: the seam stays as smooth as the signal.
        EXPECT_LT(std::fabs(loop.left[0] - loop.left[loop.frames() - 1]), 0.02f);
    }
}

// Lone clicks cannot be -14 LUFS under -1 dBTP without crushing them into a square wave: the
// level stage says so instead of writing the crushed loop.
TEST(LoopDsp, LevelStageRefusesALoopThatWouldNeedHeavyLimiting)
{
    Stereo s(96000);
    for (std::size_t i = 0; i < s.frames(); i += 24000)
        s.left[i] = s.right[i] = 1.0f;
    try {
        Loudness::normalise(s, -14.0, -1.0);
        FAIL() << "a crushed loop passed";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("limiting"), std::string::npos) << error.what();
    }
}

}  // namespace

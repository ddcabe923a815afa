/*
 * Turns a parsed pattern file into a checked genre and answers questions about its key and chords.
 * The constructor goes through the sections twice: first to find the genre section and index the
 * parts, then to build the loops, which may name parts placed after them and take defaults from
 * the genre. The parts map and the loop recipes point at sections inside the file the genre owns,
 * so that file must stay unchanged for as long as they are used.
 */
#include "Genre.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "Audio.h"

namespace loopgen {

const std::vector<std::string>& loopKinds()
{
    // The order matters: the constructor compares a file's loops with this list element by
    // element.
    static const std::vector<std::string> kinds = {"melody", "preview", "bass",    "drums", "drive",
                                                   "power",  "kick",    "fx",      "pulsing", "click",
                                                   "atmo",   "warp",    "voice",   "vox"};
    return kinds;
}

// Anything other than the two named kinds counts as an effect, even an unknown name. The result
// decides a loop's default loudness and whether its ceiling is left open.
bool isEffectKind(const std::string& kind) { return kind != "melody" && kind != "preview"; }

namespace {

// Integer division in C++ rounds towards zero, but degrees below the tonic must round down: -1
// over 7 gives -1 here, not 0. The divisor must be positive.
int floorDiv(int a, int b) { return (a >= 0) ? a / b : -((-a + b - 1) / b); }

}  // namespace

MusicalKey MusicalKey::parse(const std::string& text)
{
    // Takes the first two words; a missing one stays empty and fails its lookup below. Names are
    // case-sensitive.
    std::istringstream in(text);
    std::string tonic, mode;
    in >> tonic >> mode;
    static const std::map<std::string, int> names = {
        {"C", 0}, {"C#", 1}, {"Db", 1}, {"D", 2}, {"D#", 3}, {"Eb", 3}, {"E", 4}, {"F", 5},
        {"F#", 6}, {"Gb", 6}, {"G", 7}, {"G#", 8}, {"Ab", 8}, {"A", 9}, {"A#", 10}, {"Bb", 10}, {"B", 11}};
    static const std::map<std::string, std::vector<int>> modes = {
        {"major", {0, 2, 4, 5, 7, 9, 11}},      {"minor", {0, 2, 3, 5, 7, 8, 10}},
        {"dorian", {0, 2, 3, 5, 7, 9, 10}},     {"phrygian", {0, 1, 3, 5, 7, 8, 10}},
        {"mixolydian", {0, 2, 4, 5, 7, 9, 10}}, {"lydian", {0, 2, 4, 6, 7, 9, 11}},
        {"harmonic", {0, 2, 3, 5, 7, 8, 11}}};
    const auto t = names.find(tonic);
    const auto m = modes.find(mode);
    if (t == names.end() || m == modes.end())
        throw std::invalid_argument("expected a key such as 'F minor', got '" + text + "'");
    MusicalKey key;
    key.tonic_ = t->second;
    key.scale_ = m->second;
    return key;
}

int MusicalKey::pitch(int degree, int octave) const
{
    // Degrees count from 1, so they are shifted to 0 before being split into whole octaves and a
    // step from 0 to 6. In C major, octave 4, degree 0 becomes octave -1 and step 6, giving 60 +
    // 11 - 12 = 59, and degree 8 gives 72. The scale must hold seven steps, so the key has to come
    // from parse.
    const int index = degree - 1;
    const int octaves = floorDiv(index, 7);
    const int step = index - octaves * 7;
    return 12 * (octave + 1) + tonic_ + scale_[static_cast<std::size_t>(step)] + 12 * octaves;
}

double MusicalKey::nearestNote(double hz) const
{
    // A fractional MIDI note, so distances are measured in semitones rather than Hz. The frequency
    // must be above zero. In C major, 450 Hz is about 69.39 and lands on 69, which is 440 Hz.
    const double wanted = 69.0 + 12.0 * std::log2(hz / 440.0);
    double best = 0.0;
    for (int octave = -1; octave <= 9; ++octave)
        for (int degree = 1; degree <= 7; ++degree) {
            const int note = pitch(degree, octave);
            // The first candidate seeds the search. Candidates rise in pitch and only a strictly
            // closer one replaces the best, so a tie goes to the lower note.
            if (octave == -1 && degree == 1)
                best = note;
            if (std::fabs(note - wanted) < std::fabs(best - wanted))
                best = note;
        }
    return midiToHz(best);
}

Genre::Genre(PatternFile file) : file_(std::move(file))
{
    const Section* genre = nullptr;
    for (const Section& s : file_.sections()) {
        if (s.kind() == "genre") {
            if (genre)
                s.failSection("a second [genre] section");
            genre = &s;
        } else if (s.kind() == "part") {
            if (s.name().empty())
                s.failSection("a part needs a name");
            // emplace does not replace an existing entry; its false result is what reveals a
            // duplicate name.
            if (!parts_.emplace(s.name(), &s).second)
                s.failSection("a second part with this name");
        } else if (s.kind() != "loop") {
            s.failSection("unknown section kind (genre, part or loop)");
        }
    }
    if (!genre)
        throw std::runtime_error(file_.path() + ": no [genre] section");

    id_ = genre->required("id");
    name_ = genre->required("name");
    bpm_ = static_cast<int>(genre->number("tempo", 120));
    // A beat and a sixteenth must both be whole samples, so every loop is exact to the sample.
    if (bpm_ <= 0 || (SAMPLE_RATE * 60 / 4) % bpm_ != 0)
        genre->fail("tempo", "a sixteenth note must be a whole number of samples at 48 kHz "
                             "(e.g. 80, 90, 100, 120, 125, 128, 144, 150, 160)");
    // Four beats to the bar: 120 BPM gives 96000 frames and 125 gives 92160, both exact thanks to
    // the check above.
    barFrames_ = static_cast<long>(SAMPLE_RATE) * 60 * 4 / bpm_;
    bars_ = static_cast<int>(genre->number("bars", 4));
    if (bars_ < 1 || bars_ > 16)
        genre->fail("bars", "expected 1 to 16 bars");
    swing_ = genre->number("swing", 0.0);
    seed_ = static_cast<unsigned long>(genre->number("seed", 1));
    try {
        key_ = MusicalKey::parse(genre->required("key"));
    } catch (const std::invalid_argument& e) {
        genre->fail("key", e.what());
    }
    // A dash repeats the degree before it, or the tonic if it comes first: "1 - 6 7" is stored as
    // 1 1 6 7.
    int last = 1;
    for (const std::string& word : genre->words("chords")) {
        if (word == "-") {
            chords_.push_back(last);
            continue;
        }
        try {
            last = std::stoi(word);
        } catch (const std::exception&) {
            genre->fail("chords", "expected scale degrees such as '1 6 3 7', got '" + word + "'");
        }
        chords_.push_back(last);
    }
    // With no chords the tonic holds throughout. chordAt also relies on the list never being
    // empty, since it takes a modulo by its size.
    if (chords_.empty())
        chords_.push_back(1);

    for (const Section& s : file_.sections()) {
        if (s.kind() != "loop")
            continue;
        LoopRecipe loop;
        loop.kind = s.name();
        loop.section = &s;
        loop.bars = static_cast<int>(s.number("bars", bars_));
        loop.fromBar = static_cast<int>(s.number("from", 0));
        if (loop.kind != "preview" && loop.bars != bars_)
            s.fail("bars", "only the preview may differ from the genre's bar count");
        // Bars count from 0, so in a 4 bar genre a 2 bar preview may start at bar 2 at the latest.
        if (loop.bars < 1 || loop.fromBar < 0 || loop.fromBar + loop.bars > bars_)
            s.failSection("the loop must lie within the genre's bars");
        loop.lufs = s.number("lufs", isEffectKind(loop.kind) ? -20.0 : -14.0);
        // Under -1 dBTP on any meter: meters that oversample differently read up to 0.2 dB
        // higher than ours, and 16-bit rounding adds a little more. Effect loops stack, up to
        // twelve over a deck: unless set, their ceiling is found when they are rendered.
        loop.lowestCeiling = isEffectKind(loop.kind) && !s.has("ceiling");
        loop.ceiling = s.number("ceiling", -2.0);
        if (loop.ceiling > -1.0)
            s.fail("ceiling", "keep the true peak under -1 dBTP");
        for (const std::string& word : s.words("parts")) {
            PartRef ref;
            const auto colon = word.find(':');
            // Without a colon the position is npos and substr returns the whole word, leaving the
            // gain at 0 dB; "bass:-3" splits into bass and -3 dB.
            ref.name = word.substr(0, colon);
            if (colon != std::string::npos) {
                try {
                    ref.gainDb = std::stod(word.substr(colon + 1));
                } catch (const std::exception&) {
                    s.fail("parts", "expected name or name:gain, got '" + word + "'");
                }
            }
            // Checked against the full map from the first walk, so part can later look these names
            // up directly.
            if (!parts_.count(ref.name))
                s.fail("parts", "no part named '" + ref.name + "'");
            loop.parts.push_back(ref);
        }
        if (loop.parts.empty())
            s.failSection("a loop needs parts");
        loops_.push_back(loop);
    }
    // Exactly the expected loops in the expected order, so every genre fills every pad.
    std::vector<std::string> found;
    for (const LoopRecipe& l : loops_)
        found.push_back(l.kind);
    // One comparison catches missing, extra, repeated and misplaced loops.
    if (found != loopKinds()) {
        std::string expected;
        for (const std::string& k : loopKinds())
            expected += " " + k;
        throw std::runtime_error(file_.path() + ": the loops must be, in this order:" + expected);
    }
}

int Genre::chordAt(double barPosition) const
{
    const double slots = static_cast<double>(chords_.size());
    // Maps bars to chord slots: with 8 chords over 4 bars, position 1.5 is slot 3. The tiny offset
    // keeps a position that rounding left just under a boundary from picking the previous chord.
    const long index = static_cast<long>(std::floor(barPosition / bars_ * slots + 1e-9));
    const long n = static_cast<long>(chords_.size());
    // The second modulo brings negative positions back into range, since C++ keeps the sign of the
    // dividend.
    return chords_[static_cast<std::size_t>(((index % n) + n) % n)];
}

// An unknown name makes at throw std::out_of_range.
const Section& Genre::part(const std::string& name) const { return *parts_.at(name); }

void Genre::checkAllUsed() const
{
    for (const Section& s : file_.sections())
        s.checkAllUsed();
}

}  // namespace loopgen

/*
 * Expands a part's short step pattern into timed, pitched events for the bars that the loop
 * covers. The text is first parsed into one token per step; the tokens then repeat over the loop's
 * steps, where a note or hit absorbs the holds after it and rests only take up time. Steps are
 * counted from the genre's first bar, which keeps patterns and chords in place wherever the loop
 * starts, while event frames count from the loop's own start. Settings are read before the steps
 * are walked, so they count as used even when the part's mode ignores them.
 */
#include "Sequencer.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "Rng.h"

namespace loopgen {

double Sequencer::stepFrames(int rate) const
{
    return static_cast<double>(genre_.barFrames()) / rate;
}

std::vector<Sequencer::Token> Sequencer::noteTokens(const Section& part) const
{
    std::vector<Token> tokens;
    std::istringstream in(part.text("notes", ""));
    std::string word;
    while (in >> word) {
        // Bar lines are only for the reader and take no step; a "." does, as a default token,
        // which is a rest.
        if (word == "|")
            continue;
        Token t;
        if (word == ".") {
            tokens.push_back(t);
            continue;
        }
        if (word == "-") {
            t.kind = Token::Kind::Hold;
            tokens.push_back(t);
            continue;
        }
        // [b|#]* degree ['|,]* [~wobble] [!|?]
        std::size_t i = 0;
        // Accidentals add up and share `semitones` with the octave marks: "b3'" is degree 3 with
        // -1 + 12 = 11 semitones.
        while (i < word.size() && (word[i] == 'b' || word[i] == '#'))
            t.semitones += word[i++] == 'b' ? -1 : 1;
        std::size_t used = 0;
        try {
            t.degree = std::stoi(word.substr(i), &used);
        } catch (const std::exception&) {
            part.fail("notes", "expected a degree such as 1, b3, 5' or 1~2!, got '" + word + "'");
        }
        i += used;
        for (; i < word.size(); ++i) {
            const char c = word[i];
            if (c == '\'') {
                t.semitones += 12;
            } else if (c == ',') {
                t.semitones -= 12;
            } else if (c == '!') {
                t.velocity = 1.0f;
            } else if (c == '?') {
                t.velocity = 0.55f;
            } else if (c == '~') {
                std::size_t n = 0;
                try {
                    t.wobble = std::stod(word.substr(i + 1), &n);
                } catch (const std::exception&) {
                    part.fail("notes", "expected a wobble period after '~' in '" + word + "'");
                }
                // Lands on the last character of the number, and the loop's ++i steps past it. In
                // "1~2!" n is 1, so the "!" is read next.
                i += n;
            } else {
                part.fail("notes", "unexpected '" + std::string(1, c) + "' in '" + word + "'");
            }
        }
        t.kind = Token::Kind::Note;
        tokens.push_back(t);
    }
    return tokens;
}

std::vector<Sequencer::Token> Sequencer::hitTokens(const Section& part) const
{
    std::vector<Token> tokens;
    // Works by character, not by word, so "X..x" is four steps without any spaces.
    for (char c : part.text("pattern", "")) {
        Token t;
        switch (c) {
        // This continue belongs to the for loop and skips the push_back, so spacing and bar lines
        // take no step.
        case ' ': case '\t': case '|': continue;
        case '.': break;
        case '-': t.kind = Token::Kind::Hold; break;
        case 'X': t.kind = Token::Kind::Hit; t.velocity = 1.0f; break;
        case 'x': t.kind = Token::Kind::Hit; t.velocity = 0.8f; break;
        case 'o': t.kind = Token::Kind::Hit; t.velocity = 0.55f; break;
        default:
            if (c >= '1' && c <= '9') {
                t.kind = Token::Kind::Hit;
                t.velocity = 0.85f;
                t.index = c - '0';
                break;
            }
            part.fail("pattern", std::string("unexpected '") + c + "' (use X x o . - or 1-9)");
        }
        tokens.push_back(t);
    }
    return tokens;
}

long Sequencer::frameOf(long step, int rate, double swing) const
{
    const long relative = step - static_cast<long>(loop_.fromBar) * rate;
    // Multiplies the unrounded step length and rounds once at the end, so rounding errors do not
    // build up along the loop.
    double frame = static_cast<double>(relative) * stepFrames(rate);
    // Swing delays every second step of an eighth or sixteenth grid.
    if ((rate == 8 || rate == 16) && (step % 2) == 1) {
        frame += swing * stepFrames(rate);
    } else if (rate > 16 && rate % 16 == 0) {
        // Finer steps follow the swung sixteenths, or a 32nd roll would flam against them: the
        // second sixteenth of every eighth starts late, the steps in between stretch to fit.
        const double sixteenth = stepFrames(16);
        const long perEighth = rate / 8;
        const double within = static_cast<double>(step % perEighth) * stepFrames(rate);
        // With swing 0.2 at rate 32, the steps 0, 1, 2, 3 of an eighth move to 0, 1.2, 2.4, 3.2
        // and the next eighth stays at 4. Step 2 is 0.4 of a 32nd late, the same as 0.2 of a
        // sixteenth at rate 16. Both branches give the same value at the border, so rounding in
        // the comparison does no harm.
        const double swung = within < sixteenth ? within * (1.0 + swing)
                                                : sixteenth * (1.0 + swing) + (within - sixteenth) * (1.0 - swing);
        frame += swung - within;
    }
    return static_cast<long>(std::lround(frame));
}

std::vector<NoteEvent> Sequencer::events(const Section& part, double defaultGate) const
{
    const int rate = static_cast<int>(part.number("rate", 16));
    if (rate < 1 || rate > 64)
        part.fail("rate", "expected 1 to 64 steps per bar");
    const double swing = part.number("swing", genre_.swing());
    const double gate = part.number("gate", defaultGate);
    const int octave = static_cast<int>(part.number("octave", 4));
    const int transpose = static_cast<int>(part.number("transpose", 0));
    const double humanize = part.number("humanize", 0.0);
    const bool melodic = part.has("notes");
    if (melodic && part.has("pattern"))
        part.failSection("a part has either 'notes' or 'pattern'");
    const std::vector<Token> tokens = melodic ? noteTokens(part) : hitTokens(part);
    if (tokens.empty())
        part.failSection("a part needs 'notes' or 'pattern'");
    // A pattern that does not fit the genre's bars evenly would drift against the others.
    const long genreSteps = static_cast<long>(genre_.bars()) * rate;
    // With 4 bars at rate 16 there are 64 steps: 16 tokens fit, 12 do not.
    if (genreSteps % static_cast<long>(tokens.size()) != 0)
        part.fail(melodic ? "notes" : "pattern",
                  std::to_string(tokens.size()) + " steps do not divide the genre's " +
                      std::to_string(genreSteps) + " steps (" + std::to_string(rate) + " per bar)");

    const std::string follow = part.text("follow", "key");
    if (follow != "key" && follow != "chord")
        part.fail("follow", "expected 'key' or 'chord'");
    std::vector<int> chord;
    for (double d : part.numbers("chord", {}))
        chord.push_back(static_cast<int>(d));
    const bool fold = part.text("fold", "yes") == "yes";
    const int fixedDegree = static_cast<int>(part.number("note", 1));
    const int drumNote = static_cast<int>(part.number("drum", -1));

    // Seeded by genre and part name, so a part's velocities repeat on each run and do not depend
    // on which other parts are rendered.
    Rng rng(genre_.seed() ^ hashName(part.name()));
    const long firstStep = static_cast<long>(loop_.fromBar) * rate;
    const long endStep = firstStep + static_cast<long>(loop_.bars) * rate;
    const long count = static_cast<long>(tokens.size());
    std::vector<NoteEvent> result;
    int running = 0;
    for (long step = firstStep; step < endStep; ++step) {
        // `step` counts from the genre's start: with 32 tokens at rate 16, a loop from bar 1
        // begins at token 16.
        const Token& t = tokens[static_cast<std::size_t>(step % count)];
        if (t.kind != Token::Kind::Note && t.kind != Token::Kind::Hit)
            continue;
        long hold = 1;
        // Wraps with the pattern, so holds at its start lengthen the last note of the previous
        // round, but never past the loop's end. "1 - - ." gives a hold of 3.
        while (step + hold < endStep &&
               tokens[static_cast<std::size_t>((step + hold) % count)].kind == Token::Kind::Hold)
            ++hold;
        NoteEvent e;
        e.start = frameOf(step, rate, swing);
        // The end stays on the straight grid while the start may be swung: at rate 16 and swing
        // 0.2, an off-beat step lasts 0.8 of a step before the gate. The max below keeps at least
        // one frame.
        const long end = std::min(frameOf(step + hold, rate, 0.0), loop_.frames);
        e.length = std::max(1L, static_cast<long>(static_cast<double>(end - e.start) * gate));
        // At humanize 0.1 a velocity of 0.8 varies between 0.72 and 0.88. An accent at 1 can only
        // get softer, because of the clamp.
        e.velocity = std::clamp(t.velocity * static_cast<float>(1.0 + humanize * rng.bipolar()), 0.05f, 1.0f);
        e.index = t.kind == Token::Kind::Hit && t.index > 0 ? t.index : running;
        e.wobble = t.wobble;
        ++running;

        // Following the chord moves degrees to the chord root, kept within a fourth of the tonic
        // so bass lines and arpeggios stay in their register.
        int shift = 0;
        if (follow == "chord" || !chord.empty()) {
            shift = genre_.chordAt(static_cast<double>(step) / rate) - 1;
            // The shift counts scale degrees, not semitones: chord 4 moves up by 3, chord 5 would
            // move up by 4 and goes down by 3 instead.
            if (shift >= 4)
                shift -= 7;
        }
        // A drum number wins over chord and degree, and neither transpose nor the chord shift
        // changes it.
        if (drumNote >= 0) {
            e.pitch = drumNote;
            result.push_back(e);
        } else if (!chord.empty()) {
            const int base = genre_.key().pitch(1, octave);
            // A set, because folding can put two degrees on one pitch, which would otherwise sound
            // twice. The notes of a chord share start, length, velocity and index.
            std::set<int> pitches;
            for (int degree : chord) {
                int p = genre_.key().pitch(degree + shift, octave) + transpose;
                if (fold) {
                    // Folds into the octave that starts at `base`: with base 60, pitch 74 becomes
                    // 62. Transpose is already in `p` but not in `base`, so it changes the voicing
                    // without leaving that octave.
                    while (p < base)
                        p += 12;
                    while (p >= base + 12)
                        p -= 12;
                }
                pitches.insert(p);
            }
            for (int p : pitches) {
                e.pitch = p;
                result.push_back(e);
            }
        } else {
            const int degree = melodic ? t.degree : fixedDegree;
            e.pitch = genre_.key().pitch(degree + shift, octave) + t.semitones + transpose;
            result.push_back(e);
        }
    }
    return result;
}

}  // namespace loopgen

/*
 * Renders a loop by building each part, mixing the parts, applying the loop's effects and bringing
 * the result to its loudness. A part's section is read into settings and note events, played by
 * the source its first word selects, and folded to the loop's length. It is then filtered, run
 * through its effects, levelled and cached, so loops over the same bars can share it. Loops with a
 * fixed ceiling are levelled once, while the others search for a low ceiling and may be levelled
 * twice.
 */
#include "LoopRenderer.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "DrumSynth.h"
#include "EffectChain.h"
#include "FxSynth.h"
#include "Rng.h"
#include "SubtractiveSynth.h"
#include "VoiceChops.h"

namespace loopgen {

namespace {

// Splits on '|', trims spaces and drops blank items, so "hey | | go now " yields "hey" and "go
// now". Text with nothing but spaces and bars yields an empty list, which the caller rejects.
std::vector<std::string> splitPhrases(const std::string& text)
{
    std::vector<std::string> phrases;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, '|')) {
        const auto a = item.find_first_not_of(' ');
        const auto b = item.find_last_not_of(' ');
        if (a != std::string::npos)
            phrases.push_back(item.substr(a, b - a + 1));
    }
    return phrases;
}

SpeechSettings speechSettings(const Section& s)
{
    SpeechSettings speech;
    speech.voice = s.text("espeak", speech.voice);
    speech.rate = static_cast<int>(s.number("rate_wpm", speech.rate));
    speech.pitch = static_cast<int>(s.number("espeak_pitch", speech.pitch));
    speech.range = static_cast<int>(s.number("range", speech.range));
    return speech;
}

// Values absent from the section keep the defaults of SynthSettings, except where the oscillator
// decides: a supersaw starts with 7 voices and a detune of 30, the others with one voice and none.
SynthSettings synthSettings(const Section& s, const std::string& osc)
{
    SynthSettings v;
    v.osc = osc;
    if (osc != "saw" && osc != "square" && osc != "pulse" && osc != "tri" && osc != "sine" && osc != "supersaw")
        s.fail("source", "unknown oscillator '" + osc + "' (saw square pulse tri sine supersaw)");
    v.voices = static_cast<int>(s.number("voices", osc == "supersaw" ? 7 : 1));
    v.detune = s.number("detune", osc == "supersaw" ? 30.0 : 0.0);
    v.sub = s.number("sub", 0.0);
    v.noise = s.number("noise", 0.0);
    v.cutoff = s.number("cutoff", v.cutoff);
    v.reso = s.number("reso", 0.0);
    // Anything other than exactly "24" selects the gentler slope.
    v.steep = s.text("slope", "12") == "24";
    v.envmod = s.number("envmod", 0.0);
    v.fdecay = s.number("fdecay", v.fdecay);
    v.attack = s.number("attack", v.attack);
    v.decay = s.number("decay", v.decay);
    v.sustain = s.number("sustain", v.sustain);
    v.release = s.number("release", v.release);
    v.width = s.number("spread", v.width);
    const std::vector<double> wobble = s.numbers("wobble", {});
    if (!wobble.empty()) {
        if (wobble.size() != 2)
            s.fail("wobble", "expected period (sixteenths) and depth (octaves)");
        v.wobblePeriod = wobble[0];
        v.wobbleDepth = wobble[1];
    }
    const std::vector<double> bend = s.numbers("bend", {});
    // A single value sets the bend and leaves its time at the default; values after the second are
    // ignored.
    if (!bend.empty()) {
        v.bend = bend[0];
        if (bend.size() > 1)
            v.bendTime = bend[1];
    }
    return v;
}

}  // namespace

DrumSettings LoopRenderer::drumSettings(const Genre& genre, const Section& s)
{
    DrumSettings d;
    d.tune = s.number("tune", 0.0);
    d.decay = s.number("decay", 1.0);
    d.tone = s.number("tone", 1.0);
    // A kick with a `note` sounds on that degree of the key (octave 1 by default), so it sits
    // with the bass instead of beating against it.
    const std::vector<std::string> words = s.words("source");
    // This is a prefix test, so it covers any voice whose name starts with "kick". Without a note,
    // the kick keeps the tuning read above.
    if (words.size() > 1 && words[1].rfind("kick", 0) == 0 && s.has("note")) {
        const int degree = static_cast<int>(s.number("note", 1));
        const int octave = static_cast<int>(s.number("octave", 1));
        d = DrumSynth::tunedTo(words[1], d, midiToHz(genre.key().pitch(degree, octave)));
    }
    return d;
}

// Produces the raw audio of one part, before effects and levelling. The code after each fail call
// relies on that call not returning.
Stereo LoopRenderer::source(const Section& s, const LoopContext& context)
{
    const Sequencer sequencer(genre_, context);
    const std::vector<std::string> words = s.words("source");
    if (words.empty())
        s.failSection("a part needs a 'source'");
    const std::string& type = words[0];
    auto arg = [&](std::size_t i) -> std::string {
        if (i >= words.size())
            s.fail("source", "'" + type + "' needs more arguments");
        return words[i];
    };
    auto intArg = [&](std::size_t i) {
        try {
            return std::stoi(arg(i));
        } catch (const std::invalid_argument&) {
            s.fail("source", "expected a number, got '" + words[i] + "'");
        }
    };
    // The buffer is longer than the loop by this many seconds so that releases and echoes have
    // room to ring out before they are wrapped.
    const double tail = s.number("tail", 3.0);
    const long frames = context.frames + static_cast<long>(tail * SAMPLE_RATE);
    Stereo out(static_cast<std::size_t>(frames));
    // Mixing in the part's name gives parts different random streams, while the same part gets the
    // same seed in every loop of the genre.
    const std::uint64_t seed = genre_.seed() ^ hashName(s.name());
    // Effects last exactly as long as they are held: a riser runs into the next bar.
    const std::vector<NoteEvent> events = sequencer.events(s, type == "fx" ? 1.0 : 0.92);

    if (type == "drum") {
        const std::string voice = arg(1);
        if (!DrumSynth::knows(voice))
            s.fail("source", "unknown drum voice '" + voice + "'");
        // The hit is synthesised once and mixed in at each event, so note lengths have no effect
        // on drums.
        const std::vector<float> hit = DrumSynth::render(voice, drumSettings(genre_, s));
        for (const NoteEvent& e : events) {
            // The curve widens the dynamics: a velocity of 0.5 plays at a gain of about 0.41,
            // while 1.0 stays at 1.
            const auto g = static_cast<float>(std::pow(e.velocity, 1.3));
            addMono(out, e.start, hit, g, g);
        }
    } else if (type == "gm") {
        const int program = intArg(1);
        // The bank is optional and defaults to 0; a gmkit part instead has bank 128 fixed, which
        // makes GmSynth use the percussion channel.
        const int bank = words.size() > 2 ? intArg(2) : 0;
        gm_.render(bank, program, events, out);
    } else if (type == "gmkit") {
        if (!s.has("drum"))
            s.fail("source", "a gmkit part names its 'drum' note");
        gm_.render(128, intArg(1), events, out);
    } else if (type == "synth") {
        const SubtractiveSynth synth(synthSettings(s, arg(1)), sequencer.stepFrames(16), seed);
        synth.render(events, out);
    } else if (type == "fx") {
        const std::string kind = arg(1);
        if (!FxSynth::knows(kind))
            s.fail("source", "unknown effect '" + kind + "'");
        FxSynth::render(kind, events, s.number("tone", 1.0), seed, out);
    } else if (type == "voice" || type == "vox") {
        const std::vector<std::string> phrases = splitPhrases(s.required("text"));
        if (phrases.empty())
            s.fail("text", "give phrases separated by '|'");
        // Speech is built up in one channel and then added equally to both sides, so it sits in
        // the centre until effects are applied.
        std::vector<float> mono(out.frames(), 0.0f);
        VoiceChops chops(speech_);
        if (type == "voice")
            chops.spoken(phrases, speechSettings(s), s.number("pitch", 0.0),
                         [this](double hz) { return genre_.key().nearestNote(hz); }, events, context.frames, mono);
        else
            chops.sung(phrases, speechSettings(s), s.number("vibrato", 18.0), events, mono);
        addMono(out, 0, mono, 1.0f, 1.0f);
    } else {
        s.fail("source", "unknown source '" + type + "' (drum gm gmkit synth fx voice vox)");
    }
    // Folds what rings past the loop's end back onto its start, so the repeat has no gap. Effects
    // run after this, on audio of the loop's own length.
    wrapTail(out, static_cast<std::size_t>(context.frames));
    return out;
}

const Stereo& LoopRenderer::part(const Section& s, const LoopContext& context)
{
    // Bars 8 long from bar 4 of "bass" give "bass@4+8". The start bar is included because the same
    // part may play different notes elsewhere in the pattern.
    const std::string key = s.name() + "@" + std::to_string(context.fromBar) + "+" + std::to_string(context.bars);
    const auto found = cache_.find(key);
    if (found != cache_.end())
        return found->second;
    Stereo audio = source(s, context);
    // Some soundfont samples carry an offset; a pump or drive would turn it into thumps.
    EffectChain::highPass(audio, 20.0);
    // Effects receive the length of a sixteenth of a bar in frames, kept fractional so that timing
    // is not rounded here.
    EffectChain::apply(s, static_cast<double>(genre_.barFrames()) / 16.0, audio);
    audio.removeDc();
    const LoudnessFigures f = Loudness::measure(audio, false);
    // Silence has no usable loudness, and the gain computed below would be enormous.
    if (f.integrated < -100.0)
        s.failSection("the part is silent in this loop");
    // Measuring after the effects cancels any level change they caused. A part at -26 LUFS with a
    // gain of -3 is raised by -20 + 26 - 3 = 3 dB.
    audio.scale(static_cast<float>(dbToGain(PART_LUFS - f.integrated + s.number("gain", 0.0))));
    // References into a std::map stay valid as entries are added, so the returned one survives
    // later parts. The loop's own gain for the part is left out, since other loops may use this
    // entry at another level.
    return cache_.emplace(key, std::move(audio)).first->second;
}

LoopRenderer::Result LoopRenderer::render(const LoopRecipe& loop)
{
    LoopContext context;
    context.bars = loop.bars;
    context.fromBar = loop.fromBar;
    context.frames = genre_.barFrames() * loop.bars;
    Result result;
    result.audio = Stereo(static_cast<std::size_t>(context.frames));
    for (const PartRef& ref : loop.parts)
        result.audio.mix(part(genre_.part(ref.name), context), static_cast<float>(dbToGain(ref.gainDb)));
    EffectChain::apply(*loop.section, static_cast<double>(genre_.barFrames()) / 16.0, result.audio);
    if (!loop.lowestCeiling) {
        result.figures = Loudness::normalise(result.audio, loop.lufs, loop.ceiling);
        return result;
    }
    // Pads stack over a deck, so their peaks sit as low as a few dB of limiting takes them.
    // First guess: the loop's peak at its target loudness less that budget. Limiting costs
    // loudness too, so if the guess takes more, the ceiling rises by what it went over.
    const Stereo mix = result.audio;
    const LoudnessFigures start = Loudness::measure(mix, false);
    // Scaling to the target moves the peak by the same number of dB. A mix peaking at -2 dB and
    // already at its target stays at -2, and the budget of 5 puts the first ceiling at -7.
    const double peakAtTarget = gainToDb(mix.peak()) + loop.lufs - start.integrated;
    double ceiling = std::clamp(peakAtTarget - PAD_LIMITING_BUDGET, PAD_CEILING_LOWEST, PAD_CEILING_HIGHEST);
    try {
        result.figures = Loudness::normalise(result.audio, loop.lufs, ceiling);
        // One dB over budget is accepted to spare a second pass. At the highest ceiling a retry
        // could change nothing.
        if (result.figures.limiting <= PAD_LIMITING_BUDGET + 1.0 || ceiling >= PAD_CEILING_HIGHEST)
            return result;
        // If a ceiling of -7 cost 6.5 dB of limiting, the next is -7 + 6.5 - 5 = -5.5.
        ceiling = std::min(PAD_CEILING_HIGHEST, ceiling + result.figures.limiting - PAD_LIMITING_BUDGET);
    } catch (const std::runtime_error&) {
        // The loudness could not be reached under the first ceiling, so the retry gets the most
        // headroom allowed.
        ceiling = PAD_CEILING_HIGHEST;
    }
    // The first attempt scaled and limited the audio in place, so the retry must start from the
    // untouched mix or it would limit twice.
    result.audio = mix;
    // This attempt is outside the try block: if it fails too, the error reaches the caller.
    result.figures = Loudness::normalise(result.audio, loop.lufs, ceiling);
    return result;
}

}  // namespace loopgen

#include "InterfaceSounds.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "Loudness.h"
#include "Rng.h"
#include "Svf.h"

namespace loopgen {
namespace {

// ---- small voices -------------------------------------------------------------------------

std::size_t framesOf(double seconds) { return static_cast<std::size_t>(std::lround(seconds * SAMPLE_RATE)); }

// A sine whose pitch glides exponentially from f0 to f1 over the note, with a few soft
// harmonics (weights), an attack and an exponential decay (time constant in seconds).
std::vector<float> tone(double f0, double f1, double seconds, double attack, double decay,
                        const std::vector<double>& harmonics = {1.0})
{
    const std::size_t n = framesOf(seconds);
    std::vector<float> out(n);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double f = f0 * std::pow(f1 / f0, t / seconds);
        phase += 2.0 * PI * f / SAMPLE_RATE;
        double v = 0.0;
        for (std::size_t h = 0; h < harmonics.size(); ++h)
            if (f * static_cast<double>(h + 1) < 16000.0)
                v += harmonics[h] * std::sin(phase * static_cast<double>(h + 1));
        // The last 5 ms fade to silence: a note never ends on a step.
        const double tail = std::min(1.0, (seconds - t) / 0.005);
        const double env = std::min(1.0, t / std::max(attack, 1e-4)) * std::exp(-t / decay) * tail;
        out[i] = static_cast<float>(v * env);
    }
    return out;
}

// Noise through a band-pass whose centre glides from c0 to c1, under a raised-sine hump.
std::vector<float> swoosh(double c0, double c1, double seconds, std::uint64_t seed)
{
    const std::size_t n = framesOf(seconds);
    std::vector<float> out(n);
    Rng rng(seed);
    Svf band(Svf::Mode::Band);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(n);
        band.set(c0 * std::pow(c1 / c0, x), 2.5);
        const double hump = std::pow(std::sin(PI * x), 1.5);
        out[i] = static_cast<float>(band.process(rng.bipolar()) * hump);
    }
    return out;
}

void place(Stereo& out, double atSeconds, const std::vector<float>& mono, float gain, double pan = 0.0)
{
    float l = 0.0f, r = 0.0f;
    panGains(pan, l, r);
    addMono(out, static_cast<long>(framesOf(atSeconds)), mono, gain * l, gain * r);
}

// ---- one-shots ----------------------------------------------------------------------------

Stereo click()
{
    Stereo out(framesOf(0.06));
    place(out, 0.0, tone(2200, 1900, 0.06, 0.0004, 0.007, {1.0, 0.0, 0.25}), 1.0f);
    place(out, 0.0, swoosh(4000, 3000, 0.004, 11), 0.4f);
    return out;
}

// Two quick notes, up (on) or down (off): a pad switching.
Stereo twoNotes(double first, double second, double gap, double decay)
{
    Stereo out(framesOf(gap + 0.16));
    const std::vector<double> soft = {1.0, 0.3, 0.12};
    place(out, 0.0, tone(first, first, 0.12, 0.002, decay, soft), 0.9f, -0.15);
    place(out, gap, tone(second, second, 0.16, 0.002, decay * 1.4, soft), 1.0f, 0.15);
    return out;
}

// A short muffled double knock: not allowed.
Stereo locked()
{
    Stereo out(framesOf(0.22));
    const std::vector<double> square = {1.0, 0.0, 0.33, 0.0, 0.2};
    for (double at : {0.0, 0.1}) {
        std::vector<float> knock = tone(200, 170, 0.1, 0.002, 0.025, square);
        Svf low(Svf::Mode::Low);
        low.set(900, 0.7);
        for (float& s : knock) s = low.process(s);
        place(out, at, knock, 1.0f);
    }
    return out;
}

// ---- the menu loop ------------------------------------------------------------------------

// A warm pad note: slightly detuned additive saws, soft above the fifth harmonic.
std::vector<float> padNote(double hz, double seconds, double detuneCents)
{
    const std::size_t n = framesOf(seconds);
    std::vector<float> out(n);
    const double ratio = std::pow(2.0, detuneCents / 1200.0);
    const double attack = 0.35, release = 0.6;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        double v = 0.0;
        for (double f : {hz, hz * ratio}) {
            for (int k = 1; k <= 10 && f * k < 7000.0; ++k)
                v += std::sin(2.0 * PI * f * k * t + k) / std::pow(static_cast<double>(k), 1.6);
        }
        const double body = seconds - release;
        double env = std::min(1.0, t / attack);
        if (t > body)
            env *= std::max(0.0, 1.0 - (t - body) / release);
        out[i] = static_cast<float>(0.5 * v * env);
    }
    return out;
}

// Noise through a fixed filter under an exponential decay (time constant in seconds).
std::vector<float> noiseHit(Svf::Mode mode, double hz, double q, double seconds, double decay, std::uint64_t seed)
{
    const std::size_t n = framesOf(seconds);
    std::vector<float> out(n);
    Rng rng(seed);
    Svf filter(mode);
    filter.set(hz, q);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        out[i] = static_cast<float>(filter.process(rng.bipolar()) * std::exp(-t / decay));
    }
    return out;
}

std::vector<float> hat(std::uint64_t seed) { return noiseHit(Svf::Mode::High, 7000, 0.8, 0.05, 0.012, seed); }

std::vector<float> snap(std::uint64_t seed) { return noiseHit(Svf::Mode::Band, 1700, 1.2, 0.18, 0.045, seed); }

Stereo menuLoop()
{
    const double beat = 60.0 / InterfaceSounds::LOOP_BPM;
    const double bar = 4.0 * beat;
    const std::size_t length = framesOf(bar * InterfaceSounds::LOOP_BARS);
    // Room for every tail (pad release, delay echoes), folded back onto the start at the end.
    Stereo out(length + framesOf(4.0));

    // Am - F - C - G, one chord a bar.
    const std::vector<std::vector<int>> chords = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
    const std::vector<int> roots = {45, 41, 48, 43};
    const std::vector<float> kick = tone(110, 42, 0.35, 0.001, 0.12);
    for (int b = 0; b < InterfaceSounds::LOOP_BARS; ++b) {
        const double at = b * bar;
        for (std::size_t i = 0; i < chords[static_cast<std::size_t>(b)].size(); ++i) {
            const double hz = midiToHz(chords[static_cast<std::size_t>(b)][i]);
            place(out, at, padNote(hz, bar + 0.5, 6.0), 0.16f, -0.5);
            place(out, at, padNote(hz, bar + 0.5, -6.0), 0.16f, 0.5);
        }
        // Bass: the root on one, the and of two, and three; the fifth on four.
        const double root = midiToHz(roots[static_cast<std::size_t>(b)]);
        const std::vector<double> soft = {1.0, 0.25};
        place(out, at, tone(root, root, 0.9, 0.01, 0.35, soft), 0.55f);
        place(out, at + 1.5 * beat, tone(root, root, 0.4, 0.01, 0.2, soft), 0.4f);
        place(out, at + 2 * beat, tone(root, root, 0.9, 0.01, 0.35, soft), 0.5f);
        place(out, at + 3 * beat, tone(root * 1.5, root * 1.5, 0.5, 0.01, 0.25, soft), 0.4f);
        // Drums: kick on one and three, a soft snap on two and four, hats on the off-beats.
        for (int q = 0; q < 4; ++q) {
            const double t = at + q * beat;
            if (q % 2 == 0)
                place(out, t, kick, 0.7f);
            else
                place(out, t, snap(static_cast<std::uint64_t>(100 + b * 4 + q)), 0.25f, 0.1);
            place(out, t + 0.5 * beat, hat(static_cast<std::uint64_t>(200 + b * 4 + q)), 0.18f, 0.3);
        }
        // A pluck arpeggio in eighths over the chord, an octave up.
        for (int e = 0; e < 8; ++e) {
            const auto& chord = chords[static_cast<std::size_t>(b)];
            const int note = chord[static_cast<std::size_t>((e * 2 + e / 4) % 3)] + 12;
            place(out, at + e * 0.5 * beat, tone(midiToHz(note), midiToHz(note), 0.45, 0.002, 0.12, {1.0, 0.15}),
                  e % 2 ? 0.1f : 0.14f, e % 2 ? 0.35 : -0.35);
        }
    }
    // A dotted-eighth echo on the whole mix, crossed between the sides, for width.
    const std::size_t delay = framesOf(0.75 * beat);
    for (std::size_t i = delay; i < out.frames(); ++i) {
        const float l = out.left[i - delay], r = out.right[i - delay];
        out.left[i] += 0.22f * r;
        out.right[i] += 0.22f * l;
    }
    wrapTail(out, length);
    out.removeDc();
    return out;
}

// ---- finishing ----------------------------------------------------------------------------

void fadeStereo(Stereo& s, std::size_t in, std::size_t out)
{
    fadeEdges(s.left, in, out);
    fadeEdges(s.right, in, out);
}

using Recipe = std::function<Stereo()>;

const std::map<std::string, Recipe>& recipeTable()
{
    static const std::map<std::string, Recipe> table = {
        {"click", click},
        {"pad_on", [] { return twoNotes(880, 1320, 0.045, 0.05); }},
        {"pad_off", [] { return twoNotes(1320, 880, 0.045, 0.04); }},
        {"locked", locked},
        {"menu_loop", menuLoop},
    };
    return table;
}

}  // namespace

const std::vector<std::string>& InterfaceSounds::recipes()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, recipe] : recipeTable())
            n.push_back(name);
        return n;
    }();
    return names;
}

std::vector<InterfaceSound> InterfaceSounds::readList(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path + ": cannot read the sound list");
    std::vector<InterfaceSound> list;
    std::set<std::string> names;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        InterfaceSound s;
        std::string level, rest;
        if (!(words >> s.name))
            continue;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (!(words >> s.recipe >> level >> s.db) || (words >> rest))
            throw std::runtime_error(where + "expected 'name recipe peak|lufs DB'");
        if (!recipeTable().count(s.recipe))
            throw std::runtime_error(where + "unknown recipe '" + s.recipe + "'");
        if (level == "peak")
            s.level = InterfaceSound::Level::Peak;
        else if (level == "lufs")
            s.level = InterfaceSound::Level::Lufs;
        else
            throw std::runtime_error(where + "level must be 'peak' or 'lufs', not '" + level + "'");
        if (!std::isfinite(s.db) || s.db > 0.0 || s.db < -60.0)
            throw std::runtime_error(where + "level out of range (-60 to 0 dB)");
        if (!names.insert(s.name).second)
            throw std::runtime_error(where + "'" + s.name + "' is listed twice");
        list.push_back(s);
    }
    return list;
}

Stereo InterfaceSounds::render(const InterfaceSound& sound)
{
    Stereo out = recipeTable().at(sound.recipe)();
    if (sound.level == InterfaceSound::Level::Lufs) {
        Loudness::normalise(out, sound.db, -1.0);
        return out;
    }
    out.removeDc();
    // Silent at both ends, so that a start or an end is never a step.
    fadeStereo(out, framesOf(0.0005), framesOf(0.008));
    const float peak = out.peak();
    if (peak <= 0.0f)
        throw std::runtime_error(sound.name + ": the sound is silent");
    out.scale(static_cast<float>(dbToGain(sound.db)) / peak);
    return out;
}

}  // namespace loopgen

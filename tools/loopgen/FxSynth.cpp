/*
 * Synthesises effect hits and adds them to a stereo buffer. For each hit, render picks a generator
 * by kind; the generator fills buffers of its own, shapes their edges and passes them to put,
 * which adds them at the hit's start, scaled by velocity. The generators that need noise draw in
 * turn from one random source seeded per call, so the same seed and hits repeat exactly, while a
 * change in one hit's length shifts the noise of those after it.
 */
#include "FxSynth.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "DrumSynth.h"
#include "Rng.h"
#include "Svf.h"

namespace loopgen {

namespace {

constexpr double SR = SAMPLE_RATE;

// Adds rather than overwrites, so hits may overlap. The right buffer must be at least as long as
// the left, whose size drives the loop.
void put(Stereo& out, long at, const std::vector<float>& l, const std::vector<float>& r, float gain)
{
    for (std::size_t i = 0; i < l.size(); ++i) {
        const long k = at + static_cast<long>(i);
        // Frames before the start or past the end of the output are dropped, not wrapped. The
        // index is signed so that a negative position can be recognised.
        if (k < 0 || k >= static_cast<long>(out.frames()))
            continue;
        out.left[static_cast<std::size_t>(k)] += l[i] * gain;
        out.right[static_cast<std::size_t>(k)] += r[i] * gain;
    }
}

// Noise through a band-pass whose centre follows `cutoff(x)` for x in [0, 1), shaped by `amp(x)`.
void filteredNoise(std::size_t frames, Svf::Mode mode, double q, double (*cutoff)(double, double),
                   double (*amp)(double), double tone, Rng& rng, std::vector<float>& l,
                   std::vector<float>& r)
{
    // The curves are plain function pointers, so they cannot capture anything; that is why the
    // tone is handed to the cutoff as an argument.
    l.assign(frames, 0.0f);
    r.assign(frames, 0.0f);
    Svf fl(mode), fr(mode);
    for (std::size_t i = 0; i < frames; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(frames);
        // Retuning every 32 frames saves work, and frame 0 is included so the filters are set
        // before use.
        if ((i & 31) == 0) {
            fl.set(cutoff(x, tone), q);
            // A centre 7 percent higher, together with separate noise, sets the right channel
            // apart from the left.
            fr.set(cutoff(x, tone) * 1.07, q);
        }
        const double a = amp(x);
        l[i] = static_cast<float>(fl.process(rng.bipolar()) * a);
        r[i] = static_cast<float>(fr.process(rng.bipolar()) * a);
    }
}

void riser(const NoteEvent& e, double tone, Rng& rng, Stereo& out)
{
    std::vector<float> l, r;
    // At tone 1 the band climbs from 250 Hz towards 10 kHz, evenly in octaves, passing about 1580
    // Hz halfway. The cubed level keeps most of the growth for the end.
    filteredNoise(static_cast<std::size_t>(e.length), Svf::Mode::Band, 2.5,
                  [](double x, double t) { return 250.0 * t * std::pow(40.0, x); },
                  [](double x) { return x * x * x * 0.9 + 0.02; }, tone, rng, l, r);
    // A rising tone under the noise makes the build-up pitched, as in a synth riser.
    double phase = 0.0;
    for (std::size_t i = 0; i < l.size(); ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(l.size());
        // Adding up the phase keeps the wave continuous while its frequency moves. The glide
        // covers two octaves centred on the note: pitch 60 runs from 48 to 72. Wrapped to [0, 1),
        // the phase maps directly to a sawtooth.
        phase += midiToHz(e.pitch - 12 + 24.0 * x) / SR;
        phase -= std::floor(phase);
        const float s = static_cast<float>((2.0 * phase - 1.0) * 0.08 * x * x);
        l[i] += s;
        r[i] += s;
    }
    fadeEdges(l, 240, 480);
    fadeEdges(r, 240, 480);
    put(out, e.start, l, r, e.velocity);
}

void downlifter(const NoteEvent& e, double tone, Rng& rng, Stereo& out)
{
    std::vector<float> l, r;
    // The reverse motion: a low-pass closing from 9000 to 200 Hz at tone 1 while the level falls
    // to zero. Halfway it stands near 1340 Hz at a quarter of the level.
    filteredNoise(static_cast<std::size_t>(e.length), Svf::Mode::Low, 1.8,
                  [](double x, double t) { return 9000.0 * t * std::pow(1.0 / 45.0, x); },
                  [](double x) { return (1.0 - x) * (1.0 - x); }, tone, rng, l, r);
    fadeEdges(l, 240, 480);
    fadeEdges(r, 240, 480);
    put(out, e.start, l, r, e.velocity);
}

void sweep(const NoteEvent& e, double tone, Rng& rng, Stereo& out)
{
    std::vector<float> l, r;
    // The sine takes the centre from 300 Hz up to 7500 in the middle and back, at tone 1. The
    // level follows the same arch and is near zero at both ends, so no edge fade is needed.
    filteredNoise(static_cast<std::size_t>(e.length), Svf::Mode::Band, 3.5,
                  [](double x, double t) { return 300.0 * t * std::pow(25.0, std::sin(PI * x)); },
                  [](double x) { return std::pow(std::sin(PI * x), 1.5); }, tone, rng, l, r);
    put(out, e.start, l, r, e.velocity);
}

void impact(const NoteEvent& e, double tone, Rng& rng, Stereo& out)
{
    // Three seconds whatever the hit's length, which leaves the boom room to ring out.
    const std::size_t n = static_cast<std::size_t>(3.0 * SR);
    std::vector<float> l(n), r(n);
    Svf lowL(Svf::Mode::Low), lowR(Svf::Mode::Low);
    lowL.set(2500 * tone, 0.7);
    lowR.set(2600 * tone, 0.7);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / SR;
        // The pitch falls from 82 Hz towards 32 and is near 50 after 0.12 s. The boom is the same
        // in both channels, which keeps the low end centred; only the noise burst, which dies
        // sooner, differs between them.
        phase += (32.0 + 50.0 * std::exp(-t / 0.12)) / SR;
        const double boom = std::sin(2.0 * PI * phase) * std::exp(-t / 0.7);
        const double burst = std::exp(-t / 0.18) * 0.6;
        l[i] = static_cast<float>(std::tanh(1.5 * boom) + lowL.process(rng.bipolar()) * burst);
        r[i] = static_cast<float>(std::tanh(1.5 * boom) + lowR.process(rng.bipolar()) * burst);
    }
    fadeEdges(l, 24, n / 8);
    fadeEdges(r, 24, n / 8);
    put(out, e.start, l, r, e.velocity);
}

void reverseCymbal(const NoteEvent& e, double tone, Stereo& out)
{
    DrumSettings d;
    // The crash's decay grows with the hit: 6 seconds give a factor of 2, and short hits stop at
    // 0.3.
    d.decay = std::max(0.3, static_cast<double>(e.length) / SR / 3.0);
    d.tone = tone;
    std::vector<float> hit = DrumSynth::render("crash", d);
    // Resizing must come before the reversal. Padding then becomes silence ahead of the swell, and
    // a cut removes the crash's tail rather than its attack, which has to land on the end of the
    // hit.
    hit.resize(static_cast<std::size_t>(e.length), 0.0f);
    std::reverse(hit.begin(), hit.end());
    fadeEdges(hit, 480, 96);
    put(out, e.start, hit, hit, e.velocity * 0.8f);
}

// Continuous textures run a little past their end and fade in over the same time at their
// start, so a texture held for the whole loop crossfades into itself across the seam.
std::size_t textureOverlap(const NoteEvent& e)
{
    // At most 0.4 s or a quarter of the hit: at 48 kHz a 1 second hit overlaps by 12000 frames,
    // and a 2 second hit is capped at 19200.
    return static_cast<std::size_t>(std::min(0.4 * SR, static_cast<double>(e.length) / 4.0));
}

void crackle(const NoteEvent& e, double tone, Rng& rng, Stereo& out)
{
    const std::size_t overlap = textureOverlap(e);
    const std::size_t n = static_cast<std::size_t>(e.length) + overlap;
    std::vector<float> l(n), r(n);
    Svf hissL(Svf::Mode::Band), hissR(Svf::Mode::Band), popL(Svf::Mode::Band), popR(Svf::Mode::Band);
    hissL.set(4000, 0.5);
    hissR.set(4200, 0.5);
    popL.set(2500 * tone, 1.2);
    popR.set(2700 * tone, 1.2);
    // Each channel's pop level jumps to a cubed random value, so small pops outnumber big ones
    // (0.5 becomes 0.125), and then shrinks by 0.992 a frame, halving in about 86 frames.
    double popLevelL = 0.0, popLevelR = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // About 18 pops a second, of random size, each a tiny decaying click.
        if (rng.uniform() < 18.0 / SR)
            popLevelL = std::pow(rng.uniform(), 3.0);
        if (rng.uniform() < 18.0 / SR)
            popLevelR = std::pow(rng.uniform(), 3.0);
        const float pl = popL.process(static_cast<float>(rng.bipolar() * popLevelL));
        const float pr = popR.process(static_cast<float>(rng.bipolar() * popLevelR));
        popLevelL *= 0.992;
        popLevelR *= 0.992;
        l[i] = hissL.process(rng.bipolar()) * 0.04f + pl * 1.5f;
        r[i] = hissR.process(rng.bipolar()) * 0.04f + pr * 1.5f;
    }
    fadeEdges(l, overlap, overlap);
    fadeEdges(r, overlap, overlap);
    put(out, e.start, l, r, e.velocity);
}

void wind(const NoteEvent& e, double tone, Rng& rng, Stereo& out)
{
    const std::size_t overlap = textureOverlap(e);
    const std::size_t n = static_cast<std::size_t>(e.length) + overlap;
    std::vector<float> l(n), r(n);
    Svf fl(Svf::Mode::Band), fr(Svf::Mode::Band);
    // The length without the overlap, so that the gusts in the extra tail repeat those under the
    // fade-in at the start.
    const double length = static_cast<double>(e.length);
    for (std::size_t i = 0; i < n; ++i) {
        // Two slow gusts per hit, the channels out of step for width; whole cycles per hit
        // keep a hit that spans the loop seamless.
        const double phase = 2.0 * PI * 2.0 * static_cast<double>(i) / length;
        if ((i & 31) == 0) {
            // The centres swing between 100 and 900 Hz, times the tone, a quarter cycle apart
            // between the channels.
            fl.set(tone * (500.0 + 400.0 * std::sin(phase)), 2.0);
            fr.set(tone * (500.0 + 400.0 * std::cos(phase)), 2.0);
        }
        // The level moves between 0.4 and 1 and starts at its lowest.
        const double a = 0.7 + 0.3 * std::sin(phase - PI / 2.0);
        l[i] = static_cast<float>(fl.process(rng.bipolar()) * a);
        r[i] = static_cast<float>(fr.process(rng.bipolar()) * a);
    }
    fadeEdges(l, overlap, overlap);
    fadeEdges(r, overlap, overlap);
    put(out, e.start, l, r, e.velocity);
}

void laser(const NoteEvent& e, Stereo& out)
{
    const std::size_t n = static_cast<std::size_t>(std::min(static_cast<double>(e.length), 0.4 * SR));
    std::vector<float> s(n);
    double phase = 0.0;
    // Starts three octaves above the note and falls to 2 percent of that: pitch 69 starts at 3520
    // Hz and ends near 70. The hit lasts 0.4 s at most, however long the note is.
    const double top = midiToHz(e.pitch + 36);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(n);
        phase += top * std::pow(0.02, x) / SR;
        phase -= std::floor(phase);
        s[i] = static_cast<float>((phase < 0.5 ? 0.6 : -0.6) * (1.0 - x));
    }
    fadeEdges(s, 24, 240);
    put(out, e.start, s, s, e.velocity);
}

}  // namespace

bool FxSynth::knows(const std::string& kind)
{
    static const std::set<std::string> kinds = {"riser", "downlifter", "impact", "sweep",
                                                "reverse", "crackle", "wind", "laser"};
    return kinds.count(kind) != 0;
}

// A kind that matches no earlier branch is rendered as a laser, so names need to pass knows first.
void FxSynth::render(const std::string& kind, const std::vector<NoteEvent>& hits, double tone,
                     std::uint64_t seed, Stereo& out)
{
    Rng rng(seed);
    for (const NoteEvent& e : hits) {
        if (kind == "riser") riser(e, tone, rng, out);
        else if (kind == "downlifter") downlifter(e, tone, rng, out);
        else if (kind == "impact") impact(e, tone, rng, out);
        else if (kind == "sweep") sweep(e, tone, rng, out);
        else if (kind == "reverse") reverseCymbal(e, tone, out);
        else if (kind == "crackle") crackle(e, tone, rng, out);
        else if (kind == "wind") wind(e, tone, rng, out);
        else laser(e, out);
    }
}

}  // namespace loopgen

/*
 * Adds each note's samples to the stereo buffer, so notes overlap by summing and what the buffer
 * already held stays in it. For one sample, the detuned oscillators, the sub square and the noise
 * are summed per channel, run through the low-pass, then scaled by the envelope and the note's
 * velocity. Phases, filters and envelope level live only as long as one note, and its random draws
 * are seeded from the synth's seed and the note's place in the list.
 */
#include "SubtractiveSynth.h"

#include <algorithm>
#include <cmath>

#include "Rng.h"
#include "Svf.h"

namespace loopgen {

namespace {

// Band-limited step correction: keeps saws and squares free of aliasing.
double polyBlep(double t, double dt)
{
    // Just after the wrap the correction runs from -1 to 0, and just before it from 0 to 1.
    // Subtracted from a saw, that brings both sides of the jump to 0, so they meet.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

enum class Shape { Saw, Square, Pulse, Tri, Sine };

Shape shapeOf(const std::string& name)
{
    if (name == "sine")
        return Shape::Sine;
    if (name == "tri")
        return Shape::Tri;
    if (name == "square")
        return Shape::Square;
    if (name == "pulse")
        return Shape::Pulse;
    // Any other name lands here, "supersaw" included: only the voice count and detune set it apart
    // from a saw.
    return Shape::Saw;
}

double oscillator(Shape shape, double phase, double dt)
{
    if (shape == Shape::Sine)
        return std::sin(2.0 * PI * phase);
    if (shape == Shape::Tri)
        return 1.0 - 4.0 * std::fabs(phase - 0.5);
    if (shape == Shape::Square || shape == Shape::Pulse) {
        const double width = shape == Shape::Square ? 0.5 : 0.25;
        double v = phase < width ? 1.0 : -1.0;
        v += polyBlep(phase, dt);
        // The falling edge sits at width, so the phase is turned until that edge meets the wrap
        // polyBlep corrects: for a pulse, 0.25 + 0.75 = 1, which floor brings to 0.
        double shifted = phase + (1.0 - width);
        shifted -= std::floor(shifted);
        v -= polyBlep(shifted, dt);
        return v;
    }
    return 2.0 * phase - 1.0 - polyBlep(phase, dt);  // saw, supersaw
}

}  // namespace

void SubtractiveSynth::render(const std::vector<NoteEvent>& notes, Stereo& out) const
{
    for (std::size_t i = 0; i < notes.size(); ++i)
        renderNote(notes[i], i, out);
}

void SubtractiveSynth::renderNote(const NoteEvent& note, std::size_t noteNumber, Stereo& out) const
{
    const double sr = SAMPLE_RATE;
    // exp(-6.9) is about 0.001, so the level has dropped 60 dB once the release time is over.
    const double releaseTau = std::max(s_.release, 0.002) / 6.9;
    const long held = note.length;
    const long total = held + static_cast<long>(s_.release * sr * 1.2) + 64;
    const double baseHz = midiToHz(note.pitch);
    const int count = std::max(1, s_.voices);
    Rng rng(seed_ + noteNumber * 7919);

    std::vector<double> phases(static_cast<std::size_t>(count));
    std::vector<double> ratios(static_cast<std::size_t>(count));
    std::vector<float> pansL(static_cast<std::size_t>(count)), pansR(static_cast<std::size_t>(count));
    for (int v = 0; v < count; ++v) {
        // Three voices sit at -1, 0 and 1; with 20 cents of detune the outer two are 10 cents
        // below and above the note. A lone voice would divide zero by zero, hence its own case.
        const double spread = count == 1 ? 0.0 : (static_cast<double>(v) / (count - 1) * 2.0 - 1.0);
        ratios[static_cast<std::size_t>(v)] = std::pow(2.0, spread * s_.detune / 2400.0);
        phases[static_cast<std::size_t>(v)] = count == 1 ? 0.0 : rng.uniform();
        const double pan = (v % 2 == 0 ? 1.0 : -1.0) * s_.width * std::fabs(spread);
        panGains(pan, pansL[static_cast<std::size_t>(v)], pansR[static_cast<std::size_t>(v)]);
    }
    const double norm = 1.0 / std::sqrt(static_cast<double>(count));
    double subPhase = 0.0;
    const Shape shape = shapeOf(s_.osc);

    Svf filtersL[2] = {Svf(Svf::Mode::Low), Svf(Svf::Mode::Low)};
    Svf filtersR[2] = {Svf(Svf::Mode::Low), Svf(Svf::Mode::Low)};
    const double q = 0.6 + s_.reso * s_.reso * 12.0;
    const double wobblePeriod = note.wobble > 0.0 ? note.wobble : s_.wobblePeriod;
    // With sixteenths of 6000 frames at 48 kHz, a period of 4 gives 48000 / 24000 = 2 Hz.
    const double wobbleHz = wobblePeriod > 0.0 ? sr / (wobblePeriod * sixteenth_) : 0.0;

    double level = 0.0;
    double releaseFrom = 0.0;
    for (long i = 0; i < total; ++i) {
        const long at = note.start + i;
        if (at >= static_cast<long>(out.frames()))
            break;
        const double t = static_cast<double>(i) / sr;
        // Amplitude envelope: linear attack, exponential decay to sustain, exponential release.
        if (i < held) {
            const double attack = std::max(s_.attack, 0.001);
            if (t < attack)
                level = t / attack;
            else
                level = s_.sustain + (1.0 - s_.sustain) * std::exp(-(t - attack) / std::max(s_.decay / 4.0, 0.001));
            // Updated while the note is held, so a release that begins in mid-attack falls from
            // the level reached, without a jump.
            releaseFrom = level;
        } else {
            level = releaseFrom * std::exp(-static_cast<double>(i - held) / sr / releaseTau);
        }
        // The level is also 0 on the first attack sample, so this exit has to wait for the
        // release.
        if (i >= held && level < 1e-5)
            break;

        const double hz = baseHz * std::pow(2.0, s_.bend / 12.0 * std::exp(-t / std::max(s_.bendTime, 0.001)));
        double left = 0.0, right = 0.0;
        for (int v = 0; v < count; ++v) {
            const auto k = static_cast<std::size_t>(v);
            const double dt = hz * ratios[k] / sr;
            const double s = oscillator(shape, phases[k], dt) * norm;
            phases[k] += dt;
            phases[k] -= std::floor(phases[k]);
            left += s * pansL[k];
            right += s * pansR[k];
        }
        if (s_.sub > 0.0) {
            const double dt = hz * 0.5 / sr;
            const double s = oscillator(Shape::Square, subPhase, dt) * s_.sub;
            subPhase += dt;
            subPhase -= std::floor(subPhase);
            left += s;
            right += s;
        }
        if (s_.noise > 0.0) {
            left += rng.bipolar() * s_.noise;
            right += rng.bipolar() * s_.noise;
        }
        // Coefficients are renewed every 16 samples to save the costly maths; the pass at i = 0
        // sets them before any audio goes through.
        if ((i & 15) == 0) {
            double octaves = s_.envmod * std::exp(-t / std::max(s_.fdecay, 0.001));
            if (wobbleHz > 0.0)
                octaves += s_.wobbleDepth * (0.5 - 0.5 * std::cos(2.0 * PI * wobbleHz * t));
            const double cutoff = s_.cutoff * std::pow(2.0, octaves);
            for (int f = 0; f < 2; ++f) {
                // In steep mode the first stage stays at 0.7 and only the second resonates, so the
                // peak is not applied twice.
                filtersL[f].set(cutoff, f == 1 || !s_.steep ? q : 0.7);
                filtersR[f].set(cutoff, f == 1 || !s_.steep ? q : 0.7);
            }
        }
        float l = filtersL[0].process(static_cast<float>(left));
        float r = filtersR[0].process(static_cast<float>(right));
        if (s_.steep) {
            l = filtersL[1].process(l);
            r = filtersR[1].process(r);
        }
        const float gain = static_cast<float>(level * note.velocity);
        out.left[static_cast<std::size_t>(at)] += l * gain;
        out.right[static_cast<std::size_t>(at)] += r * gain;
    }
}

}  // namespace loopgen

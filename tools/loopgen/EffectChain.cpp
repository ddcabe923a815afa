/*
 * Applies a section's effects in place to one loop. The order is that of the tests in apply: an
 * effect runs only if its key is set, and it hears what the ones before it left. The filters,
 * delay, reverb and chop carry state from frame to frame, so they go through circular, which lets
 * that state settle over one pass before keeping the next. Tape, drive, crush, pump, width and pan
 * need no settling and run once. Settings given in sixteenths become frames through the caller's
 * sixteenth length.
 */
#include "EffectChain.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Reverb.h"
#include "Svf.h"
#include "Warp.h"

namespace loopgen {

namespace {

// Runs a stateful per-frame process over the loop twice and keeps the second pass. Both passes
// read the unprocessed loop: nothing is written back until the second pass has read a frame.
template <typename Process>
void circular(Stereo& x, Process&& process)
{
    // The state must live outside the callback so that it survives from the first pass into the
    // second. The index restarts at 0 on the second pass, so modulation computed from it repeats
    // exactly. One warm-up pass stands for one earlier repeat of the loop.
    const std::size_t n = x.frames();
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            float l = x.left[i], r = x.right[i];
            // The callback changes the copies l and r, which is what lets the first pass leave the
            // loop untouched.
            process(i, l, r);
            if (pass == 1) {
                x.left[i] = l;
                x.right[i] = r;
            }
        }
    }
}

// Gives drive and crush a known level to work on, whatever came before. A silent loop is left
// alone, since its peak of 0 cannot be divided by.
void normalisePeak(Stereo& x)
{
    const float p = x.peak();
    if (p > 0.0f)
        x.scale(1.0f / p);
}

void tape(Stereo& x, double depthMs)
{
    // Reads lie behind the frame being written, so they need an untouched copy.
    const Stereo dry = x;
    const double n = static_cast<double>(x.frames());
    const double seconds = n / SAMPLE_RATE;
    // Whole cycles per loop keep the wobble itself seamless.
    const double wow = std::max(1.0, std::round(0.6 * seconds));
    // Rounded to whole cycles like the wow: an 8 second loop gets round(4.8) = 5 wow and 52
    // flutter cycles.
    const double flutter = std::max(1.0, std::round(6.5 * seconds));
    const double depth = depthMs * SAMPLE_RATE / 1000.0;
    for (std::size_t i = 0; i < x.frames(); ++i) {
        const double phase = static_cast<double>(i) / n;
        // The two sines sum to between -1 and 1, so with a depth of zero or more the delay stays
        // between 96 and 96 + 2 * depth frames. A depth of 1 ms is 48 frames at 48 kHz and swings
        // from 96 to 192. Early frames give a negative read position, which has to wrap to the
        // loop's end.
        const double d = depth * (1.0 + 0.75 * std::sin(2.0 * PI * wow * phase) + 0.25 * std::sin(2.0 * PI * flutter * phase)) + 96.0;
        const double at = static_cast<double>(i) - d;
        x.left[i] = readCubicWrapped(dry.left, at);
        x.right[i] = readCubicWrapped(dry.right, at);
    }
}

void filter(Stereo& x, Svf::Mode mode, const std::vector<double>& args)
{
    // Each channel needs its own filter because the state follows one signal. The first argument
    // is the cutoff and must be present; the second is an optional Q.
    Svf l(mode), r(mode);
    const double q = args.size() > 1 ? args[1] : 0.707;
    l.set(args[0], q);
    r.set(args[0], q);
    circular(x, [&](std::size_t, float& a, float& b) {
        a = l.process(a);
        b = r.process(b);
    });
}

// A high shelf: the band above the corner (default 2 kHz) raised or lowered by DB.
void shelf(Stereo& x, const std::vector<double>& args)
{
    const double hz = args.size() > 1 ? args[1] : 2000.0;
    Stereo high = x;
    filter(high, Svf::Mode::High, {hz, 0.707});
    // The dry signal already holds the band once, so only the difference is added: +6 dB is a gain
    // of about 2 and adds the band once more, -6 dB takes half of it away, and 0 dB changes
    // nothing.
    x.mix(high, static_cast<float>(dbToGain(args[0]) - 1.0));
}

// An exciter: the band above 3 kHz saturated, and what that adds above 5 kHz mixed in. It
// gives synthetic speech the breath and sibilance its 22 kHz source lacks.
void air(Stereo& x, double mix)
{
    Stereo band = x;
    // Filtering twice doubles the slope, which keeps lower content out of the saturator.
    filter(band, Svf::Mode::High, {3000.0, 0.707});
    filter(band, Svf::Mode::High, {3000.0, 0.707});
    // Scaling by the band's own peak makes the saturation independent of level: a sample at the
    // peak comes out at almost the same height, while a very quiet one grows about fourfold. The
    // early return avoids dividing by a zero peak.
    const float peak = band.peak();
    if (peak <= 0.0f)
        return;
    for (std::size_t i = 0; i < band.frames(); ++i) {
        band.left[i] = peak * std::tanh(4.0f * band.left[i] / peak);
        band.right[i] = peak * std::tanh(4.0f * band.right[i] / peak);
    }
    filter(band, Svf::Mode::High, {5000.0, 0.707});
    filter(band, Svf::Mode::High, {5000.0, 0.707});
    x.mix(band, static_cast<float>(mix));
}

void filterLfo(Stereo& x, const std::vector<double>& args, double sixteenth)
{
    const double period = args[0] * sixteenth;
    const double low = args[1], high = args[2];
    const double q = args.size() > 3 ? args[3] : 1.2;
    Svf l(Svf::Mode::Low), r(Svf::Mode::Low);
    circular(x, [&](std::size_t i, float& a, float& b) {
        // The cutoff is refreshed every 16 frames to spare the pow and cos. Index 0 passes the
        // test, so the filters are set before their first sample.
        if ((i & 15) == 0) {
            const double phase = std::fmod(static_cast<double>(i), period) / period;
            // The exponent runs from 0 to 1 and back over a period, so the sweep is even in
            // octaves: from 200 to 3200 Hz it passes 800 Hz a quarter of the way through. Both
            // limits must be above zero.
            const double cutoff = low * std::pow(high / low, 0.5 - 0.5 * std::cos(2.0 * PI * phase));
            l.set(cutoff, q);
            r.set(cutoff, q);
        }
        a = l.process(a);
        b = r.process(b);
    });
}

void delay(Stereo& x, const std::vector<double>& args, double sixteenth)
{
    // At least one frame, so the lines are never empty when indexed. With 6000 frames to the
    // sixteenth, 3 sixteenths make 18000.
    const auto length = static_cast<std::size_t>(std::max(1.0, std::round(args[0] * sixteenth)));
    const float feedback = static_cast<float>(args.size() > 1 ? args[1] : 0.4);
    const float mix = static_cast<float>(args.size() > 2 ? args[2] : 0.3);
    std::vector<float> lineL(length, 0.0f), lineR(length, 0.0f);
    std::size_t index = 0;
    Svf toneL(Svf::Mode::Low), toneR(Svf::Mode::Low);
    toneL.set(5000, 0.6);
    toneR.set(5000, 0.6);
    circular(x, [&](std::size_t, float& a, float& b) {
        // Ping-pong: the left echo feeds the right line and back.
        const float dl = lineL[index], dr = lineR[index];
        // Both lines were read before this write, so an echo returns after exactly one line
        // length. The input enters the left line only. With feedback 0.4 and mix 0.3, echoes come
        // out left at 0.3, right at 0.12, left at 0.048, before the low-pass, which sits inside
        // the feedback path and darkens each repeat further.
        lineL[index] = toneL.process((a + b) * 0.5f + dr * feedback);
        lineR[index] = toneR.process(dl * feedback);
        if (++index == length)
            index = 0;
        a += mix * dl;
        b += mix * dr;
    });
}

void reverb(Stereo& x, const std::vector<double>& args)
{
    const float mix = static_cast<float>(args[0]);
    Reverb room(args.size() > 1 ? args[1] : 0.7, args.size() > 2 ? args[2] : 0.5);
    circular(x, [&](std::size_t, float& a, float& b) {
        float wl = 0.0f, wr = 0.0f;
        room.process(a, b, wl, wr);
        // The dry signal drops by only half the mix: at 0.4 it keeps 0.8 while the wet signal is
        // scaled by 1.2.
        a = a * (1.0f - 0.5f * mix) + wl * 3.0f * mix;
        b = b * (1.0f - 0.5f * mix) + wr * 3.0f * mix;
    });
}

void chop(Stereo& x, const Section& s, double sixteenth)
{
    std::string steps;
    for (char c : s.text("chop", ""))
        if (c != ' ' && c != '|')
            steps += c;
    for (char c : steps)
        if (std::string("Xxo.-").find(c) == std::string::npos)
            s.fail("chop", "use X x o . - per sixteenth");
    // An empty pattern means no chopping, and the modulo by its size below needs at least one
    // step.
    if (steps.empty())
        return;
    double level = 0.0;
    // A one-pole smoother with a 1.5 ms time constant, 72 frames at 48 kHz, rounds the gate's
    // edges so that they do not click.
    const double coefficient = 1.0 - std::exp(-1.0 / (0.0015 * SAMPLE_RATE));
    circular(x, [&](std::size_t i, float& a, float& b) {
        const double position = static_cast<double>(i) / sixteenth;
        const auto step = static_cast<std::size_t>(position);
        const double within = position - static_cast<double>(step);
        const char c = steps[step % steps.size()];
        const char next = steps[(step + 1) % steps.size()];
        double target = c == 'X' ? 1.0 : c == 'x' ? 0.8 : c == 'o' ? 0.5 : 0.0;
        if (c == '-') {
            // A hold keeps the level of the step that started it.
            const std::size_t size = steps.size();
            std::size_t k = step % size;
            // Walks back to the step that began the hold, wrapping past the pattern's start: in
            // "X--o" step 2 goes to 1, then to 0, and takes X's level. The count bounds the walk
            // when the pattern is all holds, which then stays silent.
            for (std::size_t j = 0; j < size && steps[k] == '-'; ++j)
                k = (k + size - 1) % size;
            const char from = steps[k];
            target = from == 'X' ? 1.0 : from == 'x' ? 0.8 : from == 'o' ? 0.5 : 0.0;
        }
        // A step closes after 70 percent of its length unless the next one holds it, so repeated
        // steps stay separate.
        if (next != '-' && within > 0.7)
            target = 0.0;
        level += (target - level) * coefficient;
        a *= static_cast<float>(level);
        b *= static_cast<float>(level);
    });
}

void pump(Stereo& x, const std::vector<double>& args, double sixteenth)
{
    const double depth = std::clamp(args[0], 0.0, 1.0);
    const double release = args.size() > 1 ? args[1] : 0.8;   // of the pump period
    const double period = (args.size() > 2 ? args[2] : 4.0) * sixteenth;
    const double attack = 0.004 * SAMPLE_RATE;
    for (std::size_t i = 0; i < x.frames(); ++i) {
        // The gain depends only on the position, so no settling pass is needed. With a period of
        // 24000 frames, release 0.8 and depth 0.6, frame 9600 is halfway through the release: the
        // duck is 0.25 and the gain 0.85.
        const double t = std::fmod(static_cast<double>(i), period);
        // Ducks within 4 ms of the beat and swells back over the release: a sidechain.
        const double duck = std::min(1.0, t / attack) * std::pow(std::max(0.0, 1.0 - t / (release * period)), 2.0);
        const float gain = static_cast<float>(1.0 - depth * duck);
        x.left[i] *= gain;
        x.right[i] *= gain;
    }
}

}  // namespace

void EffectChain::highPass(Stereo& loop, double cutoffHz)
{
    filter(loop, Svf::Mode::High, {cutoffHz, 0.707});
}

void EffectChain::apply(const Section& s, double sixteenth, Stereo& x)
{
    if (s.has("tape"))
        tape(x, s.number("tape", 0.0));
    if (s.has("drive")) {
        normalisePeak(x);
        const double g = dbToGain(s.number("drive", 0.0));
        for (std::size_t i = 0; i < x.frames(); ++i) {
            x.left[i] = static_cast<float>(std::tanh(g * x.left[i]));
            x.right[i] = static_cast<float>(std::tanh(g * x.right[i]));
        }
    }
    if (s.has("crush")) {
        const std::vector<double> args = s.numbers("crush", {});
        if (args.empty())
            s.fail("crush", "expected bits [hold]");
        normalisePeak(x);
        // The count of steps on each side of zero: 4 bits give 8, so 0.3 becomes round(2.4) / 8 =
        // 0.25.
        const double levels = std::pow(2.0, args[0] - 1.0);
        const std::size_t hold = args.size() > 1 ? static_cast<std::size_t>(std::max(1.0, args[1])) : 1;
        for (std::size_t i = 0; i < x.frames(); ++i) {
            // The first frame of the hold group: with a hold of 3, frame 7 reads frame 6. That
            // frame has already been quantised in place, and rounding it again leaves it as it is.
            const std::size_t from = i - i % hold;
            x.left[i] = static_cast<float>(std::round(x.left[from] * levels) / levels);
            x.right[i] = static_cast<float>(std::round(x.right[from] * levels) / levels);
        }
    }
    // Checks the count up front because the effects index their required arguments directly.
    auto filterArgs = [&](const char* key, std::size_t count) {
        const std::vector<double> args = s.numbers(key, {});
        if (args.size() < count)
            s.fail(key, "expected at least " + std::to_string(count) + " numbers");
        return args;
    };
    if (s.has("hpf"))
        filter(x, Svf::Mode::High, filterArgs("hpf", 1));
    if (s.has("lpf"))
        filter(x, Svf::Mode::Low, filterArgs("lpf", 1));
    if (s.has("bpf"))
        filter(x, Svf::Mode::Band, filterArgs("bpf", 1));
    if (s.has("lpf_lfo"))
        filterLfo(x, filterArgs("lpf_lfo", 3), sixteenth);
    if (s.has("shelf"))
        shelf(x, filterArgs("shelf", 1));
    if (s.has("air"))
        air(x, s.number("air", 0.0));
    if (s.has("warp")) {
        std::string ops;
        for (char c : s.text("warp", ""))
            if (c != ' ' && c != '|')
                ops += c;
        for (char c : ops)
            if (!Warp::valid(c))
                s.fail("warp", std::string("unknown edit '") + c + "' (use . s S r u d t g h)");
        Warp::apply(x, ops, s.number("warp_rate", 2.0) * sixteenth);
    }
    if (s.has("delay"))
        delay(x, filterArgs("delay", 1), sixteenth);
    if (s.has("reverb"))
        reverb(x, filterArgs("reverb", 1));
    if (s.has("chop"))
        chop(x, s, sixteenth);
    if (s.has("pump"))
        pump(x, filterArgs("pump", 1), sixteenth);
    if (s.has("width")) {
        const float w = static_cast<float>(s.number("width", 1.0));
        for (std::size_t i = 0; i < x.frames(); ++i) {
            // Scaling only the side part leaves the mono sum unchanged: width 0 gives mono, 1 the
            // input, 2 twice the difference.
            const float mid = 0.5f * (x.left[i] + x.right[i]);
            const float side = 0.5f * (x.left[i] - x.right[i]) * w;
            x.left[i] = mid + side;
            x.right[i] = mid - side;
        }
    }
    if (s.has("pan")) {
        float gl = 1.0f, gr = 1.0f;
        panGains(s.number("pan", 0.0), gl, gr);
        for (std::size_t i = 0; i < x.frames(); ++i) {
            x.left[i] *= gl;
            x.right[i] *= gr;
        }
    }
}

}  // namespace loopgen

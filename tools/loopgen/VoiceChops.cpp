#include "VoiceChops.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace loopgen {

namespace {

// The glottal period (frames) around a position, by autocorrelation of 60 ms over 60..500 Hz.
long periodAt(const std::vector<float>& x, long centre)
{
    const long n = static_cast<long>(x.size());
    const long span = SAMPLE_RATE * 6 / 100;
    const long a = std::max(0L, centre - span / 2);
    const long b = std::min(n, a + span);
    const long minLag = SAMPLE_RATE / 500, maxLag = SAMPLE_RATE / 60;
    std::vector<double> correlation(static_cast<std::size_t>(maxLag + 2), 0.0);
    double best = -1e30;
    for (long lag = minLag; lag <= maxLag + 1; ++lag) {
        double sum = 0.0;
        for (long i = a; i + lag < b; ++i)
            sum += static_cast<double>(x[static_cast<std::size_t>(i)]) * x[static_cast<std::size_t>(i + lag)];
        correlation[static_cast<std::size_t>(lag)] = sum / static_cast<double>(std::max(1L, b - a - lag));
        best = std::max(best, correlation[static_cast<std::size_t>(lag)]);
    }
    // Multiples of the period correlate about as well as the period itself: take the shortest
    // lag that peaks near the best, or the voice would come out an octave (or more) low.
    long bestLag = maxLag;
    for (long lag = minLag + 1; lag <= maxLag; ++lag) {
        const double c = correlation[static_cast<std::size_t>(lag)];
        if (c >= 0.85 * best && c >= correlation[static_cast<std::size_t>(lag - 1)] &&
            c >= correlation[static_cast<std::size_t>(lag + 1)]) {
            bestLag = lag;
            break;
        }
    }
    return bestLag;
}

// The loudest 10 ms of a sound, as the frame it starts at.
long loudestFrame(const std::vector<float>& x)
{
    const long win = SAMPLE_RATE / 100;
    double best = -1.0;
    long at = 0;
    for (long start = 0; start + win <= static_cast<long>(x.size()); start += win) {
        double e = 0.0;
        for (long i = start; i < start + win; ++i)
            e += static_cast<double>(x[static_cast<std::size_t>(i)]) * x[static_cast<std::size_t>(i)];
        if (e > best) {
            best = e;
            at = start;
        }
    }
    return at;
}

}  // namespace

void VoiceChops::spoken(const std::vector<std::string>& phrases, const SpeechSettings& settings,
                        double semitones, const std::function<double(double)>& toKey,
                        const std::vector<NoteEvent>& hits, long loopFrames, std::vector<float>& out)
{
    std::vector<std::vector<float>> rendered;
    SpeechSettings monotone = settings;
    monotone.range = 0;  // one steady pitch, which the key then places on a note
    for (const std::string& text : phrases) {
        const std::vector<float> raw = speech_.speak(text, monotone);
        const double spokenHz = SAMPLE_RATE / static_cast<double>(periodAt(raw, loudestFrame(raw)));
        const double ratio = toKey(spokenHz * std::pow(2.0, semitones / 12.0)) / spokenHz;
        std::vector<float> shifted(static_cast<std::size_t>(static_cast<double>(raw.size()) / ratio));
        for (std::size_t i = 0; i < shifted.size(); ++i)
            shifted[i] = readCubic(raw, static_cast<double>(i) * ratio);
        rendered.push_back(std::move(shifted));
    }
    for (std::size_t h = 0; h < hits.size(); ++h) {
        const NoteEvent& e = hits[h];
        const auto which = static_cast<std::size_t>(std::max(1, e.index) - 1);
        if (which >= rendered.size())
            throw std::runtime_error("the pattern plays phrase " + std::to_string(which + 1) +
                                     " but only " + std::to_string(rendered.size()) + " are given");
        const long next = h + 1 < hits.size() ? hits[h + 1].start : hits[0].start + loopFrames;
        std::vector<float> chop = rendered[which];
        const auto room = static_cast<std::size_t>(std::max(1L, next - e.start));
        if (chop.size() > room) {
            chop.resize(room);
            fadeEdges(chop, 0, 192);
        }
        for (std::size_t i = 0; i < chop.size(); ++i) {
            const long at = e.start + static_cast<long>(i);
            if (at < static_cast<long>(out.size()))
                out[static_cast<std::size_t>(at)] += chop[i] * e.velocity;
        }
    }
}

VoiceChops::Syllable VoiceChops::analyse(std::vector<float> samples) const
{
    Syllable s;
    s.samples = std::move(samples);
    const std::vector<float>& x = s.samples;
    const long n = static_cast<long>(x.size());

    // Voiced region: where the 10 ms level is within 20 dB of the loudest.
    const long win = SAMPLE_RATE / 100;
    std::vector<double> level(static_cast<std::size_t>(n / win + 1), 0.0);
    for (long i = 0; i < n; ++i)
        level[static_cast<std::size_t>(i / win)] += static_cast<double>(x[static_cast<std::size_t>(i)]) * x[static_cast<std::size_t>(i)];
    const double loudest = *std::max_element(level.begin(), level.end());
    long first = -1, last = -1;
    for (std::size_t k = 0; k < level.size(); ++k) {
        if (level[k] >= loudest * 0.01) {
            if (first < 0)
                first = static_cast<long>(k) * win;
            last = static_cast<long>(k + 1) * win;
        }
    }
    last = std::min(last, n);

    const long centre = static_cast<long>(std::max_element(level.begin(), level.end()) - level.begin()) * win;
    const long bestLag = periodAt(x, centre);
    s.period = static_cast<double>(bestLag);

    // Pitch marks on the largest peak of each period, each searched near the expected place.
    const long p = bestLag;
    long mark = first;
    for (long i = first; i < std::min(n, first + p); ++i)
        if (x[static_cast<std::size_t>(i)] > x[static_cast<std::size_t>(mark)])
            mark = i;
    while (mark < last - p) {
        s.marks.push_back(mark);
        const long lo = mark + p - p / 5;
        const long hi = std::min(n - 1, mark + p + p / 5);
        long next = lo;
        for (long i = lo; i <= hi; ++i)
            if (x[static_cast<std::size_t>(i)] > x[static_cast<std::size_t>(next)])
                next = i;
        mark = next;
    }
    if (s.marks.size() < 4)
        throw std::runtime_error("a sung syllable needs a voiced sound");
    return s;
}

void VoiceChops::singNote(const Syllable& s, const NoteEvent& note, double vibratoCents,
                          std::vector<float>& out) const
{
    const double sr = SAMPLE_RATE;
    const long p = static_cast<long>(s.period);
    const auto release = static_cast<long>(0.06 * sr);
    const long total = note.length + release;
    const double first = static_cast<double>(s.marks.front());
    // Past three quarters of the syllable the read position swings back and forth through its
    // steady middle, so a note can be held as long as the pattern says.
    const double sustainA = static_cast<double>(s.marks[s.marks.size() * 35 / 100]) - first;
    const double sustainB = static_cast<double>(s.marks[s.marks.size() * 75 / 100]) - first;
    const double swing = std::max(1.0, sustainB - sustainA);
    // Grains span two periods of the source, or of the note when it is higher: a grain longer
    // than the note's period keeps the source's own harmonics, and a note far above the
    // source would then take most of its energy in the one harmonic nearest a formant (a
    // whistle). The shorter grain keeps the formants' shape instead.
    const long h = std::max(16L, std::min(p, static_cast<long>(SAMPLE_RATE / midiToHz(note.pitch))));
    std::vector<double> window(static_cast<std::size_t>(2 * h));
    for (std::size_t i = 0; i < window.size(); ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * PI * static_cast<double>(i) / static_cast<double>(window.size()));

    double t = 0.0;
    while (t < static_cast<double>(total)) {
        const double seconds = t / sr;
        const double vibrato = seconds > 0.15 ? vibratoCents * std::sin(2.0 * PI * 5.5 * seconds) : 0.0;
        const double q = sr / midiToHz(note.pitch + vibrato / 100.0);
        double read = t;
        if (read > sustainB) {
            const double u = std::fmod(read - sustainB, 2.0 * swing);
            read = u < swing ? sustainB - u : sustainA + (u - swing);
        }
        const double source = first + read;
        const auto nearest = std::lower_bound(s.marks.begin(), s.marks.end(), static_cast<long>(source));
        const long mark = nearest == s.marks.end() ? s.marks.back() : *nearest;

        const long centre = note.start + static_cast<long>(t);
        const double envelope = (t < 0.01 * sr ? t / (0.01 * sr) : 1.0) *
            (t > static_cast<double>(note.length) ? std::max(0.0, 1.0 - (t - static_cast<double>(note.length)) / static_cast<double>(release)) : 1.0);
        const float gain = static_cast<float>(envelope * note.velocity * q / static_cast<double>(h));
        for (long i = -h; i < h; ++i) {
            const long src = mark + i;
            const long dst = centre + i;
            if (src < 0 || src >= static_cast<long>(s.samples.size()) || dst < 0 || dst >= static_cast<long>(out.size()))
                continue;
            out[static_cast<std::size_t>(dst)] += s.samples[static_cast<std::size_t>(src)] *
                static_cast<float>(window[static_cast<std::size_t>(i + h)]) * gain;
        }
        t += q;
    }
}

void VoiceChops::sung(const std::vector<std::string>& syllables, const SpeechSettings& settings,
                      double vibratoCents, const std::vector<NoteEvent>& notes, std::vector<float>& out)
{
    SpeechSettings flat = settings;
    flat.range = 0;  // monotone speech has one steady period to resynthesise from
    std::vector<Syllable> analysed;
    for (const std::string& text : syllables)
        analysed.push_back(analyse(speech_.speak(text, flat)));
    for (std::size_t k = 0; k < notes.size(); ++k)
        singNote(analysed[k % analysed.size()], notes[k], vibratoCents, out);
}

}  // namespace loopgen

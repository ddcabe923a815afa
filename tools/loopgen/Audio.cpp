/*
 * Holds the sample arithmetic for mixing, panning, folding, fading and interpolated reading, with
 * no state between calls. Stereo loops count frames by the left channel alone, so both channels
 * must stay equally long. The mixing functions add to what the target already holds and never
 * lengthen it. Both interpolated reads use one cubic kernel and differ only in what they see past
 * the ends.
 */
#include "Audio.h"

#include <algorithm>
#include <cmath>

namespace loopgen {

void Stereo::resize(std::size_t frames)
{
    left.resize(frames, 0.0f);
    right.resize(frames, 0.0f);
}

void Stereo::mix(const Stereo& other, float gain)
{
    // A longer other is cut off, and frames past the end of a shorter one stay as they are.
    const std::size_t n = std::min(frames(), other.frames());
    for (std::size_t i = 0; i < n; ++i) {
        left[i] += other.left[i] * gain;
        right[i] += other.right[i] * gain;
    }
}

void Stereo::scale(float gain)
{
    for (std::size_t i = 0; i < frames(); ++i) {
        left[i] *= gain;
        right[i] *= gain;
    }
}

float Stereo::peak() const
{
    float p = 0.0f;
    for (std::size_t i = 0; i < frames(); ++i)
        p = std::max({p, std::fabs(left[i]), std::fabs(right[i])});
    return p;
}

void Stereo::removeDc()
{
    for (std::vector<float>* channel : {&left, &right}) {
        double sum = 0.0;
        for (float v : *channel)
            sum += v;
        // The lower limit of 1 avoids dividing by zero on an empty channel.
        const auto mean = static_cast<float>(sum / static_cast<double>(std::max<std::size_t>(1, channel->size())));
        for (float& v : *channel)
            v -= mean;
    }
}

double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

// The floor makes silence -240 dB instead of minus infinity.
double gainToDb(double gain) { return 20.0 * std::log10(std::max(gain, 1e-12)); }

void panGains(double pan, float& gainLeft, float& gainRight)
{
    const double p = std::clamp(pan, -1.0, 1.0);
    // Pan -1 gives angle 0, so left is about 1.414 and right 0.
    const double angle = (p + 1.0) * PI / 4.0;
    // sqrt(2) keeps a centred signal at unity in both channels.
    gainLeft = static_cast<float>(std::cos(angle) * std::sqrt(2.0));
    gainRight = static_cast<float>(std::sin(angle) * std::sqrt(2.0));
}

void addMono(Stereo& out, long at, const std::vector<float>& mono, float gainLeft, float gainRight)
{
    const long size = static_cast<long>(out.frames());
    const long count = static_cast<long>(mono.size());
    // With at = -3, the first three mono samples are skipped and the fourth lands in frame 0.
    const long begin = std::max(0L, -at);
    const long end = std::min(count, size - at);
    for (long i = begin; i < end; ++i) {
        out.left[static_cast<std::size_t>(at + i)] += mono[static_cast<std::size_t>(i)] * gainLeft;
        out.right[static_cast<std::size_t>(at + i)] += mono[static_cast<std::size_t>(i)] * gainRight;
    }
}

void wrapTail(Stereo& buffer, std::size_t loopLength)
{
    // Sources start at loopLength and targets end before it, so no folded sample is read again,
    // even when the tail spans several loops. loopLength must be above 0 if there are frames to
    // fold.
    for (std::size_t i = loopLength; i < buffer.frames(); ++i) {
        buffer.left[i % loopLength] += buffer.left[i];
        buffer.right[i % loopLength] += buffer.right[i];
    }
    buffer.resize(loopLength);
}

void fadeEdges(std::vector<float>& signal, std::size_t fadeIn, std::size_t fadeOut)
{
    // A fadeIn of 4 multiplies by 0, 0.25, 0.5 and 0.75. A length of 0 skips its loop and so its
    // division.
    const std::size_t n = signal.size();
    for (std::size_t i = 0; i < std::min(fadeIn, n); ++i)
        signal[i] *= static_cast<float>(i) / static_cast<float>(fadeIn);
    for (std::size_t i = 0; i < std::min(fadeOut, n); ++i)
        signal[n - 1 - i] *= static_cast<float>(i) / static_cast<float>(fadeOut);
}

namespace {

// Returns y1 at t = 0 and y2 at t = 1, so neighbouring segments meet.
float cubic(float y0, float y1, float y2, float y3, float t)
{
    const float a = -0.5f * y0 + 1.5f * y1 - 1.5f * y2 + 0.5f * y3;
    const float b = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c = -0.5f * y0 + 0.5f * y2;
    return ((a * t + b) * t + c) * t + y1;
}

}  // namespace

float readCubic(const std::vector<float>& signal, double index)
{
    const long n = static_cast<long>(signal.size());
    // Floor keeps t in 0..1 below zero too: -0.25 gives base -1 and t = 0.75.
    const double base = std::floor(index);
    const long i = static_cast<long>(base);
    const float t = static_cast<float>(index - base);
    auto at = [&](long k) { return (k < 0 || k >= n) ? 0.0f : signal[static_cast<std::size_t>(k)]; };
    return cubic(at(i - 1), at(i), at(i + 1), at(i + 2), t);
}

float readCubicWrapped(const std::vector<float>& signal, double index)
{
    const long n = static_cast<long>(signal.size());
    const double base = std::floor(index);
    const long i = static_cast<long>(base);
    const float t = static_cast<float>(index - base);
    // The remainder of a negative k is negative, so n is added: k = -1 with n = 100 reads 99. The
    // signal must not be empty.
    auto at = [&](long k) { return signal[static_cast<std::size_t>(((k % n) + n) % n)]; };
    return cubic(at(i - 1), at(i), at(i + 1), at(i + 2), t);
}

double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

}  // namespace loopgen

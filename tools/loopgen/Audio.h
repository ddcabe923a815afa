#pragma once
// Sample buffers and small helpers shared by every part of the generator.
#include <cstddef>
#include <vector>

namespace loopgen {

constexpr int SAMPLE_RATE = 48000;
constexpr double PI = 3.14159265358979323846;

// A stereo signal as two equally long channels.
struct Stereo {
    std::vector<float> left;
    std::vector<float> right;

    Stereo() = default;
    explicit Stereo(std::size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}

    std::size_t frames() const { return left.size(); }
    void resize(std::size_t frames);
    // Adds other (same length or shorter) scaled by gain.
    void mix(const Stereo& other, float gain);
    void scale(float gain);
    float peak() const;
    // Subtracts each channel's mean: for one period of a loop that is exactly its DC offset.
    void removeDc();
};

double dbToGain(double db);
double gainToDb(double gain);

// Constant-power pan gains for pan in [-1, 1].
void panGains(double pan, float& gainLeft, float& gainRight);

// Adds a mono signal at frame `at` (which may be negative), dropping what falls outside.
void addMono(Stereo& out, long at, const std::vector<float>& mono, float gainLeft, float gainRight);

// Folds everything past loopLength back onto the start (as the previous pass of the loop
// would ring into the next one), then cuts the buffer to loopLength.
void wrapTail(Stereo& buffer, std::size_t loopLength);

// Linear fades over the first and last `frames` samples of a one-shot.
void fadeEdges(std::vector<float>& signal, std::size_t fadeIn, std::size_t fadeOut);

// Reads signal at a fractional index with cubic (Catmull-Rom) interpolation; zero outside.
float readCubic(const std::vector<float>& signal, double index);

// Reads a periodic signal at a fractional index, wrapping around its length.
float readCubicWrapped(const std::vector<float>& signal, double index);

double midiToHz(double note);

}  // namespace loopgen

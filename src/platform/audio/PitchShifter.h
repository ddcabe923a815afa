#pragma once
// A mixer group's "Pitch" stage: shifts the key by a factor at unchanged speed.
//
// Overlapping grains, each a stretch of the input read at `factor` times its speed: a grain
// lasts one hop plus a crossfade, and each new one starts where the input then best matches
// the grain it takes over from (a normalised cross-correlation, to a fraction of a frame), so
// a tone goes on without a seam. The pitch is the read speed itself, exact at every moment.
// A grain that would skip or repeat an onset (a drum hit, a click) is replaced by the plain
// continuation of the grain before, so each onset is heard once, whole; the splice moves to
// the next grain.
//
// While the factor is 1 the stage is out of the path, so a scratch is heard at once; the last
// input frames are kept, so that the grains can start the moment the factor leaves 1, and the
// stage crossfades in and out (no gap, no click).

#include <cstdint>
#include <vector>

#include "platform/audio/Biquad.h"

namespace engine {

class PitchShifter {
public:
    static constexpr int kHopMs = 40;        // a grain's own part
    static constexpr int kCrossfadeMs = 12;  // its overlap with the next
    static constexpr int kSeekMs = 12;       // how far back a grain's start may move to match
    static constexpr float kMinFactor = 0.5f;
    static constexpr float kMaxFactor = 2.0f;

    // Allocates every buffer, so that Process never allocates. Main thread, while no audio is
    // rendered.
    void Prepare(int sampleRate, int maxBlock);
    // In place on interleaved stereo; target is the wanted factor (glides towards it).
    void Process(float* io, int frames, float target);

    bool inPath() const { return wet_ > 0.0f; }
    // How many output frames what is heard lags behind what came in: one figure per factor,
    // which the grains are steered to keep on average (each one's own lag moves with its
    // splice and along it with the read speed); 0 while the stage is (mostly) out of the path.
    double delayFrames() const { return wet_ >= 0.5f ? delay_ : 0.0; }
    float factor() const { return current_; }
    // Reads the grains would have made of input that had not come in yet (never, by design).
    int underruns() const { return underruns_; }

private:
    struct Grain {
        double pos = 0;  // the input frame it reads next (absolute, fractional)
        bool active = false;
    };

    void store(const float* in, int frames);
    void designFilter();
    void prepareInput(int64_t from, int64_t to);
    void begin(const float* dry, int frames, int64_t blockStart, float highest);
    double heardDelay(float layout, float speed) const;
    void startGrain(int64_t now, float speed, float highest);
    double bestMatch(const float* reference, int length, int64_t first, int64_t last);
    bool onsetBetween(double from, double to) const;
    double onsetEndBefore(double to) const;     // the end of the latest onset before `to`
    double onsetStartAfter(double from) const;  // the start of the first onset not over by `from`
    double nominalDelay(float speed) const;
    double latestContinuation(int64_t now, float speed) const;
    const float* framesAround(Grain& g, float* fraction);
    void render(float* out, int frames, int64_t blockStart, float speedStart, float speedDelta, float highest);
    float mono(int64_t frame) const { return mono_[static_cast<size_t>(frame & mask_)]; }
    void forgetAll();

    int sampleRate_ = 48000;
    int maxBlock_ = 512;
    int hop_ = 1440, crossfade_ = 480, seek_ = 576;
    float current_ = 1;
    float wet_ = 0;
    bool running_ = false;

    // The input as it came (kept while the stage is out of the path too, to start from), and
    // as the grains read it: filtered against aliasing, with its mono sum for the matching;
    // rings indexed by absolute frame. Onsets are found in the mono sum's runs of frames.
    std::vector<float> raw_;
    std::vector<float> ring_;
    std::vector<float> mono_;
    int64_t mask_ = 0;
    int64_t written_ = 0;  // input frames stored so far
    std::vector<float> runEnergy_;
    std::vector<int64_t> onsets_;  // ring of the latest onsets' first frames
    int onsetCount_ = 0;
    double runSum_ = 0;
    int runFill_ = 0;
    int runsSeen_ = 0;

    Grain grain_, previous_;
    int sinceStart_ = 0;     // output frames since the latest grain started
    int64_t nextGrain_ = 0;  // the output frame at which the next grain starts
    std::vector<float> fadeIn_;
    std::vector<float> reference_;
    std::vector<float> scratch_;
    std::vector<float> coarse_;
    std::vector<float> wetBlock_;

    Biquad antiAlias_[2];
    float filterSpeed_ = 0;  // the speed antiAlias_ is designed for
    int underruns_ = 0;
    float layout_ = 1;  // the fastest speed the grain playing was laid out for
    double steer_ = 0;  // how much later the next search window sits, for the lag reported
    double delay_ = 0;
};

}  // namespace engine

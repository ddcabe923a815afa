#pragma once
// Clips and measurements for the audio tests: everything is judged on rendered audio.

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioFilterTap.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSystem.h"
#include "support/Fft.h"

namespace audiotest {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// Mono ramp: frame k holds k * scale, so a sample's value tells its position.
inline engine::AudioClipPtr RampClip(int frames, float scale) {
    std::vector<float> s(static_cast<size_t>(frames));
    for (int k = 0; k < frames; ++k) s[static_cast<size_t>(k)] = static_cast<float>(k) * scale;
    return engine::AudioClip::FromSamples("ramp", 1, kRate, std::move(s));
}

inline engine::AudioClipPtr SineClip(double hz, double seconds, float amplitude, int rate = kRate) {
    const int frames = static_cast<int>(seconds * rate);
    std::vector<float> s(static_cast<size_t>(frames) * 2);
    for (int k = 0; k < frames; ++k) {
        const float v = amplitude * static_cast<float>(std::sin(2 * kPi * hz * k / rate));
        s[static_cast<size_t>(2 * k)] = v;
        s[static_cast<size_t>(2 * k + 1)] = v;
    }
    return engine::AudioClip::FromSamples("sine", 2, rate, std::move(s));
}

// The next value of a fixed white-noise sequence, uniform in [-0.5, 0.5).
inline float NextNoise(unsigned& seed) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
}

inline engine::AudioClipPtr ConstantClip(int frames, float value) {
    return engine::AudioClip::FromSamples("dc", 1, kRate, std::vector<float>(static_cast<size_t>(frames), value));
}

// Records the left channel of every block the mix hands to the taps.
class CaptureTap : public engine::AudioFilterTap {
public:
    void OnAudioFilterRead(float* data, int length, int channels) override {
        blocks.push_back(length / channels);
        for (int i = 0; i < length; i += channels) {
            left.push_back(data[i]);
            right.push_back(data[i + 1]);
        }
    }
    std::vector<float> left, right;
    std::vector<int> blocks;
};

inline double Rms(const std::vector<float>& x, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

inline double Db(double ratio) { return 20.0 * std::log10(ratio); }

// Seconds of clip by which a source playing at `rate` times its own speed is reported behind its
// play head: what it plays now is heard after the limiter's look-ahead.
inline double HeardLag(double rate = 1.0) {
    const engine::AudioSystem& audio = engine::AudioSystem::Instance();
    return rate * audio.outputLatencyFrames() / audio.sampleRate();
}

// Frequency from the interpolated positive-going zero crossings in [from, to).
inline double ZeroCrossingHz(const std::vector<float>& x, size_t from, size_t to, int rate = kRate) {
    double first = -1, last = -1;
    int count = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0) first = t;
            else ++count;
            last = t;
        }
    }
    return count > 0 ? count * rate / (last - first) : 0.0;
}

// Magnitude spectrum of x[from, from + n) (n a power of two) under a Blackman-Harris window,
// scaled so that a full-scale sine of amplitude a shows as a peak of a; bin k is k * rate / n Hz.
inline std::vector<double> Spectrum(const std::vector<float>& x, size_t from, size_t n) {
    std::vector<std::complex<double>> a(n);
    double windowSum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double p = 2 * kPi * static_cast<double>(i) / static_cast<double>(n);
        const double w = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        windowSum += w;
        a[i] = x[from + i] * w;
    }
    testsupport::Fft(a);
    std::vector<double> magnitude(n / 2);
    for (size_t k = 0; k < n / 2; ++k) magnitude[k] = 2 * std::abs(a[k]) / windowSum;
    return magnitude;
}

// A 600 Hz tone whose level swells at kSwellHz: the phase of the swell in what comes out
// (SwellPhase) tells how late each part of the input is heard.
constexpr double kSwellHz = 2.5;
inline double Swell(double t) { return (0.3 + 0.2 * std::sin(2 * kPi * kSwellHz * t)) * std::sin(2 * kPi * 600 * t); }

// The phase of the swell in the power of x[from, to), sample k taken at time k / kRate.
inline double SwellPhase(const float* x, size_t from, size_t to) {
    std::complex<double> sum = 0;
    for (size_t k = from; k < to; ++k) {
        const double v = x[k];
        sum += v * v * std::polar(1.0, -2 * kPi * kSwellHz * static_cast<double>(k) / kRate);
    }
    return std::arg(sum);
}

inline double Cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

// A tap the caller keeps alive for longer than the audio system holds it: headless, where
// nothing renders between the calls, a removed tap is let go of at once.
inline std::shared_ptr<engine::AudioFilterTap> Borrow(engine::AudioFilterTap& tap) {
    return std::shared_ptr<engine::AudioFilterTap>(std::shared_ptr<void>(), &tap);
}

// Starts the headless system fresh for each test and records the mix.
class AudioFixture {
public:
    void StartAudio(int blockSize = 512, int rate = kRate) {
        engine::AudioListener::setPause(false);
        engine::AudioConfig config;
        config.device = engine::AudioDeviceKind::Headless;
        config.sampleRate = rate;
        config.blockSize = blockSize;
        engine::AudioSystem::Instance().Start(config);
        engine::AudioSystem::Instance().AddFilterTap(Borrow(capture));
    }
    void StopAudio() {
        engine::AudioSystem::Instance().RemoveFilterTap(&capture);
        engine::AudioSystem::Instance().Stop();
        engine::AudioListener::setPause(false);
    }
    // A mixer group with every parameter at its default.
    engine::AudioMixer* Mixer(const std::string& name) {
        engine::AudioMixer* m = engine::AudioSystem::Instance().CreateMixer(name);
        m->ResetToDefaults();
        return m;
    }
    void Advance(double seconds) { engine::AudioSystem::Instance().AdvanceHeadless(seconds); }
    // Renders exactly n frames.
    void RenderFrames(int frames) { Advance(static_cast<double>(frames) / engine::AudioSystem::Instance().sampleRate()); }

    CaptureTap capture;
};

}  // namespace audiotest

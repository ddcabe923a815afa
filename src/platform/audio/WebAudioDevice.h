#pragma once
// The browser's output. The engine renders on a thread of its own into a wait-free ring in the
// program's shared memory; an AudioWorklet of the page (src/platform/web/ring-worklet.js) reads
// the ring 128 frames at a time. Neither side ever waits for the other: the worklet plays
// silence when the ring runs dry (an underrun, counted) and the render thread sleeps while the
// ring holds its target. The target keeps at most kTargetFrames queued (29 ms at 48 kHz): as
// deep as a finger allows, for the render thread's worst waits for a core on a busy machine. It
// renders in blocks of the worklet's quantum, so the ring stays close to its target.
//
// Until the page's audio context runs (browsers start it on the first touch), the render
// thread renders at real-time pace into nothing, so that time moves on and every command of
// the main thread is taken as on any device.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace engine {

class WebAudioDevice : public AudioDevice {
public:
    static constexpr int kTargetFrames = 1408;
    static constexpr int kQuantum = 128;  // the frames an AudioWorklet plays per call
    static constexpr int kRingFrames = 2048;  // a power of two above the target

    static std::unique_ptr<WebAudioDevice> Open(AudioRenderSource& source, int sampleRate, std::string* error);
    ~WebAudioDevice() override;
    bool concurrent() const override { return true; }

    // Main thread; reading resets the peak.
    AudioOutputStats Stats() override;

private:
    WebAudioDevice(AudioRenderSource& source, int sampleRate, int blockSize);
    void renderLoop();

    AudioRenderSource& source_;
    int sampleRate_;
    int blockSize_;
    std::vector<float> block_;  // one block, rendered before it is copied into the ring
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // The ring's counts wrap at 2^32; widened here (main thread).
    uint32_t lastPlayed_ = 0, lastUnderruns_ = 0;
    int64_t played_ = 0, underruns_ = 0;
};

}  // namespace engine

#pragma once
// An output for the mix. A concurrent device pulls blocks from its own thread; a clock device
// renders on the main thread as time is advanced. Devices see the audio system only as the
// AudioRenderSource they pull from, and the audio system opens them through a factory, so the
// two do not include each other.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/AudioConfig.h"

namespace engine {

// What a device that keeps its own queue reports about it (a browser's ring); others report
// nothing (`reported` false).
struct AudioOutputStats {
    bool reported = false;
    bool running = false;          // the output is playing what is rendered
    int64_t underruns = 0;         // times the output found nothing to play while running
    int64_t framesPlayed = 0;
    int queuedFrames = 0;          // rendered, not yet played
    int targetFrames = 0;          // the most the renderer queues
    double outputLatencySeconds = 0;  // the output's own latency after the queue
    float peak = 0;                // the largest sample played since the last report
};

// What a device pulls the mix from. Render is called from the device's thread (a concurrent
// device) or from Advance on the main thread (a clock device).
class AudioRenderSource {
public:
    // Fills `frames` interleaved stereo frames.
    virtual void Render(float* out, int frames) = 0;

protected:
    ~AudioRenderSource() = default;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual bool concurrent() const = 0;
    virtual void Advance(double /*seconds*/) {}
    virtual AudioOutputStats Stats() { return {}; }
};

// Opens the output that `config` asks for, pulling from `source`. nullptr with the reason in
// `error` when there is no such output; a device that opened with a fault (a capture file it
// cannot write) comes back with the reason in `error` all the same.
using AudioDeviceFactory =
    std::function<std::unique_ptr<AudioDevice>(AudioRenderSource& source, const AudioConfig& config, std::string& error)>;

// The desktop's outputs: SDL2 for Sdl; the clock device for Headless (with its capture file) and
// None.
std::unique_ptr<AudioDevice> OpenDesktopAudioDevice(AudioRenderSource& source, const AudioConfig& config,
                                                    std::string& error);

}  // namespace engine

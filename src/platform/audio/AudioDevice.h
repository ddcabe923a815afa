#pragma once
// An output for the mix. A concurrent device calls AudioSystem::Render from its own thread;
// a clock device renders on the main thread as time is advanced.

#include <cstdint>
#include <string>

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

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual bool concurrent() const = 0;
    virtual void Advance(double /*seconds*/) {}
    virtual AudioOutputStats Stats() { return {}; }
};

}  // namespace engine

#pragma once
// An output for the mix. A concurrent device calls AudioSystem::Render from its own thread;
// a clock device renders on the main thread as time is advanced.

#include <string>

namespace engine {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual bool concurrent() const = 0;
    virtual void Advance(double /*seconds*/) {}
};

}  // namespace engine

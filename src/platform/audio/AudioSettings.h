#pragma once

namespace engine {

class AudioSettings {
public:
    // The rate the mix is rendered at, in Hz.
    static int outputSampleRate();
};

}  // namespace engine

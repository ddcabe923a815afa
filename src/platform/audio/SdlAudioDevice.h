#pragma once
// The SDL2 output: 48 kHz float stereo (SDL converts if the hardware wants otherwise) in small
// blocks; SDL's audio thread pulls the mix from the render source.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"

namespace engine {

class SdlAudioDevice : public AudioDevice {
public:
    // nullptr and a message when there is no usable device.
    static std::unique_ptr<SdlAudioDevice> Open(AudioRenderSource& source, int sampleRate, int blockSize,
                                                std::string* error);
    ~SdlAudioDevice() override;
    bool concurrent() const override { return true; }
    const std::string& driver() const { return driver_; }

private:
    SdlAudioDevice(AudioRenderSource& source) : source_(source) {}
    static void callback(void* user, uint8_t* stream, int length);

    AudioRenderSource& source_;
    uint32_t device_ = 0;
    std::string driver_;
};

}  // namespace engine

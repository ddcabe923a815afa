/*
 * Plays the render source on SDL's default output: once opened, SDL's audio thread calls back for
 * each block until the destructor closes the device, so the source must outlive it.
 */
#include "platform/audio/SdlAudioDevice.h"

#include <SDL.h>

#include <cstring>


namespace engine {

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(AudioRenderSource& source, int sampleRate, int blockSize,
                                                     std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = std::string("no audio output: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(source));
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(blockSize);
    want.callback = &SdlAudioDevice::callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // The last 0 allows no format changes: SDL converts for the hardware, and the callback can
    // count on float stereo.
    device->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device->device_ == 0) {
        if (error) *error = std::string("cannot open the audio device: ") + SDL_GetError();
        // Balances the init above; device_ is still 0, so the destructor won't.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    device->driver_ = driver ? driver : "";
    // SDL opens devices paused, so callbacks start only here.
    SDL_PauseAudioDevice(device->device_, 0);
    return device;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for a callback in progress
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// SDL's thread is C: nothing may unwind into it. A failing source gives silence.
void SdlAudioDevice::callback(void* user, uint8_t* stream, int length) {
    try {
        auto* self = static_cast<SdlAudioDevice*>(user);
        // length is in bytes, 8 to a stereo frame: 4096 bytes make 512 frames.
        self->source_.Render(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
    } catch (...) {
        // Also wipes whatever the source wrote before it threw.
        std::memset(stream, 0, static_cast<size_t>(length));
    }
}

}  // namespace engine

/*
 * Picks the output device from the configuration: the Sdl kind means the page's worklet in a
 * browser build and SDL elsewhere, while every other kind gets a headless device over the same
 * render source.
 */
#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/HeadlessAudioDevice.h"
#include "platform/audio/SdlAudioDevice.h"
#include "platform/core/Log.h"
#ifdef __EMSCRIPTEN__
#include "platform/audio/WebAudioDevice.h"
#endif

namespace engine {

std::unique_ptr<AudioDevice> OpenDesktopAudioDevice(AudioRenderSource& source, const AudioConfig& config,
                                                    std::string& error) {
#ifdef __EMSCRIPTEN__
    // In a browser the platform's output is the page's audio worklet.
    if (config.device == AudioDeviceKind::Sdl) {
        auto web = WebAudioDevice::Open(source, config.sampleRate, &error);
        if (web)
            Log::Debug("AUDIO: output through the page's AudioWorklet, " + std::to_string(config.sampleRate) +
                       " Hz, at most " + std::to_string(WebAudioDevice::kTargetFrames) + " frames queued");
        // Returns even when null, so in a browser build the Sdl kind never reaches the SDL branch
        // below.
        return web;
    }
#endif
    if (config.device == AudioDeviceKind::Sdl) {
        // A null result is handed on without falling back to the headless device, so the caller
        // must test the pointer.
        auto sdl = SdlAudioDevice::Open(source, config.sampleRate, config.blockSize, &error);
        if (sdl)
            Log::Debug("AUDIO: output through SDL (" + sdl->driver() + "), " + std::to_string(config.sampleRate) +
                       " Hz, " + std::to_string(config.blockSize) + "-frame blocks");
        return sdl;
    }
    auto clock = std::make_unique<HeadlessAudioDevice>(source, config.sampleRate, config.blockSize);
    // Other kinds that land here ignore wavPath. The device is returned whatever OpenWav does, so
    // the caller can learn of a problem with the file only through error.
    if (config.device == AudioDeviceKind::Headless && !config.wavPath.empty()) clock->OpenWav(config.wavPath, &error);
    return clock;
}

}  // namespace engine

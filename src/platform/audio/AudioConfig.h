#pragma once
#include <string>

namespace engine {

enum class AudioDeviceKind {
    Sdl,       // the platform's device: SDL2 on the desktop, the page's AudioWorklet in a browser
    Headless,  // rendered as simulated time advances, optionally captured to a WAV file
    None       // no output; still rendered as time advances, so playback times move on
};

struct AudioConfig {
    AudioDeviceKind device = AudioDeviceKind::Headless;
    int sampleRate = 48000;
    int blockSize = 512;  // frames per block, 64 to 4096 (the SDL device asks for 256 to 512)
    std::string wavPath;  // headless only: write the output to this 16-bit WAV file
};

}  // namespace engine

#pragma once
// Writes a loop as a 48 kHz stereo 16-bit PCM WAV file.
#include <string>

#include "Audio.h"

namespace loopgen {

class WavFile {
public:
    static void write(const std::string& path, const Stereo& signal);
};

}  // namespace loopgen

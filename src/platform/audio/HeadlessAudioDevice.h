#pragma once
// Renders the mix as simulated time advances: exactly the frames that the elapsed time holds,
// the fractional rest carried to the next call, in blocks of at most the configured size.
// Optionally writes the output to a 16-bit WAV file.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"

struct sf_private_tag;  // libsndfile's SNDFILE

namespace engine {

class HeadlessAudioDevice : public AudioDevice {
public:
    HeadlessAudioDevice(AudioRenderSource& source, int sampleRate, int blockSize);
    ~HeadlessAudioDevice() override;
    // False (with a message) when the file cannot be created; the device renders on without it.
    bool OpenWav(const std::string& path, std::string* error);

    bool concurrent() const override { return false; }
    void Advance(double seconds) override;

private:
    AudioRenderSource& source_;
    int sampleRate_;
    int blockSize_;
    double pendingFrames_ = 0;
    std::vector<float> block_;
    sf_private_tag* wav_ = nullptr;
};

}  // namespace engine

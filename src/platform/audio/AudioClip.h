#pragma once
// An audio clip: decoded once, resampled to the output rate, then immutable and shared.
// Samples are interleaved floats; a clip has one or two channels.

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // Decodes a WAV, FLAC or Ogg file and resamples it to outputRate (0: keep the file's rate).
    // On failure returns nullptr and, if error is given, a message that names the file. A file
    // with an absurd sample rate (below 1 kHz or above 768 kHz) or length (over ten minutes) is
    // refused so, as is one too large for the memory.
    static std::shared_ptr<const AudioClip> LoadFile(const std::string& path, const std::string& name,
                                                     int outputRate, std::string* error = nullptr);
    // A clip from samples in memory (interleaved, channels 1 or 2). Returns nullptr for an
    // empty or malformed buffer. In every clip, samples that are not finite numbers are
    // replaced by silence.
    static std::shared_ptr<const AudioClip> FromSamples(const std::string& name, int channels,
                                                        int frequency, std::vector<float> samples);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Length in sample frames (one frame holds a sample for every channel).
    int samples() const { return frames_; }
    double length() const { return frequency_ > 0 ? static_cast<double>(frames_) / frequency_ : 0.0; }
    const float* data() const { return data_.data(); }

    AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);

private:
    static std::shared_ptr<const AudioClip> decode(const std::string& path, const std::string& name, int outputRate,
                                                   std::string* error);

    std::string name_;
    int channels_;
    int frequency_;
    int frames_;
    std::vector<float> data_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine

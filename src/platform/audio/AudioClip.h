#pragma once
// An audio clip: decoded once, resampled to the output rate, then immutable and shared.
// Samples are interleaved; a clip has one or two channels. A clip whose every sample is a
// 16-bit value (k / 32768 exactly, as 16-bit files decode) is stored as int16: half the memory
// and half the traffic for the play heads, which read it back to the same floats. A 16-bit
// file at the output rate is decoded straight into that storage. Any other clip is stored as
// floats.

#include <cstddef>
#include <cstdint>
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
    // `storage` Float keeps floats even for 16-bit values (tests and benchmarks that compare
    // the two storages).
    enum class Storage { Compact, Float };
    static std::shared_ptr<const AudioClip> FromSamples(const std::string& name, int channels,
                                                        int frequency, std::vector<float> samples,
                                                        Storage storage = Storage::Compact);

    // A clip from 16-bit samples (interleaved, channels 1 or 2), kept as they are. Returns
    // nullptr for an empty or malformed buffer.
    static std::shared_ptr<const AudioClip> FromPcm16(const std::string& name, int channels, int frequency,
                                                      std::vector<int16_t> samples);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Length in sample frames (one frame holds a sample for every channel).
    int samples() const { return frames_; }
    double length() const { return frequency_ > 0 ? static_cast<double>(frames_) / frequency_ : 0.0; }
    // The storage: exactly one of these is set. A 16-bit sample k reads as k * kPcm16Scale.
    bool isPcm16() const { return !pcm16_.empty(); }
    const float* floatData() const { return isPcm16() ? nullptr : floats_.data(); }
    const int16_t* pcm16Data() const { return isPcm16() ? pcm16_.data() : nullptr; }
    static constexpr float kPcm16Scale = 1.0f / 32768;  // a power of two: the scaling is exact
    // A float clip's samples for the one who made it and fills it itself (a mixer group's
    // working run; a shared clip is const and cannot be written).
    float* writableFloats() { return isPcm16() ? nullptr : floats_.data(); }
    // Interleaved sample `index` (frame * channels + channel) as a float, from either storage.
    float sample(size_t index) const {
        return isPcm16() ? static_cast<float>(pcm16_[index]) * kPcm16Scale : floats_[index];
    }

    AudioClip(std::string name, int channels, int frequency, std::vector<float> samples,
              Storage storage = Storage::Compact);
    // A clip of 16-bit samples as they are (a sample k reads as k * kPcm16Scale); not empty.
    AudioClip(std::string name, int channels, int frequency, std::vector<int16_t> samples);

private:
    static std::shared_ptr<const AudioClip> decode(const std::string& path, const std::string& name, int outputRate,
                                                   std::string* error);

    std::string name_;
    int channels_;
    int frequency_;
    int frames_;
    std::vector<float> floats_;
    std::vector<int16_t> pcm16_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine

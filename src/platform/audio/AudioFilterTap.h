#pragma once
// Something that sees every block of the finished mix on the audio thread, in registration
// order: before the limiter (DSP taps), or after it (what the device gets: the recorder and the
// visualizer's feed, so what is recorded is what is heard). The block is interleaved floats;
// length counts samples over all channels. It may be changed in place.
// An implementation must not allocate, free, lock or block.

namespace engine {

class AudioFilterTap {
public:
    virtual ~AudioFilterTap() = default;
    virtual void OnAudioFilterRead(float* data, int length, int channels) = 0;
    // Fixed for the tap's life: read on the audio thread for every block.
    virtual bool AfterLimiter() const { return false; }
};

}  // namespace engine

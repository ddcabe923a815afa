#pragma once
// Something that sees every block of the finished mix on the audio thread, in registration
// order, before the limiter and the device (the recorder, the visualizer's feed). The block is
// interleaved floats; length counts samples over all channels. It may be changed in place.
// An implementation must not allocate, free or block (the recorder's one lock aside).

namespace engine {

class AudioFilterTap {
public:
    virtual ~AudioFilterTap() = default;
    virtual void OnAudioFilterRead(float* data, int length, int channels) = 0;
};

}  // namespace engine

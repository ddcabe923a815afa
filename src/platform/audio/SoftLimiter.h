#pragma once
// The master limiter: unity below its threshold (-1 dBFS); above it the gain drops at once and
// recovers slowly, and a soft knee keeps every sample inside [-1, 1]. A sample that is not a
// finite number leaves as 0.

namespace engine {

class SoftLimiter {
public:
    void Prepare(int sampleRate);
    void Process(float* io, int frames);  // interleaved stereo, in place
    float gain() const { return gain_; }

private:
    float release_ = 0;
    float gain_ = 1;
};

}  // namespace engine

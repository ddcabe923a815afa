#pragma once
// A Schroeder-Moorer room (eight damped combs, four all-passes per channel, as in Freeverb).
#include <vector>

namespace loopgen {

class Reverb {
public:
    // size 0..1 (decay), damp 0..1 (high-frequency loss).
    Reverb(double size, double damp);

    // Returns the wet signal of one stereo frame.
    void process(float inLeft, float inRight, float& outLeft, float& outRight);

private:
    struct Comb {
        std::vector<float> buffer;
        std::size_t index = 0;
        float store = 0.0f;
        float process(float input, float feedback, float damp);
    };
    struct AllPass {
        std::vector<float> buffer;
        std::size_t index = 0;
        float process(float input);
    };
    std::vector<Comb> combsL_, combsR_;
    std::vector<AllPass> passesL_, passesR_;
    float feedback_;
    float damp_;
};

}  // namespace loopgen

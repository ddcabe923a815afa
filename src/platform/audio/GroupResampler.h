#pragma once
// One mixer group's play heads that move alike, read through the interpolator once.
//
// A group's loops usually play at the group's tempo from positions a whole number of frames
// apart (effect pads started in phase, and so on): at a step other than 1 each of them would
// run the same band-limited kernel over its own samples. Interpolation is linear, so the sum of
// their readings is the reading of their sum: their frames are added (each at its gain) into
// one run at the clip rate, and that run is read once at the common step. Only heads at full
// level (no declick fade, no stylus fade, no tail) that loop, at the output rate, with the same
// step ramp and the same fraction of a frame, are read together; a head alike with no other
// renders on its own. A head within an eighth of a frame of another phase of its group leans
// onto it over one block (its step changed by at most 0.4 cents for 10 ms): heads started in
// step from a time in seconds lie thousandths of a frame apart.
// Audio thread only, after Prepare; nothing allocates there.

#include <array>
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipReader.h"

namespace engine {

class StretchedKernelBank;

class GroupResampler {
public:
    static constexpr int kMaxMembers = 256;
    // Distinct steps or fractions read apart in one block (heads beyond them render alone).
    static constexpr int kMaxPhases = 8;

    // Main thread, nothing rendering: the summing run for blocks of up to maxBlock frames.
    void Prepare(int sampleRate, int maxBlock);
    // A new block: no members yet.
    void Begin() {
        count_ = 0;
        phaseCount_ = 0;
    }
    // Takes the head into this block's shared reading when it may join (true: the caller must
    // not render it). step0/step1 and gain0/gain1 as for ClipReader::Render, the clip at the
    // output rate.
    bool Offer(ClipReader& head, bool loop, double step0, double step1, float gain0, float gain1);
    // Adds the members' reading to bus and moves each of them on, as their own Render would.
    void Render(float* bus, int frames, StretchedKernelBank* kernels);

    // How many heads the last block read together (in phases of two or more).
    int lastSharedHeads() const { return lastShared_; }

    // Tests and benchmarks only: with sharing off, every head renders on its own.
    static void SetEnabled(bool enabled);

private:
    // Heads that move alike: the same step ramp, the same fraction of a frame.
    struct Phase {
        double step0, step1, fraction;
        int count;
        bool Matches(double s0, double s1, double f) const;
    };
    struct Member {
        ClipReader* head;
        float gain0, gain1;
        int phase;
    };
    static double advanceOf(const Phase& phase, int frames);
    // One phase's members read together.
    void renderPhase(int phase, float* bus, int frames, StretchedKernelBank* kernels);
    // A phase's member read by itself, leaning onto an earlier phase it is close to.
    void renderAlone(const Member& m, int phase, float* bus, int frames, StretchedKernelBank* kernels);
    template <class S, int Channels>
    void addMember(const Member& m, const S* samples, long first, int count, double fraction, double advance,
                   int frames);

    std::shared_ptr<AudioClip> run_;  // the summed frames, read as a clip that does not loop
    float* runSamples_ = nullptr;
    int runFrames_ = 0;
    int maxBlock_ = 0;
    std::array<Member, kMaxMembers> members_{};
    int count_ = 0;
    std::array<Phase, kMaxPhases> phases_{};
    int phaseCount_ = 0;
    int lastShared_ = 0;
};

}  // namespace engine

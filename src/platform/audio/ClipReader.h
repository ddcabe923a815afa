#pragma once
// A play head over a clip, rendered on the audio thread: band-limited interpolation (SincKernel;
// at step 1 a whole-sample position reads the samples themselves), a per-block linear rate ramp (through
// zero when the direction flips), seamless loop wraps both ways, and short gain ramps so that
// starts, stops and jumps never click. Like a stylus, a head that barely moves is quiet: below
// 5 % of normal speed it falls silent (in 10 ms), and from there it fades in as it speeds up,
// fully loud from 25 %.

#include "platform/audio/AudioClip.h"

namespace engine {

class StretchedKernelBank;

struct ClipReader {
    const AudioClip* clip = nullptr;
    double position = 0;  // in clip frames
    float fade = 1;       // declick envelope
    float fadeStep = 0;   // per frame; < 0 fades the reader out and ends it
    float motion = 1;     // the stylus level: follows the speed, slews by 1 / kHoldFadeFrames
    bool active = false;
    // A clip that does not loop either ends the head at its ends (a one-shot) or, holding,
    // keeps the head standing at the end it reached, silent, until its rate turns it back (a
    // track on a deck). Set by the owner before each Render.
    bool holdAtEnds = false;

    static constexpr int kDeclickFrames = 144;  // 3 ms at 48 kHz
    static constexpr int kHoldFadeFrames = 480;

    void StartFadeIn() {
        fade = 0;
        fadeStep = 1.0f / kDeclickFrames;
    }
    void StartFadeOut() { fadeStep = -1.0f / kDeclickFrames; }

    // Adds frames of output to the stereo bus. step0/step1 are the clip frames advanced per
    // output frame at the end of the previous block and at the end of this one; gain0/gain1
    // likewise for the volume. Returns false once the reader has ended (a clip that does not
    // loop ran out, or a fade-out finished); active is then false.
    // `kernels` serves heads at a steady step above 1 (nullptr: every frame weighs its taps).
    bool Render(bool loop, double step0, double step1, float gain0, float gain1, float* bus, int frames,
                StretchedKernelBank* kernels);

    // Asks the memory for the frames the next block will read, `frames` at `step` from here:
    // a mix reads from a few dozen places in the clips at once, more streams than a processor
    // follows by itself, and a block then waits on memory far more than it computes.
    void PrefetchAhead(double step, int frames) const;

    // Tests and benchmarks only: with the fast paths off, every block takes the general loop
    // (which the fast paths must match sample for sample).
    static void SetFastPaths(bool enabled);
    // Tests and benchmarks only: the dot products of the interpolation from
    // ClipConvolutionAvx2 (the default where the CPU has AVX2 and FMA) or the portable ones.
    // Returns whether the AVX2 ones are now in use.
    static bool UseAvx2(bool enabled);
};

}  // namespace engine

#pragma once
// The band-limited interpolation kernel of the play heads: a Kaiser-windowed sinc (48 taps)
// with its cut-off below the clip's Nyquist frequency, so that the whole transition lies under
// it. At a 48 kHz clip rate it reads between samples flat to 18 kHz (within 0.01 dB; 0.2 dB at
// 19 kHz) and keeps every image more than 90 dB down from 24 kHz on: a slowed head does not
// fold the clip's top octave into the audible band. For a play head that moves faster than
// one clip frame per output frame, the kernel is stretched by the step (up to 9), so that its
// cut-off follows the output's and what would alias is removed instead, as far down.
//
// The tables (about 6 MB) are built once at program start; reading them allocates nothing.

namespace engine {

class SincKernel {
public:
    static constexpr int kHalfWidth = 24;              // taps on either side
    static constexpr int kTaps = 2 * kHalfWidth;       // at steps up to 1
    static constexpr int kMaxStretch = 9;              // a 3x scratch at the fastest tempo, and more
    static constexpr int kMaxTaps = kTaps * kMaxStretch;
    static constexpr int kPhases = 128;                // table points per sample

    // The kTaps weights for the frames floor(p) - kHalfWidth + 1 ... floor(p) + kHalfWidth
    // around a position p with fraction t = p - floor(p), 0 <= t < 1 (unstretched, steps up to 1).
    static void Weights(float t, float* weights);
    // The same for a step above 1: `taps` = StretchedTaps(step) weights for the frames
    // floor(p) - taps / 2 + 1 ... floor(p) + taps / 2. Both counts are multiples of 8.
    static void StretchedWeights(float t, float step, int taps, float* weights);
    static int StretchedTaps(float step);

    // Stretched weights from tables built ahead for stretches on a grid kGridRatio apart, the
    // step rounded up to the next grid point (a cut-off at most 4 % lower than the exact one,
    // never higher): for heads whose step changes every frame. Returns the tap count.
    static constexpr double kGridRatio = 1.04;
    static int GridWeights(float t, float step, float* weights);
    // The table GridWeights reads for a step: kPhases + 1 rows of `taps` weights, row k for
    // the fraction k / kPhases (GridWeights(t) lies between rows k and k + 1, as
    // StretchedKernelBank::Locate finds them).
    static const float* GridRows(float step, int& taps);

    // The unstretched weights of phase `row` (t = row / kPhases, row < kPhases), followed by
    // their changes to the next phase (rows 2 * kTaps apart): for reading at a fraction between
    // two phases.
    static const float* PhaseRow(int row);
};

}  // namespace engine

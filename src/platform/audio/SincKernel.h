#pragma once
// The band-limited interpolation kernel of the play heads: a Kaiser-windowed sinc with its
// cut-off at the clip's Nyquist frequency (24 taps). It reads a clip between its samples flat to
// 20 kHz at 48 kHz (within 0.01 dB) and keeps images more than 60 dB down from 28 kHz on. For
// a play head that moves faster than one clip frame per output frame, the kernel is stretched
// by the step, so that its cut-off follows the output's Nyquist frequency and what would alias
// is removed instead.
//
// The tables (about 1.5 MB) are built once at program start; reading them allocates nothing.

namespace engine {

class SincKernel {
public:
    static constexpr int kHalfWidth = 12;              // zero crossings on either side
    static constexpr int kTaps = 2 * kHalfWidth;       // at steps up to 1
    static constexpr int kMaxStretch = 4;              // steps beyond 4 alias somewhat
    static constexpr int kMaxTaps = kTaps * kMaxStretch;
    static constexpr int kPhases = 128;                // table points per sample

    // The kTaps weights for the frames floor(p) - kHalfWidth + 1 ... floor(p) + kHalfWidth
    // around a position p with fraction t = p - floor(p), 0 <= t < 1 (unstretched, steps up to 1).
    static void Weights(float t, float* weights);
    // The same for a step above 1: `taps` = StretchedTaps(step) weights for the frames
    // floor(p) - taps / 2 + 1 ... floor(p) + taps / 2. Both counts are multiples of 8.
    static void StretchedWeights(float t, float step, int taps, float* weights);
    static int StretchedTaps(float step);

    // Stretched weights from tables built ahead for stretches on a grid of 1/kGridSteps, the
    // step rounded up to the next grid point (a cut-off at most 6 % lower than the exact one,
    // never higher): for heads whose step changes every frame. Returns the tap count.
    static constexpr int kGridSteps = 16;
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

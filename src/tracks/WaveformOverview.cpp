/*
 * Reduces a clip to one peak level per column by scanning its interleaved samples once, with all
 * channels merged.
 */
#include "tracks/WaveformOverview.h"

#include <algorithm>
#include <cmath>

namespace WaveformOverview {

std::vector<float> Peaks(const engine::AudioClip& clip, int columns) {
    std::vector<float> peaks(static_cast<size_t>(std::max(columns, 0)), 0.0f);
    const size_t frames = static_cast<size_t>(clip.samples());
    const size_t channels = static_cast<size_t>(clip.channels());
    if (peaks.empty() || frames == 0) return peaks;
    for (size_t c = 0; c < peaks.size(); ++c) {
        const size_t from = frames * c / peaks.size();
        // At least one frame per column: 3 frames over 6 columns give column 0 the range 0 to 1,
        // not an empty one.
        const size_t to = std::max(from + 1, frames * (c + 1) / peaks.size());
        float peak = 0;
        for (size_t i = from * channels; i < std::min(to, frames) * channels; ++i)
            peak = std::max(peak, std::fabs(clip.sample(i)));
        peaks[c] = std::min(peak, 1.0f);
    }
    return peaks;
}

}  // namespace WaveformOverview

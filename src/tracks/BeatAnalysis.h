#pragma once
// A track's beat: its tempo and where its first beat lies, found with aubio's beat tracker and
// then fitted as one straight grid, so that a deck can sync to it and pads can join on it. A
// track whose beats do not line up on a grid has no steady beat. Any thread (a worker).

#include <vector>

#include "platform/audio/AudioClip.h"

struct BeatGrid {
    bool steady = false;        // false: no steady beat was found (the rest is unset)
    double bpm = 0;             // beats per minute, folded into kMinBpm ... kMaxBpm
    double firstBeatSeconds = 0;  // the grid's first beat at or after the track's start
    int beatsOnGrid = 0;        // how many beats the tracker found on the fitted grid

    static constexpr double kMinBpm = 88;
    static constexpr double kMaxBpm = 176;  // exclusive
};

class BeatAnalysis {
public:
    static BeatGrid Analyse(const engine::AudioClip& clip);
    // The grid through beat times in seconds (what the tracker found), for tests of the fit.
    static BeatGrid FitGrid(const std::vector<double>& beatSeconds);
};

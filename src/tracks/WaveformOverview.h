#pragma once
// A track's shape for the deck's overview: the loudest sample of each of `columns` equal
// stretches of the track (0..1, both channels), made once per track on the worker.

#include <vector>

#include "platform/audio/AudioClip.h"

namespace WaveformOverview {

std::vector<float> Peaks(const engine::AudioClip& clip, int columns);

}  // namespace WaveformOverview

#pragma once
// One rule for everything that joins another loop in time, a deck or a pad side: they meet on
// the beat. A time in one genre's loop is carried into another genre's loop by the ratio of
// their tempos, and a deck that takes another's beat rate scales its tempo by the same ratio.
// Genres at one tempo (or a catalogue that names no tempo) give 1: the same time.

#include "catalogue/GameSoundsInfo.h"

inline double BeatScale(const GameSoundsInfo::Genre* from, const GameSoundsInfo::Genre* to) {
    if (!from || !to || !(from->bpm > 0) || !(to->bpm > 0)) return 1.0;
    return from->bpm / to->bpm;
}

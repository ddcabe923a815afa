#pragma once
// One rule for everything that joins another loop or track in time, a deck or a pad side: they
// meet on the beat. A time in one genre's loop is carried into another genre's loop by the ratio
// of their tempos, and a deck that takes another's beat rate scales its tempo by the same ratio.
// Genres at one tempo (or a catalogue that names no tempo) give 1: the same time. A track's beat
// starts at its first beat rather than at its top, and a track is long: it is moved only by the
// least amount that puts it on the other's beat, never to a far place in the song.

#include <cmath>

#include "catalogue/GameSoundsInfo.h"

inline double BeatScale(const GameSoundsInfo::Genre* from, const GameSoundsInfo::Genre* to) {
    if (!from || !to || !(from->bpm > 0) || !(to->bpm > 0)) return 1.0;
    return from->bpm / to->bpm;
}

// How something keeps time: beats per minute at speed 1 (0: unknown, or no steady beat), where a
// beat lies (a loop starts on one) and whether it is a track.
struct BeatClock {
    double bpm = 0;
    double firstBeatSeconds = 0;
    bool track = false;

    bool known() const { return bpm > 0 && std::isfinite(bpm); }
};

// time in `to` = scale x time in `from` + offset; with a period (seconds of `to`), only the phase.
struct BeatLink {
    double scale = 1;
    double offset = 0;
    double period = 0;
};

inline BeatLink LinkBeats(const BeatClock& from, const BeatClock& to) {
    BeatLink link;
    if (!from.known() || !to.known()) return link;
    link.scale = from.bpm / to.bpm;
    link.offset = to.firstBeatSeconds - from.firstBeatSeconds * link.scale;
    if (to.track) link.period = 60.0 / to.bpm;
    return link;
}

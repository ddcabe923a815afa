#pragma once
// A person's own audio file made ready for a deck: read with libsndfile (WAV, FLAC, Ogg Vorbis,
// Opus, MP3), more than two channels folded to stereo, resampled to the output rate with
// libsoxr and kept as 16-bit like the loops. Decode runs on a worker; progress (0..1) and the
// cancellation flag are the only things it shares with the main thread.

#include <atomic>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/TaskRunner.h"

// Why a file could not become a track: each has its own message for the person.
enum class TrackProblem {
    None,
    Unreadable,  // not an audio file that can be read (or not there)
    Damaged,     // it claims more than it holds, or a format no file has
    TooLong,     // over kMaxSeconds
    NoMemory,    // more than the memory can hold
    Cancelled,
};

const char* ToString(TrackProblem problem);

struct DecodedTrack {
    engine::AudioClipPtr clip;  // set when problem is None
    TrackProblem problem = TrackProblem::None;
    std::string detail;         // for the log: what exactly went wrong, naming the file
};

class TrackDecoder {
public:
    static constexpr double kMaxSeconds = 15 * 60;

    // Any thread. progress (may be null) moves from 0 to 1 as the file is read.
    static DecodedTrack Decode(const std::string& path, int outputRate, std::atomic<float>* progress = nullptr,
                               const engine::CancellationFlag* cancel = nullptr);
};

#pragma once
// The recording as an MP3 file: reads a RIFF WAVE file through libsndfile and encodes it with
// libmp3lame at a constant bit rate. Blocking; meant for a worker thread, and shares nothing.
//
// Accepted: 1 or 2 channels, 16-bit PCM or 32-bit float, 8000 to 48000 Hz; anything else is
// refused with std::invalid_argument after the MP3 file was created (it is left empty). A file
// that can't be read as WAV fails before the MP3 file is touched (std::runtime_error). Every
// encoder result is checked; a failure throws std::runtime_error and leaves an MP3 file with
// what was encoded so far. Both files are closed on every path, the MP3 file first. The data
// is read as whole 16-bit frames up to the declared data size or the end of the file, whichever
// comes first. LAME's tag frame is written over the first frame at the end, so players show
// the exact duration.

#include <atomic>
#include <string>

class WavToMp3 {
public:
    // `progress`, when given, goes from 0 to 1 as the data is encoded (any thread may read it).
    static void WaveToMP3(const std::string& waveFileName, const std::string& mp3FileName, int bitRate,
                          std::atomic<float>* progress = nullptr);
    // The MP3 path beside a WAV path: only the extension changes ("a/wava/effect.wav" gives
    // "a/wava/effect.mp3"); a path without an extension gets ".mp3" added.
    static std::string Mp3PathFor(const std::string& wavPath);
};

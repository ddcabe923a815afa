#pragma once
// The recording as an MP3 file: reads a RIFF WAVE file through libsndfile and encodes it with
// libmp3lame at a constant bit rate. Blocking; meant for a worker thread, and shares nothing.
//
// Accepted: plain or extensible WAV (WAVE_FORMAT_EXTENSIBLE, as ffmpeg writes float and
// multichannel files), 1 or 2 channels, 16-bit PCM or 32-bit float, 8000 to 48000 Hz, at least
// one frame. The input is checked before anything is written, and every refusal says why
// (std::invalid_argument: the format; std::runtime_error: a file that can't be read as WAV).
// The MP3 is written beside its final name under a temporary one, made durable and renamed into
// place only when whole: a refusal, a failure, a kill or a full disk leaves an older MP3 as it
// was and never a part of a file under the final name. Input and output may not be one file
// (also through another path or a link). The data is read as whole 16-bit frames up to the
// declared data size or the end of the file, whichever comes first. LAME's tag frame, with the
// ReplayGain that the `lame` command line also computes, is written over the first frame, so
// players show the exact duration and play a recording at a normal loudness.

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

#pragma once
// The recording file: blocks of float samples become one 16-bit PCM WAV file with the canonical
// 44-byte header. Static: there is one recording file at a time.
//
// Threads: Reset and CreateFile run on the main thread before a recording; the blocks and the
// headers are written by the recorder's writer task (RecordingWriter), never by the audio
// thread. The open file is guarded by Mutex(): it is held over a block write and over a header
// write, so a block lands wholly before the header or not at all. The state the main thread
// reads (IsOpen, Describe) is atomic and takes no lock, so the main thread never waits on a
// slow disk. A failed block is counted atomically and reported by the main thread
// (ReportFailures), one "Stream overflow" line per failure.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>

class SaveToWav {
public:
    static constexpr float ERROR_FIX = 0.49f;
    static constexpr uint8_t EMPTY_BYTE = 0;
    static constexpr int HEADER_SIZE = 44;
    static constexpr int KB_8 = 8192;  // samples converted per file write
    static constexpr const char* FILE_NAME = "effect.wav";

    // "effect.wav" in the data folder.
    static std::string FilePath();

    // Empties an existing file at FilePath (nothing when there is none). Throws on failure.
    static void Reset();
    // Creates the folder and opens FilePath with 44 reserved zero bytes; the write position is
    // then 44 (a longer file is not shortened: call Reset first). Throws on failure.
    static void CreateFile();
    // Converts one block and appends it. Returns the samples written: all of them, or 0 when
    // the block could not be written (no file open, an I/O error, a full disk); a failed write
    // is cut back to where the block began, so the file never holds part of a block.
    static int ConvertAndWrite(const float* samples, int count);
    // The same for samples already made 16-bit (ToPcm16).
    static int WritePcm16(const int16_t* samples, int count);
    // Writes the header for what is in the file so far, leaving the file open and its write
    // position where it was: a recording cut short (a kill, a power cut) is still a valid WAV up
    // to the last refresh. False when nothing is open or the write failed.
    static bool RefreshHeader(int hz, int channels, int frames);
    // Writes the header over the reserved bytes (RIFF size from the real file length, data
    // size channels x 2 x frames as declared) and closes the file. Nothing without an open
    // file. Closes the file and throws when the header can't be written.
    static void WriteHeader(int hz, int channels, int frames);

    // The same under Mutex(), for a caller that holds it.
    static std::mutex& Mutex();
    static int ConvertAndWriteLocked(const float* samples, int count);
    static int WritePcm16Locked(const int16_t* samples, int count);
    static void WriteHeaderLocked(int hz, int channels, int frames);

    // 16-bit value of one sample: scaled by 32767 x ERROR_FIX, truncated toward zero,
    // saturated to the 16-bit range; NaN gives 0.
    static int16_t ToPcm16(float sample);
    // The 44 header bytes for a file of fileLength bytes.
    static void FormatHeader(uint8_t out[HEADER_SIZE], int hz, int channels, int frames, int64_t fileLength);

    // Main thread: logs "Stream overflow" once for every block that failed since the last call.
    static void ReportFailures();
    static bool IsOpen();
    // Blocks that failed since the last CreateFile (any thread).
    static int FailedBlocks();
    // {"path", "open", "bytes" (file length so far), "failedBlocks"} for the state dump.
    static void Describe(nlohmann::json& out);

private:
    template <class Sample, class ToPcm>
    static int writeBlockLocked(const Sample* samples, int count, ToPcm toPcm);
};

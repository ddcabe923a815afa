#pragma once
// The recorder's file writer: a task on the engine's task runner that takes the blocks the
// audio thread queued (RecordingTap's ring) and appends them to the WAV file (SaveToWav). It
// makes the header true after every second of audio, so a recording cut short by a kill is a
// valid WAV up to there; at the end it writes the final header, for exactly the blocks in the
// file, and closes it. Once a block cannot be written, no later block of that recording is
// (the file never has a gap); the recording is then reported as failed.
//
// Threads: Begin, Kick, Finish and the results are main-thread calls; Kick hands one pass to the
// task runner unless a pass is under way (one consumer at a time), and never waits. Finish asks
// for the final pass; `finished()` tells the main thread it is done. Headless, the frame's end
// awaits the pass it started, so what is on disk after each frame is reproducible.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RecordingTap;

class RecordingWriter : public std::enable_shared_from_this<RecordingWriter> {
public:
    explicit RecordingWriter(std::shared_ptr<RecordingTap> tap);

    // A new recording (the file is open); its blocks carry `recording`.
    void Begin(uint16_t recording, int sampleRate);
    // Starts a pass if none is under way.
    void Kick();
    // Asks for the final pass (header, close); starts it now unless a pass is under way, which
    // then does it. Runs it here when the task runner no longer takes work (shutdown).
    void Finish();

    bool finishing() const { return finishRequested_.load(); }
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // Off the main thread only: returns once the final pass is done (it was handed to the task
    // runner before the caller's work, so it is under way or next). Throws after 30 s.
    void AwaitFinished() const;
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    // After finished(): the frames in the file and declared by the header; why the header
    // could not be written, if it could not.
    int framesWritten() const { return framesWritten_; }
    const std::string& headerError() const { return headerError_; }
    // Samples (over all channels) in the file so far.
    int64_t samplesWritten() const { return samplesWritten_.load(std::memory_order_relaxed); }

private:
    void pass();  // the writer task: drain, refresh the header, and finish when asked
    void drain();
    void finishFile();
    void runPasses();

    std::shared_ptr<RecordingTap> tap_;
    std::vector<int16_t> block_;  // one block, made once
    // Set on the main thread while no pass is under way, read by the passes.
    uint16_t recording_ = 0;
    int sampleRate_ = 48000;
    int channels_ = 2;
    int64_t lastRefresh_ = 0;  // samples written at the last header refresh (writer)
    std::atomic<bool> busy_{false};
    std::atomic<bool> finishRequested_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> failed_{false};
    std::atomic<int64_t> samplesWritten_{0};
    int framesWritten_ = 0;
    std::string headerError_;
};

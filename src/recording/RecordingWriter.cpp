#include "recording/RecordingWriter.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>

#include "platform/core/Engine.h"
#include "recording/RecordingTap.h"
#include "recording/SaveToWav.h"

RecordingWriter::RecordingWriter(std::shared_ptr<RecordingTap> tap) : tap_(std::move(tap)), block_(32767) {}

void RecordingWriter::Begin(uint16_t recording, int sampleRate) {
    recording_ = recording;
    sampleRate_ = sampleRate;
    channels_ = 2;
    lastRefresh_ = 0;
    framesWritten_ = 0;
    headerError_.clear();
    samplesWritten_.store(0);
    failed_.store(false);
    finished_.store(false);
    finishRequested_.store(false);
}

void RecordingWriter::AwaitFinished() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!finished()) {
        if (std::chrono::steady_clock::now() > until) throw std::runtime_error("the recording's file was not finished");
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void RecordingWriter::Kick() {
    if (finishRequested_.load() || finished_.load()) return;
    if (busy_.exchange(true)) return;  // the pass under way takes these blocks too
    runPasses();
}

void RecordingWriter::Finish() {
    if (finished_.load()) return;
    finishRequested_.store(true);
    if (busy_.exchange(true)) return;  // the pass under way sees the request before it ends
    runPasses();
}

// Hands the passes to the task runner; when it takes no more work (the program is ending), they
// run here, on the thread that shuts it down.
void RecordingWriter::runPasses() {
    auto self = shared_from_this();
    engine::Engine::Current().tasks().Run([self] { self->pass(); }, {}, {}, [self] { self->pass(); });
}

void RecordingWriter::pass() {
    for (;;) {
        drain();
        if (finishRequested_.load()) {
            finishFile();
            finished_.store(true, std::memory_order_release);
            busy_.store(false);
            return;
        }
        busy_.store(false);
        // A Finish that came while this pass was ending found it busy: take it on.
        if (!finishRequested_.load() || busy_.exchange(true)) return;
    }
}

void RecordingWriter::drain() {
    uint16_t recording = 0;
    for (int n; (n = tap_->ring().pop(recording, block_.data())) > 0;) {
        // A late block of an earlier recording, or one after a failed block: not written.
        if (recording != recording_ || failed_.load(std::memory_order_relaxed)) continue;
        if (SaveToWav::WritePcm16(block_.data(), n) == 0) {
            failed_.store(true, std::memory_order_release);
            continue;
        }
        samplesWritten_.fetch_add(n, std::memory_order_relaxed);
    }
    if (tap_->channels() > 0) channels_ = tap_->channels();
    const int64_t written = samplesWritten_.load(std::memory_order_relaxed);
    // The header made true after every second of audio.
    if (!failed_.load() && written - lastRefresh_ >= static_cast<int64_t>(sampleRate_) * channels_) {
        SaveToWav::RefreshHeader(sampleRate_, channels_, static_cast<int>(written / channels_));
        lastRefresh_ = written;
    }
}

void RecordingWriter::finishFile() {
    framesWritten_ = static_cast<int>(samplesWritten_.load() / channels_);
    try {
        SaveToWav::WriteHeader(sampleRate_, channels_, framesWritten_);
    } catch (const std::exception& e) {
        headerError_ = e.what();
    }
}

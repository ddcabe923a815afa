#include "recording/RecordingTap.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "recording/SaveToWav.h"
#include "visualizer/TrueVisualizer.h"

RecordingTap::RecordingTap(int sampleRate, double seconds)
    // Stereo samples, plus a header for every block of 64 frames (the smallest the system has).
    : ring_(static_cast<size_t>(std::ceil(seconds * sampleRate)) * 2 * (128 + BlockRing::kHeader) / 128) {}

void RecordingTap::Arm(uint16_t recording, std::optional<uint32_t> startAfterCommand, int skipFrames) {
    queued_.store(0, std::memory_order_relaxed);
    overflowed_.store(false, std::memory_order_relaxed);
    gated_.store(startAfterCommand.has_value(), std::memory_order_relaxed);
    startAfter_.store(startAfterCommand.value_or(0), std::memory_order_relaxed);
    skipFrames_.store(startAfterCommand ? skipFrames : 0, std::memory_order_relaxed);
    armed_.store(static_cast<uint32_t>(recording) << 1 | 1u, std::memory_order_release);
}

void RecordingTap::Disarm() { armed_.store(armed_.load() & ~1u, std::memory_order_release); }

void RecordingTap::OnAudioFilterRead(float* data, int length, int channels) {
    TrueVisualizer::UsePublished(data, length);
    channels_.store(channels, std::memory_order_relaxed);
    const uint32_t armed = armed_.load(std::memory_order_acquire);
    if (armed != seen_) {  // armed anew (or disarmed): this recording starts from scratch
        seen_ = armed;
        started_ = false;
        toSkip_ = skipFrames_.load(std::memory_order_relaxed) * std::max(channels, 1);
    }
    if (!(armed & 1u) || overflowed_.load(std::memory_order_relaxed)) return;
    if (!started_) {
        // Not before the interface sounds were silenced, and their fade-out is over.
        const uint32_t applied = engine::AudioSystem::Instance().appliedCommand();
        if (gated_.load(std::memory_order_relaxed) &&
            static_cast<int32_t>(applied - startAfter_.load(std::memory_order_relaxed)) < 0)
            return;
        const int skip = std::min(toSkip_, length);
        toSkip_ -= skip;
        data += skip;
        length -= skip;
        if (length <= 0) return;
        started_ = true;
    }
    const auto recording = static_cast<uint16_t>(armed >> 1);
    // In pieces the ring's headers can describe (the system's blocks are one piece).
    for (int done = 0; done < length;) {
        const int n = std::min(SaveToWav::KB_8, length - done);
        if (!ring_.push(recording, data + done, n, &SaveToWav::ToPcm16)) {
            overflowed_.store(true, std::memory_order_relaxed);
            return;
        }
        queued_.fetch_add(n, std::memory_order_relaxed);
        done += n;
    }
}

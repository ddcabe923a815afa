#pragma once
// The recorder's hand-over from the audio thread to the file writer: a single-producer
// single-consumer ring of 16-bit samples that carries whole blocks, each tagged with the
// recording it belongs to. Storage is made once; push and pop never allocate, lock or wait.
// A block that does not fit is refused whole (nothing of it is written).

#include <atomic>
#include <cstdint>
#include <vector>

class BlockRing {
public:
    static constexpr int kHeader = 2;  // words before each block: its length, its recording

    explicit BlockRing(size_t capacitySamples) : slots_(capacitySamples + kHeader) {}

    // Producer. `convert` turns one float into the stored sample. False when the block does
    // not fit (or is empty or longer than 32767 samples).
    template <class Convert>
    bool push(uint16_t recording, const float* samples, int count, Convert convert) {
        if (count <= 0 || count > 32767) return false;
        const uint64_t head = head_.load(std::memory_order_relaxed);
        const uint64_t tail = tail_.load(std::memory_order_acquire);
        if (head - tail + static_cast<uint64_t>(count + kHeader) > slots_.size()) return false;
        uint64_t at = head;
        slot(at++) = static_cast<int16_t>(count);
        slot(at++) = static_cast<int16_t>(recording);
        for (int i = 0; i < count; ++i) slot(at++) = convert(samples[i]);
        head_.store(at, std::memory_order_release);
        return true;
    }

    // Consumer. Copies the oldest block into `out` (room for 32767 samples) and returns its
    // length, or 0 when the ring is empty.
    int pop(uint16_t& recording, int16_t* out) {
        const uint64_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return 0;
        uint64_t at = tail;
        const int count = slot(at++);
        recording = static_cast<uint16_t>(slot(at++));
        for (int i = 0; i < count; ++i) out[i] = slot(at++);
        tail_.store(at, std::memory_order_release);
        return count;
    }

    size_t capacity() const { return slots_.size() - kHeader; }

private:
    int16_t& slot(uint64_t index) { return slots_[static_cast<size_t>(index % slots_.size())]; }

    std::vector<int16_t> slots_;  // made (and every page touched) once, by the constructor
    alignas(64) std::atomic<uint64_t> head_{0};
    alignas(64) std::atomic<uint64_t> tail_{0};
};

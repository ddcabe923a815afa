#pragma once
// A sequence lock for one writer that must never wait (the audio thread) and readers that must
// never wait either (the main thread). The writer brackets its stores with BeginWrite and
// EndWrite; a reader copies inside TryRead, which succeeds only when no write overlapped the
// copy. A reader that fails every attempt keeps what it had: it never takes a torn copy.
//
// The protected values are atomics stored with release and loaded with acquire: a reader that
// sees any store of a write in progress then also sees the odd count (no fences needed, which
// the thread sanitizer does not model).

#include <atomic>
#include <cstdint>

namespace engine {

class SequenceLock {
public:
    void BeginWrite() { sequence_.fetch_add(1, std::memory_order_relaxed); }
    void EndWrite() { sequence_.fetch_add(1, std::memory_order_release); }

    // Runs `copy` up to `attempts` times; true as soon as one run saw no write.
    template <class Copy>
    bool TryRead(int attempts, Copy&& copy) const {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            const uint64_t before = sequence_.load(std::memory_order_acquire);
            if (before & 1) continue;
            copy();
            if (sequence_.load(std::memory_order_relaxed) == before) return true;
        }
        return false;
    }

private:
    std::atomic<uint64_t> sequence_{0};
};

}  // namespace engine

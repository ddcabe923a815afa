#pragma once
// A bounded single-producer single-consumer queue. Storage is allocated once at construction;
// push and pop never allocate, lock or wait, so either side may be the audio thread.
// The producer may also stage values and publish them later: the consumer then sees every
// staged value at once (a batch), or none of them.

#include <atomic>
#include <cstddef>
#include <vector>

namespace engine {

template <class T>
class SpscQueue {
public:
    explicit SpscQueue(size_t capacity) : slots_(capacity + 1) {}

    // Producer side. False when full (nothing is written).
    bool push(const T& value) {
        if (!stage(value)) return false;
        publish();
        return true;
    }
    // Producer side: writes the value without showing it to the consumer yet. False when full
    // (staged values count).
    bool stage(const T& value) {
        const size_t next = advance(staged_);
        if (next == tail_.load(std::memory_order_acquire)) return false;
        slots_[staged_] = value;
        staged_ = next;
        return true;
    }
    // Producer side: shows every staged value to the consumer.
    void publish() { head_.store(staged_, std::memory_order_release); }

    // Consumer side. False when empty.
    bool pop(T& out) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return false;
        out = slots_[tail];
        tail_.store(advance(tail), std::memory_order_release);
        return true;
    }

    bool empty() const { return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire); }
    size_t capacity() const { return slots_.size() - 1; }

private:
    size_t advance(size_t index) const { return index + 1 == slots_.size() ? 0 : index + 1; }

    std::vector<T> slots_;
    size_t staged_ = 0;  // producer only: the head once the staged values are published
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

}  // namespace engine

#pragma once
// A bounded single-producer single-consumer queue. Storage is allocated once at construction;
// push and pop never allocate, lock or wait, so either side may be the audio thread.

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
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t next = advance(head);
        if (next == tail_.load(std::memory_order_acquire)) return false;
        slots_[head] = value;
        head_.store(next, std::memory_order_release);
        return true;
    }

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
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

}  // namespace engine

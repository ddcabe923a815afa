#include "platform/audio/WebAudioDevice.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <chrono>
#include <cstring>


namespace engine {
namespace {

// The ring as the worklet reads it (ring-worklet.js names the same slots): eight 32-bit
// header words, then interleaved stereo floats. One static ring for the program's life, so
// that the worklet's view of it never dangles.
struct alignas(16) Ring {
    std::atomic<uint32_t> write{0};       // frames written (render thread), wrapping
    std::atomic<uint32_t> read{0};        // frames read (worklet), wrapping
    std::atomic<uint32_t> underruns{0};   // worklet
    std::atomic<uint32_t> running{0};     // page: 1 while the audio context runs
    std::atomic<float> peak{0};           // worklet: largest sample played; reset by Stats()
    std::atomic<uint32_t> played{0};      // worklet: frames played, wrapping
    std::atomic<uint32_t> latencyMicros{0};  // page: the context's base + output latency
    uint32_t reserved = 0;
    float samples[WebAudioDevice::kRingFrames * 2] = {};
};
static_assert(sizeof(std::atomic<uint32_t>) == 4 && sizeof(std::atomic<float>) == 4);
static_assert(offsetof(Ring, samples) == 32);

Ring g_ring;

constexpr uint32_t kMask = WebAudioDevice::kRingFrames - 1;

}  // namespace

std::unique_ptr<WebAudioDevice> WebAudioDevice::Open(AudioRenderSource& source, int sampleRate, std::string* error) {
    const int ok = EM_ASM_INT(
        {
            if (!Module.qdjAudio) return 0;
            Module.qdjAudio.attach($0, $1, $2);
            return 1;
        },
        &g_ring, kRingFrames, sampleRate);
    if (!ok) {
        if (error) *error = "the page has no audio output (qdjAudio is missing)";
        return nullptr;
    }
    // Rendered in the worklet's quantum, whatever the desktop's block.
    return std::unique_ptr<WebAudioDevice>(new WebAudioDevice(source, sampleRate, kQuantum));
}

WebAudioDevice::WebAudioDevice(AudioRenderSource& source, int sampleRate, int blockSize)
    : source_(source), sampleRate_(sampleRate), blockSize_(blockSize), block_(static_cast<size_t>(blockSize) * 2) {
    thread_ = std::thread([this] { renderLoop(); });
}

WebAudioDevice::~WebAudioDevice() {
    stop_.store(true);
    emscripten_futex_wake(&g_ring.read, 1);
    if (thread_.joinable()) thread_.join();
}

void WebAudioDevice::renderLoop() {
    using Clock = std::chrono::steady_clock;
    const auto blockTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(blockSize_) / sampleRate_));
    auto due = Clock::now();
    while (!stop_.load(std::memory_order_relaxed)) {
        if (!g_ring.running.load(std::memory_order_acquire)) {
            // No one listens yet: keep real time into nothing.
            source_.Render(block_.data(), blockSize_);
            due += blockTime;
            const auto now = Clock::now();
            if (due < now - 4 * blockTime) due = now;  // after a stall, do not race to catch up
            std::this_thread::sleep_until(due);
            continue;
        }
        due = Clock::now();
        const uint32_t write = g_ring.write.load(std::memory_order_relaxed);
        const uint32_t read = g_ring.read.load(std::memory_order_acquire);
        const uint32_t queued = write - read;
        if (queued + static_cast<uint32_t>(blockSize_) > static_cast<uint32_t>(kTargetFrames)) {
            // Full to the target: sleep until the worklet takes a quantum (it wakes us).
            emscripten_futex_wait(&g_ring.read, read, 20.0);
            continue;
        }
        source_.Render(block_.data(), blockSize_);
        const uint32_t start = write & kMask;
        const uint32_t first = std::min<uint32_t>(static_cast<uint32_t>(blockSize_), kRingFrames - start);
        std::memcpy(&g_ring.samples[start * 2], block_.data(), first * 2 * sizeof(float));
        if (first < static_cast<uint32_t>(blockSize_))
            std::memcpy(&g_ring.samples[0], block_.data() + first * 2, (blockSize_ - first) * 2 * sizeof(float));
        g_ring.write.store(write + static_cast<uint32_t>(blockSize_), std::memory_order_release);
    }
}

AudioOutputStats WebAudioDevice::Stats() {
    AudioOutputStats s;
    s.reported = true;
    s.running = g_ring.running.load() != 0;
    const uint32_t played = g_ring.played.load();
    played_ += static_cast<uint32_t>(played - lastPlayed_);
    lastPlayed_ = played;
    const uint32_t underruns = g_ring.underruns.load();
    underruns_ += static_cast<uint32_t>(underruns - lastUnderruns_);
    lastUnderruns_ = underruns;
    s.framesPlayed = played_;
    s.underruns = underruns_;
    s.queuedFrames = static_cast<int>(g_ring.write.load() - g_ring.read.load());
    s.targetFrames = kTargetFrames;
    s.peak = g_ring.peak.exchange(0);
    s.outputLatencySeconds = g_ring.latencyMicros.load() * 1e-6;
    return s;
}

}  // namespace engine

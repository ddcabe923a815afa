#include "visualizer/TrueVisualizer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "ui/SceneInstance.h"

namespace {

// ---- the slice caches: appended on the main thread, read by the audio thread ----
std::array<std::atomic<TrueVisualizer::DataUnitCache*>, TrueVisualizer::DataUnitCache::kMaxCaches> g_caches{};
std::atomic<int> g_cacheCount{0};
std::mutex g_cacheMakers;  // main-thread callers only (tests may use several engines)

// ---- the published visualizer ----
std::atomic<TrueVisualizer*> g_published{nullptr};
std::atomic<bool> g_inUse{false};

engine::Ref<TrueVisualizer> g_instance;

}  // namespace

// ---- DataUnitCache ----

TrueVisualizer::DataUnitCache::DataUnitCache(int dataLength, int columnsLength)
    : dataLength_(dataLength), columnsLength_(columnsLength) {
    const int q = dataLength / columnsLength, r = dataLength % columnsLength;
    slices_.resize(static_cast<size_t>(columnsLength));
    for (int i = 0; i < columnsLength; ++i) {
        // The last slice holds the remainder alone when there is one; the last q samples of
        // such a block are then shown by no bar.
        const bool last = i == columnsLength - 1;
        slices_[static_cast<size_t>(i)].resize(static_cast<size_t>(last && r != 0 ? r : q));
    }
}

TrueVisualizer::DataUnitCache* TrueVisualizer::DataUnitCache::Find(int dataLength, int columnsLength) {
    const int n = g_cacheCount.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        DataUnitCache* c = g_caches[static_cast<size_t>(i)].load(std::memory_order_acquire);
        if (c && c->dataLength_ == dataLength && c->columnsLength_ == columnsLength) return c;
    }
    return nullptr;
}

TrueVisualizer::DataUnitCache* TrueVisualizer::DataUnitCache::Get(int dataLength, int columnsLength) {
    if (columnsLength < 1 || dataLength < columnsLength) return nullptr;  // a slice would be empty
    std::lock_guard lock(g_cacheMakers);
    if (DataUnitCache* found = Find(dataLength, columnsLength)) return found;
    const int n = g_cacheCount.load();
    if (n >= kMaxCaches) return nullptr;
    auto* cache = new DataUnitCache(dataLength, columnsLength);  // kept for the process
    g_caches[static_cast<size_t>(n)].store(cache, std::memory_order_release);
    g_cacheCount.store(n + 1, std::memory_order_release);
    engine::Log::Debug("New AudioData Cache of Length = " + std::to_string(dataLength));
    return cache;
}

void TrueVisualizer::DataUnitCache::ConsumeData(const float* audioData) {
    size_t at = 0;
    for (auto& slice : slices_) {
        std::copy(audioData + at, audioData + at + slice.size(), slice.begin());
        at += slice.size();
    }
}

// ---- TrueVisualizer ----

TrueVisualizer* TrueVisualizer::Instance() { return FindSceneInstance(g_instance); }

float TrueVisualizer::Filter(const float* dataUnit, int length) {
    float peak = 0;
    for (int i = 0; i < length; ++i) {
        const float a = std::fabs(dataUnit[i]);
        if (a > peak) peak = a;  // NaN never compares greater
    }
    return peak;
}

void TrueVisualizer::Publish(TrueVisualizer* visualizer) {
    g_published.store(visualizer);
    // A block may still be using the one published before: wait for it (a few microseconds).
    while (g_inUse.load()) std::this_thread::yield();
}

TrueVisualizer* TrueVisualizer::Published() { return g_published.load(); }

void TrueVisualizer::UsePublished(const float* audioData, int length) {
    g_inUse.store(true);
    if (TrueVisualizer* v = g_published.load()) v->UseData(audioData, length);
    g_inUse.store(false);
}

void TrueVisualizer::MainThreadInit() {
    columnCount_.store(0);
    Publish(Published());  // no block is feeding the old bars any more
    columns_.clear();
    for (auto& child : gameObject().children()) {
        auto* column = child->GetComponent<VisualizerColumn>();
        if (!column) throw std::logic_error("visualizer bar '" + child->name() + "' has no VisualizerColumn");
        columns_.emplace_back(column);
    }
    targets_ = std::make_unique<std::atomic<float>[]>(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i)
        columns_[i]->Init([this] { return minColumnFill; }, [this] { return discreteness; }, &targets_[i]);
    const int bars = static_cast<int>(columns_.size());
    if (bars >= 2) DataUnitCache::Get(engine::AudioSystem::Instance().config().blockSize * 2, bars);
    columnCount_.store(bars);
}

void TrueVisualizer::UseData(const float* audioData, int length) {
    const int bars = columnCount_.load(std::memory_order_acquire);
    if (bars < 2 || length < bars) return;  // too few bars, or a slice would be empty
    DataUnitCache* cache = DataUnitCache::Find(length, bars);
    if (!cache) {
        missingLength_.store(length, std::memory_order_relaxed);  // made next frame
        skippedBlocks_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    cache->ConsumeData(audioData);
    const auto& slices = cache->DataArray();
    for (int i = 0; i < bars; ++i) {
        const auto& slice = slices[static_cast<size_t>(i)];
        const float peak = Filter(slice.data(), static_cast<int>(slice.size()));
        // Written straight into the bar's slot: the bar object itself stays on the main thread.
        targets_[static_cast<size_t>(i)].store(VisualizerColumn::TargetFor(peak, minColumnFill, maxColumnFill),
                                               std::memory_order_relaxed);
    }
}

void TrueVisualizer::Update() {
    if (const int length = missingLength_.exchange(0); length > 0)
        DataUnitCache::Get(length, columnCount_.load());
}

void TrueVisualizer::OnDisable() {
    if (Published() == this) Publish(nullptr);
}

void TrueVisualizer::OnDestroy() {
    if (Published() == this) Publish(nullptr);
    if (g_instance.getOrNull() == this) g_instance = nullptr;
}

void TrueVisualizer::Describe(nlohmann::json& out) const {
    out["bars"] = columns_.size();
    out["minColumnFill"] = minColumnFill;
    out["maxColumnFill"] = maxColumnFill;
    out["discreteness"] = discreteness;
    out["published"] = Published() == this;
    out["skippedBlocks"] = skippedBlocks_.load();
    nlohmann::json fills = nlohmann::json::array();
    for (const auto& column : columns_) fills.push_back(column ? column->currentFill : 0.0f);
    out["fills"] = fills;
}

#include "visualizer/TrueVisualizer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "ui/SceneInstance.h"

namespace {

// ---- the slice caches: appended on the main thread, read by the audio thread ----
std::array<std::atomic<TrueVisualizer::DataUnitCache*>, TrueVisualizer::DataUnitCache::kMaxCaches> g_caches{};
std::atomic<int> g_cacheCount{0};
std::mutex g_cacheMakers;  // main-thread callers only (tests may use several engines)

// ---- the published feed: the audio thread's pointer, and the main thread's hold on it ----
std::atomic<TrueVisualizer::Feed*> g_published{nullptr};
std::shared_ptr<TrueVisualizer::Feed> g_publishedFeed;
TrueVisualizer* g_publishedVisualizer = nullptr;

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
    std::shared_ptr<Feed> feed = visualizer ? visualizer->feed_ : nullptr;
    g_published.store(feed.get());
    g_publishedVisualizer = visualizer;
    // A block may still be feeding the one published before: it lives until that block ends.
    engine::AudioSystem::Instance().RetireAfterRender(std::exchange(g_publishedFeed, std::move(feed)));
}

TrueVisualizer* TrueVisualizer::Published() { return g_publishedVisualizer; }

void TrueVisualizer::UsePublished(const float* audioData, int length) {
    if (Feed* feed = g_published.load(std::memory_order_acquire)) feed->Use(audioData, length);
}

TrueVisualizer::Feed::Feed(int barCount) : bars(barCount), targets(std::make_unique<std::atomic<float>[]>(static_cast<size_t>(std::max(barCount, 1)))) {}

void TrueVisualizer::MainThreadInit() {
    columns_.clear();
    for (auto& child : gameObject().children()) {
        auto* column = child->GetComponent<VisualizerColumn>();
        if (!column) throw std::logic_error("visualizer bar '" + child->name() + "' has no VisualizerColumn");
        columns_.emplace_back(column);
    }
    const int bars = static_cast<int>(columns_.size());
    // A fresh feed for the new bars: a block still feeding the old one never meets the new.
    auto feed = std::make_shared<Feed>(bars);
    feed->minFill.store(minColumnFill);
    feed->maxFill.store(maxColumnFill);
    for (size_t i = 0; i < columns_.size(); ++i)
        columns_[i]->Init([this] { return minColumnFill; }, [this] { return discreteness; },
                          std::shared_ptr<std::atomic<float>>(feed, &feed->targets[i]));
    if (bars >= 2) DataUnitCache::Get(engine::AudioSystem::Instance().config().blockSize * 2, bars);
    feed_ = std::move(feed);
    if (Published() == this) Publish(this);
}

void TrueVisualizer::UseData(const float* audioData, int length) { feed_->Use(audioData, length); }

void TrueVisualizer::Feed::Use(const float* audioData, int length) {
    if (bars < 2 || length < bars) return;  // too few bars, or a slice would be empty
    DataUnitCache* cache = DataUnitCache::Find(length, bars);
    if (!cache) {
        missingLength.store(length, std::memory_order_relaxed);  // made next frame
        skippedBlocks.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const float min = minFill.load(std::memory_order_relaxed), max = maxFill.load(std::memory_order_relaxed);
    cache->ConsumeData(audioData);
    const auto& slices = cache->DataArray();
    for (int i = 0; i < bars; ++i) {
        const auto& slice = slices[static_cast<size_t>(i)];
        const float peak = Filter(slice.data(), static_cast<int>(slice.size()));
        // Written straight into the bar's slot: the bar object itself stays on the main thread.
        targets[static_cast<size_t>(i)].store(VisualizerColumn::TargetFor(peak, min, max), std::memory_order_relaxed);
    }
}

void TrueVisualizer::Update() {
    feed_->minFill.store(minColumnFill, std::memory_order_relaxed);
    feed_->maxFill.store(maxColumnFill, std::memory_order_relaxed);
    if (const int length = feed_->missingLength.exchange(0); length > 0) DataUnitCache::Get(length, feed_->bars);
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
    out["skippedBlocks"] = feed_->skippedBlocks.load();
    nlohmann::json fills = nlohmann::json::array();
    for (const auto& column : columns_) fills.push_back(column ? column->currentFill : 0.0f);
    out["fills"] = fills;
}

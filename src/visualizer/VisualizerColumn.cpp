/*
 * Carries a bar's level from an atomic slot to its image. Init binds the slot and seeds it with
 * the minimum; from then on Step, run by Update, loads the slot, quantises the value and writes it
 * to the image. TargetFor does the mapping for whoever fills the slot.
 */
#include "visualizer/VisualizerColumn.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/ui/Image.h"

void VisualizerColumn::Init(std::function<float()> minLevel, std::function<int()> discreteLevel,
                            std::shared_ptr<std::atomic<float>> target) {
    minLevel_ = std::move(minLevel);
    discreteLevel_ = std::move(discreteLevel);
    targetOwner_ = std::move(target);
    // Without a slot the bar falls back on its own member, so target_ is never null and Step needs
    // no check.
    target_ = targetOwner_ ? targetOwner_.get() : &ownTarget_;
    initialised_ = true;
    const float min = minLevel_ ? minLevel_() : 0.0f;
    currentFill = min;
    target_->store(min, std::memory_order_relaxed);
    Step();  // the bar shows its minimum at once
}

float VisualizerColumn::TargetFor(float value, float min, float max) {
    const float t = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    return min + (max - min) * t;
}

float VisualizerColumn::Discrete(float fill, int steps) {
    // With 4 steps a fill of 0.6 becomes 2.4, rounds to 2 and shows as 0.5. A count below 1 means
    // no stepping, which also keeps zero out of the division.
    if (steps < 1) return fill;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return static_cast<float>(std::nearbyint(static_cast<double>(fill) * steps) / steps);
}

void VisualizerColumn::Step() {
    if (!initialised_) return;
    currentFill = target_->load(std::memory_order_relaxed);
    const float fill = Discrete(currentFill, discreteLevel_ ? discreteLevel_() : 0);
    if (engine::Image* img = Img()) img->fillAmount = fill;
}

void VisualizerColumn::Update() { Step(); }

engine::Image* VisualizerColumn::Img() {
    if (!_img) _img = GetComponent<engine::Image>();
    return _img ? &_img.get() : nullptr;
}

void VisualizerColumn::Describe(nlohmann::json& out) const {
    out["currentFill"] = currentFill;
    out["targetFill"] = targetFill();
    out["fill"] = _img ? _img->fillAmount : currentFill;
}

#pragma once
// One bar of the visualizer: turns a peak value into a target fill between the visualizer's
// minimum and maximum and shows it on its filled image every frame, optionally in steps.
// The target is the one value the audio thread hands over: a float stored and loaded
// atomically. It lives in a slot that the visualizer owns, so the audio thread never touches
// the bar itself.

#include <atomic>
#include <functional>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Image;
}

class VisualizerColumn : public engine::Component {
    ENGINE_COMPONENT(VisualizerColumn)

public:
    // The two functions read the visualizer's editor values at each call. `target` is the
    // slot the audio thread writes (the bar shares its owner); none gives the bar a slot of its
    // own (tests, tools).
    void Init(std::function<float()> minLevel, std::function<int()> discreteLevel,
              std::shared_ptr<std::atomic<float>> target = nullptr);
    // The per-frame step: take the target, step it, show it.
    void Step();

    engine::Image* Img();
    float currentFill = 0;
    float targetFill() const { return target_->load(std::memory_order_relaxed); }
    // The fill the image shows for a given fill and step count (halves to the even step).
    static float Discrete(float fill, int steps);
    // The target fill for a peak value: min + (max - min) x value clamped to 0..1 (NaN as 0).
    static float TargetFor(float value, float min, float max);

    void Describe(nlohmann::json& out) const override;

protected:
    void Update() override;

private:
    engine::Ref<engine::Image> _img;
    std::function<float()> minLevel_;
    std::function<int()> discreteLevel_;
    std::atomic<float> ownTarget_{0};
    std::shared_ptr<std::atomic<float>> targetOwner_;
    std::atomic<float>* target_ = &ownTarget_;
    bool initialised_ = false;
};

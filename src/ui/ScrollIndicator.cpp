/*
 * Collects the dots once in Start, draws them, then redraws on each scroll change.
 */
#include "ui/ScrollIndicator.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/ui/ScrollRect.h"

void ScrollIndicator::Start() {
    dots.clear();
    for (const auto& child : gameObject().children()) {
        auto* dot = child->GetComponent<ScrollDot>();
        if (!dot) engine::Log::Warning("ScrollIndicator: '" + child->path() + "' has no ScrollDot");
        // Added even when null, so indices and the dot count still match the children.
        dots.emplace_back(dot);
    }
    UpdateDots();
    if (scrollRect) scrollRect->onValueChanged.Add(gameObject(), [this](engine::Vector2) { UpdateDots(); });
}

void ScrollIndicator::UpdateDots() {
    const float p = scrollRect ? std::clamp(scrollRect->horizontalNormalizedPosition(), 0.0f, 1.0f) : 0.0f;
    const int n = static_cast<int>(dots.size());
    // With 5 dots and p = 0.3 the position is 1.2: dot 1 gets 0.2 and fills 0.8, dot 2 gets -0.8
    // and fills 0.2.
    for (int i = 0; i < n; ++i)
        if (dots[static_cast<size_t>(i)]) dots[static_cast<size_t>(i)]->FillByDistance(p * static_cast<float>(n - 1) - static_cast<float>(i));
}

void ScrollIndicator::Describe(nlohmann::json& out) const { out["dots"] = dots.size(); }

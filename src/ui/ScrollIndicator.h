#pragma once
// A row of page dots that follows the horizontal position of a scroll view. Its direct children
// are the dots, each with a ScrollDot; the dot at the scroll position is full and its
// neighbours fill as the view moves towards them.

#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "ui/ScrollDot.h"

namespace engine {
class ScrollRect;
}

class ScrollIndicator : public engine::Component {
    ENGINE_COMPONENT(ScrollIndicator)
public:
    engine::Ref<engine::ScrollRect> scrollRect;
    // One per direct child, in child order; built before the first frame.
    std::vector<engine::Ref<ScrollDot>> dots;

    void Describe(nlohmann::json& out) const override;

protected:
    void Start() override;

private:
    void UpdateDots();
};

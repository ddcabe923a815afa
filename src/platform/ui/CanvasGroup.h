#pragma once
// Settings for a whole subtree: its alpha is multiplied into every graphic below (nested groups
// multiply), `interactable` false makes every button and slider below inert, and
// `blocksRaycasts` false lets pointers pass through every graphic below.

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"

namespace engine {

class CanvasGroup : public Component {
    ENGINE_COMPONENT(CanvasGroup)

public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    void Describe(nlohmann::json& out) const override;
};

}  // namespace engine

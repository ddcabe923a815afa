/*
 * Writes out the group's own three settings, without the effect of enclosing groups.
 */
#include "platform/ui/CanvasGroup.h"

#include <nlohmann/json.hpp>

namespace engine {

void CanvasGroup::Describe(nlohmann::json& out) const {
    out["alpha"] = alpha;
    out["interactable"] = interactable;
    out["blocksRaycasts"] = blocksRaycasts;
}

}  // namespace engine

#pragma once
// The consent scene (build index 0): the privacy-policy window over its background, in a
// landscape and a portrait layout, in the dark or the light style, with its texts from the
// scene's own text source. A window taller than wide gets the portrait layout.

#include <optional>

#include "consent/PolicyViewStyle.h"
#include "platform/core/Scene.h"

struct ConsentSceneOptions {
    PolicyPopup::PolicyTypeStyleEnum style = PolicyPopup::PolicyTypeStyleEnum::Dark;
    // Empty: by the screen's shape.
    std::optional<PolicyPopup::PolicyViewOrientation> orientation;
};

void BuildConsentScene(engine::Scene& scene);
// With a given style and layout (the screenshots of both styles and shapes).
void BuildConsentSceneWith(engine::Scene& scene, const ConsentSceneOptions& options);

/*
 * Adds delta times the frame time each Update: 90 over a 0.5 s frame turns 45 degrees.
 */
#include "ui/RotateByZ.h"

#include <nlohmann/json.hpp>

#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"

void RotateByZ::Update() {
    if (auto* rect = GetComponent<engine::RectTransform>()) rect->localRotation += delta * engine::Time::deltaTime();
}

void RotateByZ::Describe(nlohmann::json& out) const { out["delta"] = delta; }

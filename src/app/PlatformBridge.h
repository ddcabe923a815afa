#pragma once
// The few places where the scenario runner and the state dump reach into the interface and
// audio layers, kept together so the rest of src/app/ stays independent of how those layers
// spell things.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/render/RenderTypes.h"

namespace engine {
class GameObject;
}  // namespace engine

// The object's box on screen (pixels, origin bottom-left), when it has a RectTransform.
std::optional<engine::ScreenRect> ObjectScreenRect(const engine::GameObject& object);

// True when the object has a slider; otherwise false with a reason.
bool HasSlider(const engine::GameObject& object, std::string& error);
// Sets the object's slider as a drag would: only while it is interactable, and its event fires
// only when the value changes.
// False with a reason when the object has no slider.
bool SetSliderValue(engine::GameObject& object, float value, std::string& error);

// {"<mixer>": {"Tempo": 1, ...}} for the audio system's mixer groups.
std::optional<nlohmann::json> DumpMixers();


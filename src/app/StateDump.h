#pragma once
// The program's state as JSON for scenario tests: clock, loaded scenes, every object of every
// loaded scene (inactive and kept-alive ones too) in hierarchy order with its rect and its
// components' own descriptions, the mixer groups, the settings and the log's size.

#include <nlohmann/json.hpp>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

// Keys stay in the order written (path first, then flags, rect and components).
using DumpJson = nlohmann::ordered_json;

DumpJson DumpState(engine::Engine& engine);
// One object's entry (without its children).
DumpJson DumpObject(const engine::GameObject& object);

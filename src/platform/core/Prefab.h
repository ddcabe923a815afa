#pragma once
// A scene-object template, as an editor's prefab: `build` fills a fresh object with its
// components and children, and Instantiate makes a new copy of it under a parent.
//
//   engine::Prefab star{"Star", [](engine::GameObject& o) { ... AddComponent ... }};
//   engine::GameObject& copy = star.Instantiate(parent);
//
// Copies are independent objects: nothing tracks them after they are made.

#include <functional>
#include <string>

#include "platform/core/GameObject.h"

namespace engine {

struct Prefab {
    std::string name;
    std::function<void(GameObject&)> build;

    explicit operator bool() const { return static_cast<bool>(build); }
    // A new child of `parent` named after the template, built by `build`.
    GameObject& Instantiate(GameObject& parent) const {
        GameObject& copy = parent.CreateChild(name);
        if (build) build(copy);
        return copy;
    }
};

}  // namespace engine

#pragma once
// Scenes beside the build list that --test-scene may start. The tests' testbed hands them in;
// the shipped program has none, and no such option.

#include <functional>
#include <optional>
#include <string>

#include "platform/core/SceneManager.h"

struct ExtraScenes {
    std::function<std::optional<engine::SceneDefinition>(const std::string& name)> find;
    std::string names;  // comma separated, for the error message
};

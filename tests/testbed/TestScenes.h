#pragma once
// Small scenes for the scenario tests of the program itself: the testbed starts them with
// --test-scene NAME.

#include <optional>
#include <string>

#include "platform/core/SceneManager.h"

std::optional<engine::SceneDefinition> TestScene(const std::string& name);
// The known names, comma separated.
std::string TestSceneNames();

#pragma once
// The play screen (build index 2): two decks, each with its record, buttons, mixer channel and
// loop source routed to the deck's mixer group.

#include <functional>

#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"

void BuildPlayScene(engine::Scene& scene);
// The loading job for the clips the screen starts with (planned on the main thread).
engine::SceneDefinition::PreloadJob PreloadPlayScene();

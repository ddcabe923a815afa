#pragma once
// The scenes in build order: 0 the consent scene, 1 the start screen, 2 the play screen.
// The consent scene passes on to the next index once the policy is accepted.

#include <vector>

#include "platform/core/SceneManager.h"

constexpr int kConsentSceneIndex = 0;
constexpr int kStartSceneIndex = 1;
constexpr int kPlaySceneIndex = 2;

std::vector<engine::SceneDefinition> BuildList();

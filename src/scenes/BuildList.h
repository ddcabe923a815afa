#pragma once
// The scenes in build order: 0 the consent scene, 1 the start screen, 2 the play screen.
// A screen not built yet is a stand-in that loads the next index at its first frame, so the
// program opens on the furthest screen built; the last one shows a placeholder title.
// To add a screen, replace its entry with {name, BuildXxxScene, PreloadXxxScene}.

#include <vector>

#include "platform/core/SceneManager.h"

constexpr int kConsentSceneIndex = 0;
constexpr int kStartSceneIndex = 1;
constexpr int kPlaySceneIndex = 2;

std::vector<engine::SceneDefinition> BuildList();

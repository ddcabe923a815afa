#pragma once
// The start screen (build index 1): the turning circle and twinkling stars on the night sky,
// the title, Play, More games and Privacy policy, the sound and music switches, and the fader.

#include "platform/core/Scene.h"

void BuildStartScene(engine::Scene& scene);

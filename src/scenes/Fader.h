#pragma once
// The fader every screen brings: a root object "InterScreen" with its own canvas above all
// others and a cover that fills the screen. It is kept across scene loads, one per name, so
// the first screen's fader serves every move and the copies later screens bring go at once.

#include "platform/core/Scene.h"

void BuildFader(engine::Scene& scene);

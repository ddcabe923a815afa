#pragma once
// A screen with two yes/no popups for the scenario tests (--test-scene popups): buttons that
// open popup A ("unlock_effect_msg"), popup B ("save_error") or both (B a moment after A, above
// it), a screen that answers the back key when no popup does, and log lines for every click.

#include "platform/core/Scene.h"

void BuildPopupTestScene(engine::Scene& scene);

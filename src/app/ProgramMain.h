#pragma once
// The whole program behind main(): the command line, `convert`, a window, headless frames or a
// scenario. quorvix-dj passes no extra scenes; the tests' testbed passes its own.

#include "app/ExtraScenes.h"

int ProgramMain(int argc, char** argv, const ExtraScenes* extraScenes);

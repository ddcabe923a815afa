/*
 * Defines ReportSceneChange as an empty function, so calling it changes nothing.
 */
#include "ui/SceneChangeReport.h"

void ReportSceneChange() {}

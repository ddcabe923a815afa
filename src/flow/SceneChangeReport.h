#pragma once
// Tells the advertising controller that the screen has changed (the event that may show an
// interstitial). Without a controller there is nobody to tell and nothing happens.

void ReportSceneChange();

/*
 * Forwards a scene change as a SceneAndPopup event, after ScreenManager has allowed activation.
 */
#include "flow/SceneChangeReport.h"

#include "ads/AdmobController.h"

void ReportSceneChange() {
    if (AdmobController* ads = AdmobController::Instance()) ads->ShowEvent(AdsEvent::SceneAndPopup);
}

/*
 * Creates one scene object for sharing and one for advertising, and gives the ad controller its
 * loaded settings straight away.
 */
#include "scenes/play/ServiceObjects.h"

#include "ads/AdmobController.h"
#include "ads/AdsSettings.h"
#include "platform/core/Scene.h"
#include "recording/Share.h"

void BuildServiceObjects(engine::Scene& scene) {
    scene.CreateObject("Share").AddComponent<Share>();
    auto& ads = scene.CreateObject("AdmobController").AddComponent<AdmobController>();
    ads.ApplySettings(AdsSettings::Load());
}

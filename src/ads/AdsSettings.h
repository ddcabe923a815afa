#pragma once
// What a phone game's editor would set on the advertising components: ad unit identifiers, the
// rewarded network's game identifier, test devices, the banner schedule and the event rules.
// Read from the asset "AdsSettings.json"; a file of that name in the data folder overrides it
// key by key. Identifiers never live in code.

#include <string>
#include <vector>

#include "ads/AdmobController.h"

struct AdsSettings {
    std::string bannerIdAndroid;
    std::string interIdAndroid;
    std::string videoIdAndroid;
    std::vector<std::string> testDevices;
    bool isManualBannerSchedule = true;
    bool logManualVideoInit = false;
    std::vector<AdmobController::Rule> rules;

    // The asset, then the data folder's file over it. Problems are logged with the file's name
    // and what was wrong; whatever could be read is kept.
    static AdsSettings Load();
    // From JSON text; `source` names it in error lines. Applies only the keys present.
    void ApplyJson(const std::string& text, const std::string& source);
};

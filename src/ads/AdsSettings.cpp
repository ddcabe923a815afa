/*
 * Builds the advertising settings by laying JSON texts over the defaults. Load starts from a
 * default AdsSettings and runs ApplyJson on the asset's text first and the data folder's file
 * second, and that order decides which one wins. ApplyJson checks the type of a value before
 * storing it, so a bad value is logged through problem and the earlier layer's value stays. Lists
 * are replaced as a whole, not merged.
 */
#include "ads/AdsSettings.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/services/Paths.h"
#include "platform/services/Resources.h"

namespace {

constexpr const char* kName = "AdsSettings";

void problem(const std::string& source, const std::string& what) {
    engine::Log::Error("ADS: " + source + ": " + what);
}

}  // namespace

void AdsSettings::ApplyJson(const std::string& text, const std::string& source) {
    // With exceptions turned off, malformed text yields a discarded value. The test below catches
    // that as well as valid JSON that is no object, such as [1, 2], before any field has changed.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        problem(source, "not a JSON object; its settings are ignored");
        return;
    }
    // A null counts as a wrong type, not as a missing key: it is logged and the earlier value
    // stays.
    auto readString = [&](const char* key, std::string& into) {
        if (!doc.contains(key)) return;
        if (doc[key].is_string())
            into = doc[key].get<std::string>();
        else
            problem(source, std::string("\"") + key + "\" must be a string");
    };
    auto readBool = [&](const char* key, bool& into) {
        if (!doc.contains(key)) return;
        if (doc[key].is_boolean())
            into = doc[key].get<bool>();
        else
            problem(source, std::string("\"") + key + "\" must be true or false");
    };
    readString("bannerIdAndroid", bannerIdAndroid);
    readString("interIdAndroid", interIdAndroid);
    readString("videoIdAndroid", videoIdAndroid);
    readBool("isManualBannerSchedule", isManualBannerSchedule);
    readBool("logManualVideoInit", logManualVideoInit);
    if (doc.contains("testDevices")) {
        if (!doc["testDevices"].is_array()) {
            problem(source, "\"testDevices\" must be a list of strings");
        } else {
            // Cleared only once the value is known to be a list; an empty list therefore removes
            // the devices of the earlier layer.
            testDevices.clear();
            for (const auto& id : doc["testDevices"])
                if (id.is_string()) testDevices.push_back(id.get<std::string>());
                else problem(source, "a test device that is not a string is ignored");
        }
    }
    if (doc.contains("rules")) {
        if (!doc["rules"].is_array()) {
            problem(source, "\"rules\" must be a list");
            return;
        }
        rules.clear();
        int index = 0;
        for (const auto& entry : doc["rules"]) {
            // Counts rejected entries too, from zero: "rule 2" is the third entry in the JSON
            // list, whatever its place in rules.
            const std::string where = "rule " + std::to_string(index++);
            // The object test comes first because value() throws on anything else. A missing key
            // becomes null, fails the string test and ends as nullopt, just like an unknown event
            // name.
            const auto event = entry.is_object() && entry.value("adsEvent", nlohmann::json()).is_string()
                                   ? ParseAdsEvent(entry["adsEvent"].get<std::string>())
                                   : std::nullopt;
            // A whole number must be written as one: 2.0 is refused for "skip" and "rate", while
            // "delay" takes 2 or 2.5 or may be absent.
            const bool numbers = entry.is_object() && entry.value("skip", nlohmann::json()).is_number_integer() &&
                                 entry.value("rate", nlohmann::json()).is_number_integer() &&
                                 (!entry.contains("delay") || entry["delay"].is_number());
            if (!event || !numbers) {
                problem(source, where + " needs \"adsEvent\" (SceneAndPopup), whole numbers \"skip\" and \"rate\" "
                                        "and a number \"delay\"; it is ignored");
                continue;
            }
            AdmobController::Rule rule;
            rule.adsEvent = *event;
            // Clamped into int where it enters: the counters compare against these.
            rule.skip = static_cast<int>(std::clamp<int64_t>(entry["skip"].get<int64_t>(), -1000000000, 1000000000));
            // For example, 5000000000 becomes 1000000000, which fits a 32-bit int.
            rule.rate = static_cast<int>(std::clamp<int64_t>(entry["rate"].get<int64_t>(), -1000000000, 1000000000));
            rule.delay = entry.contains("delay") ? entry["delay"].get<float>() : 0.0f;
            rules.push_back(rule);
        }
    }
}

AdsSettings AdsSettings::Load() {
    AdsSettings settings;
    // Named by the file actually read, wherever the assets are.
    if (auto text = engine::Resources::LoadText(kName))
        settings.ApplyJson(*text, engine::Resources::FindText(kName).value_or("AdsSettings.json"));
    std::string dataFolder;
    try {
        dataFolder = engine::Paths::DataFolder();
    } catch (const std::exception&) {
        // Without a data folder the asset's settings, or the defaults, are the result.
        return settings;
    }
    const std::string local = (std::filesystem::path(dataFolder) / "AdsSettings.json").string();
    std::error_code ec;
    // The error_code form does not throw: a failed check counts as no file.
    if (std::filesystem::exists(local, ec)) {
        std::ifstream file(local);
        std::stringstream text;
        text << file.rdbuf();
        // Tests the file stream, not text: an empty file sets the fail bit on text only, so it
        // passes here and ApplyJson reports it.
        if (!file)
            problem(local, "cannot be read; the asset's settings stay");
        else
            settings.ApplyJson(text.str(), local);
    }
    return settings;
}

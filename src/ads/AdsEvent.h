#pragma once
// The advertising events other parts report to the advertising controller.

#include <optional>
#include <string_view>

enum class AdsEvent { SceneAndPopup = 0 };

inline std::string_view AdsEventName(AdsEvent event) {
    switch (event) {
    case AdsEvent::SceneAndPopup: return "SceneAndPopup";
    }
    return "";
}

inline std::optional<AdsEvent> ParseAdsEvent(std::string_view name) {
    if (name == "SceneAndPopup") return AdsEvent::SceneAndPopup;
    return std::nullopt;
}

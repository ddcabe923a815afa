#pragma once
// The consent window's look: one of these per style (dark, light), chosen by the manager.

#include <string>

#include "platform/render/RenderTypes.h"

namespace PolicyPopup {

enum class PolicyViewOrientation { Landscape = 0, Portrait = 1 };
enum class PolicyTypeStyleEnum { Dark = 0, Light = 1 };

struct PolicyViewStyle {
    PolicyTypeStyleEnum typeStyle = PolicyTypeStyleEnum::Dark;
    std::string windowImageSprite;
    engine::Color headerTextColor = engine::Color::White();
    engine::Color mainTextColor = engine::Color::White();
    engine::Color okTextColor = engine::Color::White();
    std::string okButtonSprite;
};

}  // namespace PolicyPopup

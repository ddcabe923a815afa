/*
 * Turns a signed distance into a fill: 0.25 gives 0.75 from origin 1, -0.25 gives 0.75 from origin
 * 0, and 1 or beyond gives an empty dot.
 */
#include "ui/ScrollDot.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/ui/Image.h"

void ScrollDot::FillByDistance(float param) {
    if (!fillImage) return;
    fillImage->SetFillOrigin(param >= 0 ? 1 : 0);
    fillImage->fillAmount = std::clamp(1.0f - std::fabs(param), 0.0f, 1.0f);
}

void ScrollDot::Describe(nlohmann::json& out) const {
    if (fillImage) {
        out["fillAmount"] = fillImage->fillAmount;
        out["fillOrigin"] = fillImage->fillOriginIndex();
    }
}

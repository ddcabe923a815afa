#include "recording/RecordingTimeView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "recording/RecordingUnit.h"

namespace {

std::string minutesSeconds(int seconds) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d:%02d", seconds / 60, seconds % 60);
    return buffer;
}

}  // namespace

std::string RecordingTimeView::Format(double elapsedSeconds, double limitSeconds) {
    const double limit = std::isfinite(limitSeconds) ? std::max(0.0, limitSeconds) : 0.0;
    const double elapsed = std::isfinite(elapsedSeconds) ? std::clamp(elapsedSeconds, 0.0, limit) : 0.0;
    return minutesSeconds(static_cast<int>(std::floor(elapsed))) + " / " +
           minutesSeconds(static_cast<int>(std::ceil(limit)));
}

void RecordingTimeView::Update() {
    const bool recording = recorder && recorder->IsRecording();
    if (panel && panel->activeSelf() != recording) panel->SetActive(recording);
    if (!recording) return;
    const double elapsed = recorder->secondsRecorded();
    // Only a new text is set, so the screen changes once a second, not every frame.
    const std::string text = Format(elapsed, RecordingUnit::MAX_SECONDS);
    if (label && text != shown_) {
        shown_ = text;
        label->text = text;
    }
    if (bar) {
        const float fill = static_cast<float>(std::clamp(elapsed / RecordingUnit::MAX_SECONDS, 0.0, 1.0));
        if (bar->fillAmount != fill) bar->fillAmount = fill;
    }
}

void RecordingTimeView::Describe(nlohmann::json& out) const {
    out["shown"] = panel && panel->activeSelf();
    out["text"] = label ? label->text : "";
    out["fill"] = bar ? bar->fillAmount : 0.0f;
}

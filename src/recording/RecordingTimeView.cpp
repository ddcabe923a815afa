/*
 * Polls the recorder on each Update and mirrors it in the panel, the label and the bar, writing to
 * each only on a change. The remembered second decides when the text is rebuilt.
 */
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
    // Non-finite input becomes 0, since casting NaN or infinity to int is undefined. Elapsed
    // rounds down and the limit up: 7.9 of 29.5 gives "0:07 / 0:30".
    const double limit = std::isfinite(limitSeconds) ? std::max(0.0, limitSeconds) : 0.0;
    const double elapsed = std::isfinite(elapsedSeconds) ? std::clamp(elapsedSeconds, 0.0, limit) : 0.0;
    return minutesSeconds(static_cast<int>(std::floor(elapsed))) + " / " +
           minutesSeconds(static_cast<int>(std::ceil(limit)));
}

void RecordingTimeView::Update() {
    const bool recording = recorder && recorder->IsRecording();
    if (panel && panel->activeSelf() != recording) panel->SetActive(recording);
    if (!recording) {
        // No real second is -1, so the next recording writes its text even if it starts on the
        // second last shown.
        shownSecond_ = -1;
        return;
    }
    const double elapsed = recorder->secondsRecorded();
    // A new text once a second, not every frame (and nothing made in between).
    const int second = static_cast<int>(std::floor(std::clamp(elapsed, 0.0, RecordingUnit::MAX_SECONDS)));
    if (label && second != shownSecond_) {
        shownSecond_ = second;
        label->text = Format(elapsed, RecordingUnit::MAX_SECONDS);
    }
    if (bar) {
        // Clamped because the elapsed time can pass the limit before the recorder stops.
        const float fill = static_cast<float>(std::clamp(elapsed / RecordingUnit::MAX_SECONDS, 0.0, 1.0));
        if (bar->fillAmount != fill) bar->fillAmount = fill;
    }
}

void RecordingTimeView::Describe(nlohmann::json& out) const {
    out["shown"] = panel && panel->activeSelf();
    out["text"] = label ? label->text : "";
    out["fill"] = bar ? bar->fillAmount : 0.0f;
}

/*
 * Polls the recorder and copies its conversion progress to the bar and the label, while the
 * spinner's angle comes from the clock. Each of the three targets is optional, and without a
 * recorder the progress reads as zero.
 */
#include "recording/ConvertProgressView.h"

#include <cmath>
#include <string>

#include "localization/DLocalizationManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "recording/RecordingUnit.h"

void ConvertProgressView::Update() {
    const RecordingUnit* recorder = RecordingUnit::Instance();
    const float progress = recorder ? recorder->conversionProgress() : 0.0f;
    if (bar) bar->fillAmount = progress;
    if (label) {
        DTools::DLocalizationManager* texts = DTools::DLocalizationManager::Instance();
        const std::string message = texts ? texts->GetDisplayText("convert_msg") : std::string();
        label->text = message + " " + std::to_string(static_cast<int>(std::lround(progress * 100))) + "%";
    }
    // One clockwise turn a second, computed from the time and not accumulated: 1.25 s gives -450
    // degrees, which fmod reduces to -90.
    if (spinner)
        if (auto* rect = spinner->GetComponent<engine::RectTransform>())
            rect->localRotation = std::fmod(static_cast<float>(engine::Engine::Current().clock().unscaledTime()) * -360.0f, 360.0f);
}

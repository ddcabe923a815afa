/*
 * Hands the density-scaled drag threshold to the event system in Start(). Changing the fields
 * later alters what threshold() returns, but not the value already handed over.
 */
#include "platform/ui/DragThresholdScaler.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiSystem.h"

namespace engine {

int DragThresholdScaler::threshold() const {
    return EventSystem::ScaledDragThreshold(baseThreshold, Screen::dpi(), referenceDpi);
}

void DragThresholdScaler::Start() {
    UiSystem* ui = UiSystem::Find();
    if (!ui) {
        Log::Error("DragThresholdScaler: no interface system is running");
        return;
    }
    ui->events().pixelDragThreshold = threshold();
}

}  // namespace engine

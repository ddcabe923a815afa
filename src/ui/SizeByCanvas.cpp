/*
 * Finds the outermost canvas by walking up the parents, where the last hit wins, and stores its
 * size for FitByRatio. A subclass with its own Start must call this one, or the size stays 0.
 */
#include "ui/SizeByCanvas.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"

engine::Canvas* SizeByCanvas::rootCanvas() const {
    // The outermost canvas above (or on) this object: the one whose rectangle is the screen.
    engine::Canvas* found = nullptr;
    for (engine::GameObject* o = &gameObject(); o; o = o->parent())
        if (auto* canvas = o->GetComponent<engine::Canvas>()) found = canvas;
    return found;
}

void SizeByCanvas::Start() {
    if (engine::Canvas* canvas = rootCanvas()) {
        const engine::Vector2 size = canvas->size();
        canvasX_ = size.x;
        canvasY_ = size.y;
    } else {
        engine::Log::Warning(std::string(typeName()) + " on '" + gameObject().path() + "' is on no canvas");
    }
    // Runs without a canvas too; an override then sees 0 for both sizes and the ratio.
    FitByRatio();
}

void SizeByCanvas::Describe(nlohmann::json& out) const {
    out["CanvasX"] = canvasX_;
    out["CanvasY"] = canvasY_;
}

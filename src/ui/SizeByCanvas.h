#pragma once
// The base of components that size themselves by their canvas: before the first frame it reads
// the size of the canvas it is drawn on (the root canvas above it) in canvas units, once, and
// then calls FitByRatio. Later changes of the canvas are not followed.

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"

namespace engine {
class Canvas;
}

class SizeByCanvas : public engine::Component {
public:
    float CanvasX() const { return canvasX_; }
    float CanvasY() const { return canvasY_; }
    // Width over height, computed on each read (0 while the height is 0).
    float CanvasRatio() const { return canvasY_ != 0 ? canvasX_ / canvasY_ : 0.0f; }

    void Describe(nlohmann::json& out) const override;

protected:
    SizeByCanvas() = default;
    void Start() override;
    // Called once, at the end of Start, with CanvasX and CanvasY set. Empty here.
    virtual void FitByRatio() {}

    // The root canvas this component is drawn on, or nullptr.
    engine::Canvas* rootCanvas() const;

private:
    float canvasX_ = 0;
    float canvasY_ = 0;
};

#pragma once
// A popup's backdrop: an image on the same object that fades in from alpha 0 to its resting
// colour when the object is enabled, and out to alpha 0 on Hide, after which the object is
// inactive again at its resting colour.

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Ref.h"
#include "platform/render/RenderTypes.h"
#include "ui/PopupAnimation.h"

namespace engine {
class Image;
}

class PopupBackground : public PopupAnimation {
    ENGINE_COMPONENT(PopupBackground)

public:
    // The image's resting colour, captured at each enabling.
    engine::Color origin;

    // Activates the object (the fade-in plays). During a hide, the hide finishes at once first.
    void Show() override;
    void Hide() override;
    bool hiding() const { return hiding_; }

    void Describe(nlohmann::json& out) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Image* img();
    engine::Ref<engine::Image> _img;
    bool hiding_ = false;
    bool captured_ = false;  // `origin` holds this enabling's resting colour
};

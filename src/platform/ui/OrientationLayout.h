#pragma once
// Lays a canvas out for the window's shape. A scene is built in its landscape placement; the
// elements that sit elsewhere on an upright window (taller than wide) also get a portrait
// placement here. The choice is made again whenever the window turns across the square, on the
// same objects: nothing is rebuilt, so what plays, the sliders' values and open popups stay.
//
// In portrait the canvas's reference resolution is its landscape one turned on its side
// (1080×1920 for 1920×1080).

#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/UiMath.h"

namespace engine {

class RectTransform;
class TextGraphic;

class OrientationLayout : public Component {
    ENGINE_COMPONENT(OrientationLayout)

public:
    // Where an element goes in portrait; what is left empty keeps its landscape value.
    struct Placement {
        std::optional<Vector2> position{};
        std::optional<Vector2> size{};
        Vector2 scale{1, 1};
        std::optional<float> fontSize{};     // for a text on the element
        std::optional<float> minFontSize{};  // its best-fit floor
    };

    // Records `rect`'s present values as its landscape placement and `portrait` as the other.
    // A second call for the same element replaces its portrait placement.
    void SetPortrait(RectTransform& rect, const Placement& portrait);

    // True when the screen is taller than wide.
    static bool ScreenIsPortrait();
    bool portrait() const { return portrait_; }

    // Lays the canvas out for the current screen (does nothing when nothing turned).
    void Refresh();

    void Start() override { Refresh(); }
    void Update() override { Refresh(); }
    void Describe(nlohmann::json& out) const override;

private:
    struct Entry {
        Ref<RectTransform> rect;
        Placement landscape;
        Placement portrait;
    };
    void apply(bool portrait);

    std::vector<Entry> entries_;
    std::optional<Vector2> landscapeReference_;
    bool portrait_ = false;
    bool applied_ = false;
};

}  // namespace engine

#include "scenes/play/Crossfader.h"

#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/LayoutKit.h"

namespace playscreen {

engine::Slider& BuildCrossfader(engine::GameObject& canvas) {
    engine::Slider& slider = layout::Slider(canvas, "Crossfader", {0, -300}, {460, 56}, -1.0f, 1.0f, 0.0f,
                                            engine::Slider::Direction::LeftToRight, "crossfader_track", "",
                                            "crossfader_knob", {64, 88});
    // A crossfader shows its knob only, with a mark at the centre where both decks play.
    slider.fillRect = nullptr;
    if (engine::GameObject* area = slider.gameObject().Find("Fill Area")) {
        if (engine::GameObject* fill = area->Find("Fill")) fill->SetActive(false);
        engine::Image& mark = layout::Image(*area, "CentreMark", "", {0, 0}, {4, 64}, false);
        mark.color = {1, 1, 1, 0.6f};
    }
    return slider;
}

}  // namespace playscreen

/*
 * Builds interface objects in code: canvases, plain and stretched elements, images, buttons,
 * labels and sliders, each with its components already wired together. The larger builders rest on
 * the smaller ones, so a button is an image with a button component on the same object. Portrait
 * placements are registered with the OrientationLayout that Canvas adds, so an element must
 * already sit below such a canvas when Portrait is called.
 */
#include "platform/ui/LayoutKit.h"

#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace layout {

using engine::RectTransform;

namespace {
// The scenes' art is bright neon on a dark ground: a light tint would not read as pressed.
constexpr engine::Color kPressedTint{0.6f, 0.6f, 0.6f, 1.0f};
}  // namespace

GameObject& Canvas(engine::Scene& scene, const std::string& name) {
    GameObject& canvas = scene.CreateObject(name);
    canvas.AddComponent<RectTransform>();
    // Every control stays on screen on any window shape; the background fills the rest.
    canvas.AddComponent<engine::Canvas>().screenMatchMode = engine::Canvas::ScreenMatchMode::Shrink;
    canvas.AddComponent<engine::OrientationLayout>();
    return canvas;
}

// Sets just the position and size; the anchors stay as a new RectTransform has them.
GameObject& Element(GameObject& parent, const std::string& name, Vector2 pos, Vector2 size) {
    GameObject& object = parent.CreateChild(name);
    auto& rect = object.AddComponent<RectTransform>();
    rect.anchoredPosition = pos;
    rect.sizeDelta = size;
    return object;
}

GameObject& Stretched(GameObject& parent, const std::string& name) {
    GameObject& object = parent.CreateChild(name);
    object.AddComponent<RectTransform>().Stretch();
    return object;
}

engine::Image& Image(GameObject& parent, const std::string& name, const std::string& sprite, Vector2 pos,
                     Vector2 size, bool hitTest) {
    auto& image = Element(parent, name, pos, size).AddComponent<engine::Image>();
    image.sprite = sprite;
    image.raycastTarget = hitTest;
    return image;
}

engine::Button& Button(GameObject& parent, const std::string& name, const std::string& sprite, Vector2 pos,
                       Vector2 size) {
    auto& image = Image(parent, name, sprite, pos, size);
    auto& button = image.gameObject().AddComponent<engine::Button>();
    button.targetGraphic = &image;  // shows the pressed and disabled states
    button.colors.pressed = kPressedTint;
    return button;
}

engine::Text& Label(GameObject& parent, const std::string& name, const std::string& text, Vector2 pos,
                    Vector2 size, float fontSize, engine::Color color) {
    auto& label = Element(parent, name, pos, size).AddComponent<engine::Text>();
    label.text = text;
    label.fontSize = fontSize;
    label.color = color;
    // A label catches no pointers, so a press on a button's caption reaches the button's image
    // beneath it.
    label.raycastTarget = false;
    label.SetAlignment(engine::HorizontalAlign::Center, engine::VerticalAlign::Middle);
    return label;
}

// Builds the track on the slider's own object, with the fill and the knob in stretched child
// areas. The event system climbs from the graphic it hits, so a press on the knob also finds
// handlers on the slider object.
engine::Slider& Slider(GameObject& parent, const std::string& name, Vector2 pos, Vector2 size, float min,
                       float max, float value, engine::Slider::Direction direction, const std::string& track,
                       const std::string& fill, const std::string& knob, Vector2 knobSize) {
    GameObject& object = Element(parent, name, pos, size);
    auto& background = object.AddComponent<engine::Image>();
    background.sprite = track;
    const bool vertical = direction == engine::Slider::Direction::BottomToTop ||
                          direction == engine::Slider::Direction::TopToBottom;

    // The fill grows from the slider's start; the knob travels along the whole track.
    GameObject& fillArea = Stretched(object, "Fill Area");
    GameObject& fillObject = Stretched(fillArea, "Fill");
    auto& fillImage = fillObject.AddComponent<engine::Image>();
    fillImage.sprite = fill;
    fillImage.raycastTarget = false;

    GameObject& handleArea = Stretched(object, "Handle Slide Area");
    GameObject& handle = handleArea.CreateChild("Handle");
    auto& handleRect = handle.AddComponent<RectTransform>();
    handleRect.sizeDelta = knobSize;
    // Across the track the size is given as a difference, which suits a handle whose anchors span
    // the track's thickness. A 40 by 40 knob on a horizontal track 400 by 20 gets (40, 20), and 20
    // of track plus 20 is the wanted 40. Along the track the knob's own size is used.
    if (vertical) handleRect.sizeDelta = Vector2{knobSize.x - size.x, knobSize.y};
    else handleRect.sizeDelta = Vector2{knobSize.x, knobSize.y - size.y};
    auto& knobImage = handle.AddComponent<engine::Image>();
    knobImage.sprite = knob;

    auto& slider = object.AddComponent<engine::Slider>();
    slider.fillRect = fillObject.GetComponent<RectTransform>();
    slider.handleRect = &handleRect;
    slider.targetGraphic = &knobImage;  // the knob shows that it is held
    slider.colors.pressed = kPressedTint;
    slider.SetDirection(direction);
    slider.SetRange(min, max);
    // The value follows the direction and range it is shown by, and is set without notifying
    // because building a slider is not a change by the user. The visuals are updated last, once
    // the rectangles and numbers are in place.
    slider.SetValueWithoutNotify(value);
    slider.UpdateVisuals();
    return slider;
}

// Climbs from the element itself to the nearest OrientationLayout and registers the placement
// there. Without a RectTransform or such an ancestor nothing happens, and no error is raised.
void Portrait(GameObject& element, const Placement& placement) {
    auto* rect = element.GetComponent<RectTransform>();
    for (GameObject* at = &element; at && rect; at = at->parent()) {
        if (auto* orientation = at->GetComponent<engine::OrientationLayout>()) {
            orientation->SetPortrait(*rect, placement);
            return;
        }
    }
}

// Gives a control a larger touch target in portrait without changing its look. The area is fully
// transparent, but hit-testing does not look at alpha. As a child of the control, it passes a
// press up to the control's handlers. It starts with zero size and gets its real size from the
// portrait placement.
void PortraitTouchArea(GameObject& control, Vector2 size) {
    engine::Image& area = Image(control, "TouchArea", "", {0, 0}, {0, 0});
    area.color = {1, 1, 1, 0};
    Portrait(area.gameObject(), {.size = size});
}

}  // namespace layout

#pragma once
// Small helpers that make scene layouts read like editor data: one line per element.
// Positions and sizes are canvas units (1920×1080 reference), relative to the parent's centre.

#include <string>

#include "platform/core/GameObject.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/OrientationLayout.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiMath.h"

namespace engine {
class Button;
class Image;
class Text;
class RectTransform;
}  // namespace engine

namespace layout {

using engine::GameObject;
using engine::Vector2;

// A full-screen canvas root that keeps the whole 1920×1080 layout visible on any landscape
// window, and turns to 1080×1920 on an upright one (see Portrait).
GameObject& Canvas(engine::Scene& scene, const std::string& name = "Canvas");
// An empty element centred at pos with the given size.
GameObject& Element(GameObject& parent, const std::string& name, Vector2 pos, Vector2 size);
// An element that fills its parent.
GameObject& Stretched(GameObject& parent, const std::string& name);
engine::Image& Image(GameObject& parent, const std::string& name, const std::string& sprite, Vector2 pos,
                     Vector2 size, bool hitTest = true);
// A button with its picture (the Image is on the same object).
engine::Button& Button(GameObject& parent, const std::string& name, const std::string& sprite, Vector2 pos,
                       Vector2 size);
engine::Text& Label(GameObject& parent, const std::string& name, const std::string& text, Vector2 pos,
                    Vector2 size, float fontSize, engine::Color color = engine::Color::White());
// A slider: a track image, a fill and a knob, along `direction`.
engine::Slider& Slider(GameObject& parent, const std::string& name, Vector2 pos, Vector2 size, float min,
                       float max, float value, engine::Slider::Direction direction, const std::string& track,
                       const std::string& fill, const std::string& knob, Vector2 knobSize);

using Placement = engine::OrientationLayout::Placement;
// Where `element` goes on an upright window (its canvas's portrait layout); its present
// placement is its landscape one.
void Portrait(GameObject& element, const Placement& placement);
// A transparent child that takes a finger over `size` on an upright window (nothing in
// landscape), for a control whose picture is thinner than a fingertip.
void PortraitTouchArea(GameObject& control, Vector2 size);

}  // namespace layout

#pragma once
// One-line builders for scene code, so a layout reads like editor data:
//
//   engine::Canvas& canvas = UiFactory::CreateCanvas(scene, "Canvas");
//   GameObject& root = canvas.gameObject();
//   Image& disc = UiFactory::CreateImage(root, "Disc", "disc_house", {-480, 40}, {480, 480});
//   Button& play = UiFactory::CreateButton(root, "Play", "btn_play", {-480, -330}, {120, 120});
//   Slider& tempo = UiFactory::CreateSlider(root, "Tempo", {-120, 0}, {60, 400},
//                                           {.direction = Slider::Direction::BottomToTop});
//
// Positions are anchored positions in canvas units (1920×1080 reference): with the default
// centre anchors, (0, 0) is the parent's centre. Every object made here has a RectTransform.

#include <string>

#include "platform/core/GameObject.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiMath.h"

namespace engine {

class Button;
class Canvas;
class Image;
class RectTransform;
class RichText;
class Scene;
class ScrollRect;
class Text;

// Where an element hangs in its parent (normalised points; min == max: a fixed size).
struct Anchors {
    Vector2 min{0.5f, 0.5f};
    Vector2 max{0.5f, 0.5f};

    static Anchors At(float x, float y) { return {{x, y}, {x, y}}; }
    static Anchors Center() { return At(0.5f, 0.5f); }
    static Anchors Stretch() { return {{0, 0}, {1, 1}}; }
    static Anchors BottomLeft() { return At(0, 0); }
    static Anchors TopRight() { return At(1, 1); }
    static Anchors Top() { return At(0.5f, 1); }
    static Anchors Bottom() { return At(0.5f, 0); }
    static Anchors Left() { return At(0, 0.5f); }
    static Anchors Right() { return At(1, 0.5f); }
};

struct SliderLook {
    Slider::Direction direction = Slider::Direction::LeftToRight;
    std::string background;  // sprite names; empty: plain colour rectangles
    std::string fill;
    std::string handle;
    Color backgroundColor{0.2f, 0.2f, 0.25f, 1};
    Color fillColor{0.15f, 0.9f, 1, 1};
    Color handleColor = Color::White();
    Vector2 handleSize{40, 40};
    float min = 0;
    float max = 1;
    float value = 0;
    bool wholeNumbers = false;
};

class UiFactory {
public:
    // A root object with a Canvas (1920×1080, halfway match) in the scene, or in the active one.
    static Canvas& CreateCanvas(Scene& scene, const std::string& name);
    static Canvas& CreateCanvas(const std::string& name);

    // A bare element.
    static RectTransform& CreateRect(GameObject& parent, const std::string& name, Vector2 position, Vector2 size,
                                     Anchors anchors = Anchors::Center(), Vector2 pivot = {0.5f, 0.5f});
    // An element that fills its parent.
    static RectTransform& CreateStretched(GameObject& parent, const std::string& name);

    static Image& CreateImage(GameObject& parent, const std::string& name, const std::string& sprite,
                              Vector2 position, Vector2 size, Anchors anchors = Anchors::Center());
    // A colour rectangle.
    static Image& CreatePanel(GameObject& parent, const std::string& name, Color color, Vector2 position,
                              Vector2 size, Anchors anchors = Anchors::Center());
    // Labels are centred in their rectangle and let pointers through.
    static Text& CreateText(GameObject& parent, const std::string& name, const std::string& text, float fontSize,
                            Vector2 position, Vector2 size, Anchors anchors = Anchors::Center());
    static RichText& CreateRichText(GameObject& parent, const std::string& name, const std::string& text,
                                    float fontSize, Vector2 position, Vector2 size,
                                    Anchors anchors = Anchors::Center());
    // An image that is a button (the image is its tint target).
    static Button& CreateButton(GameObject& parent, const std::string& name, const std::string& sprite,
                                Vector2 position, Vector2 size, Anchors anchors = Anchors::Center());
    // Slider / Background, Fill Area / Fill, Handle Slide Area / Handle.
    static Slider& CreateSlider(GameObject& parent, const std::string& name, Vector2 position, Vector2 size,
                                const SliderLook& look = {}, Anchors anchors = Anchors::Center());
    // ScrollView / Viewport (clips, catches drags) / Content, scrolling along one axis; children
    // go under content. The content starts at the left (top) end.
    static ScrollRect& CreateScrollView(GameObject& parent, const std::string& name, Vector2 position, Vector2 size,
                                        float contentLength, bool horizontal = true,
                                        Anchors anchors = Anchors::Center());
};

}  // namespace engine

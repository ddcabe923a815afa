/*
 * Assembles interface elements from game objects and components. The element builders create a
 * child under the given parent, give it a RectTransform, then add what draws or reacts, and return
 * the component a caller is most likely to adjust. Larger widgets are put together from the
 * smaller builders: a button is an image with a Button on it, while sliders and scroll views are
 * small trees whose main component is wired to its parts at the end.
 */
#include "platform/ui/UiFactory.h"

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichText.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

namespace engine {

namespace {

// The meaning of `size` depends on the anchors. Where they coincide it is the element's own size;
// where they are apart it is added to the span between them, so {0, 0} with stretched anchors
// fills the parent and a width of -40 in a parent 400 wide gives 360.
RectTransform& place(GameObject& object, Vector2 position, Vector2 size, Anchors anchors, Vector2 pivot) {
    auto& rt = object.AddComponent<RectTransform>();
    rt.anchorMin = anchors.min;
    rt.anchorMax = anchors.max;
    rt.pivot = pivot;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return rt;
}

// Serves both label kinds, so a default changed here changes plain and rich text alike. T needs
// the text, size, alignment and raycast fields set below.
template <class T>
T& label(GameObject& parent, const std::string& name, const std::string& text, float fontSize, Vector2 position,
         Vector2 size, Anchors anchors) {
    GameObject& object = parent.CreateChild(name);
    place(object, position, size, anchors, {0.5f, 0.5f});
    auto& t = object.AddComponent<T>();
    t.text = text;
    t.fontSize = fontSize;
    t.horizontal = HorizontalAlign::Center;
    t.vertical = VerticalAlign::Middle;
    t.raycastTarget = false;
    return t;
}

}  // namespace

Canvas& UiFactory::CreateCanvas(Scene& scene, const std::string& name) {
    GameObject& object = scene.CreateObject(name);
    object.AddComponent<RectTransform>();
    return object.AddComponent<Canvas>();
}

// A scene must be active by now, as its pointer is dereferenced here.
Canvas& UiFactory::CreateCanvas(const std::string& name) {
    return CreateCanvas(*Engine::Current().scenes().activeScene(), name);
}

RectTransform& UiFactory::CreateRect(GameObject& parent, const std::string& name, Vector2 position, Vector2 size,
                                     Anchors anchors, Vector2 pivot) {
    return place(parent.CreateChild(name), position, size, anchors, pivot);
}

RectTransform& UiFactory::CreateStretched(GameObject& parent, const std::string& name) {
    auto& rt = parent.CreateChild(name).AddComponent<RectTransform>();
    rt.Stretch();
    return rt;
}

Image& UiFactory::CreateImage(GameObject& parent, const std::string& name, const std::string& sprite,
                              Vector2 position, Vector2 size, Anchors anchors) {
    GameObject& object = parent.CreateChild(name);
    place(object, position, size, anchors, {0.5f, 0.5f});
    auto& image = object.AddComponent<Image>();
    image.sprite = sprite;
    return image;
}

Image& UiFactory::CreatePanel(GameObject& parent, const std::string& name, Color color, Vector2 position,
                              Vector2 size, Anchors anchors) {
    Image& image = CreateImage(parent, name, "", position, size, anchors);
    image.color = color;
    return image;
}

Text& UiFactory::CreateText(GameObject& parent, const std::string& name, const std::string& text, float fontSize,
                            Vector2 position, Vector2 size, Anchors anchors) {
    return label<Text>(parent, name, text, fontSize, position, size, anchors);
}

RichText& UiFactory::CreateRichText(GameObject& parent, const std::string& name, const std::string& text,
                                    float fontSize, Vector2 position, Vector2 size, Anchors anchors) {
    return label<RichText>(parent, name, text, fontSize, position, size, anchors);
}

Button& UiFactory::CreateButton(GameObject& parent, const std::string& name, const std::string& sprite,
                                Vector2 position, Vector2 size, Anchors anchors) {
    // Image and Button share one object, so the button's rectangle is exactly that of its picture.
    Image& image = CreateImage(parent, name, sprite, position, size, anchors);
    auto& button = image.gameObject().AddComponent<Button>();
    button.targetGraphic = &image;
    return button;
}

// Builds the track, fill and handle so that they stay aligned at every value. Take a horizontal
// track 400 long with a handle 40 long: both inner areas are inset to 360, from 20 to 380, and at
// fraction v the handle's centre is at 20 + 360v. The fill must end at that same point but begin
// at 0, outside its area, which is what the extra size and shift given to it below are for.
Slider& UiFactory::CreateSlider(GameObject& parent, const std::string& name, Vector2 position, Vector2 size,
                                const SliderLook& look, Anchors anchors) {
    using Direction = Slider::Direction;
    // The axis picks which component of each vector is used; the reversal only decides at which
    // end the track starts.
    const bool horizontal = look.direction == Direction::LeftToRight || look.direction == Direction::RightToLeft;
    const bool reversed = look.direction == Direction::RightToLeft || look.direction == Direction::TopToBottom;
    GameObject& object = parent.CreateChild(name);
    place(object, position, size, anchors, {0.5f, 0.5f});

    Image& background = CreateImage(object, "Background", look.background, {0, 0}, {0, 0}, Anchors::Stretch());
    background.color = look.backgroundColor;

    // The handle's centre travels between half a handle from either end; the fill runs from the
    // track's start to the handle's centre.
    const float handleLength = horizontal ? look.handleSize.x : look.handleSize.y;
    // Half a handle comes off each end, so at the extremes the handle's edge meets the track's end
    // instead of passing it.
    const Vector2 inset = horizontal ? Vector2{-handleLength, 0} : Vector2{0, -handleLength};
    // A quarter of the handle, towards the start: negative for left or bottom, positive for right
    // or top.
    const float toStart = (reversed ? 1.0f : -1.0f) * handleLength / 4;

    auto& fillArea = CreateStretched(object, "Fill Area");
    fillArea.sizeDelta = inset;
    Image& fill = CreateImage(fillArea.gameObject(), "Fill", look.fill, {0, 0}, {0, 0}, Anchors::Stretch());
    fill.color = look.fillColor;
    fill.raycastTarget = false;
    auto& fillRt = *fill.rectTransform();
    // Growing by half a handle adds a quarter at each end, as the pivot is central. The shift on
    // the next line moves both ends by a quarter towards the start, so the far end returns to its
    // place and the start end has moved out by half a handle. With a 40 long handle that is 20
    // more length and a shift of 10, which takes the start from 20 to 0. Change these two values
    // together with the inset.
    fillRt.sizeDelta = horizontal ? Vector2{handleLength / 2, 0} : Vector2{0, handleLength / 2};
    fillRt.anchoredPosition = horizontal ? Vector2{toStart, 0} : Vector2{0, toStart};

    // Needs the same inset as the fill area, or the fill's end and the handle's centre drift
    // apart.
    auto& slideArea = CreateStretched(object, "Handle Slide Area");
    slideArea.sizeDelta = inset;
    // Across the axis, the size set below is the difference from the track: a handle 40 thick on a
    // track 60 thick gets -20, which brings the stretched 60 back to 40. This takes `size` as the
    // track's real thickness, which holds when the anchors coincide across the axis.
    Image& handle = CreateImage(slideArea.gameObject(), "Handle", look.handle, {0, 0}, {0, 0});
    handle.color = look.handleColor;
    // The handle spans the track across its axis, plus whatever its size adds.
    handle.rectTransform()->sizeDelta = horizontal ? Vector2{look.handleSize.x, look.handleSize.y - size.y}
                                                   : Vector2{look.handleSize.x - size.x, look.handleSize.y};

    // The parts are wired first and the visuals updated last, once direction, range and value are
    // all in place. The range goes in before the value, so the value meets the look's own limits
    // and not the slider's defaults. Setting it without notification keeps construction from
    // looking like a change made by the user.
    auto& slider = object.AddComponent<Slider>();
    slider.fillRect = fill.rectTransform();
    slider.handleRect = handle.rectTransform();
    slider.targetGraphic = &handle;
    slider.SetDirection(look.direction);
    slider.SetWholeNumbers(look.wholeNumbers);
    slider.SetRange(look.min, look.max);
    slider.SetValueWithoutNotify(look.value);
    slider.UpdateVisuals();
    return slider;
}

ScrollRect& UiFactory::CreateScrollView(GameObject& parent, const std::string& name, Vector2 position, Vector2 size,
                                        float contentLength, bool horizontal, Anchors anchors) {
    GameObject& object = parent.CreateChild(name);
    place(object, position, size, anchors, {0.5f, 0.5f});
    auto& viewport = CreateStretched(object, "Viewport");
    viewport.gameObject().AddComponent<RectMask2D>();
    auto& catcher = viewport.gameObject().AddComponent<Image>();
    catcher.color = Color::Clear();  // invisible, but takes drags that start between items
    // The content is pinned to the edge where scrolling starts, with its pivot on that edge, so a
    // longer content grows away from it. Across the axis its anchors span the viewport and the
    // size is 0, so it follows the viewport's thickness. A horizontal content of 2000 in a
    // viewport 800 wide therefore starts flush left with 1200 out of view on the right.
    RectTransform& content =
        horizontal ? CreateRect(viewport.gameObject(), "Content", {0, 0}, {contentLength, 0}, {{0, 0}, {0, 1}}, {0, 0.5f})
                   : CreateRect(viewport.gameObject(), "Content", {0, 0}, {0, contentLength}, {{0, 1}, {1, 1}}, {0.5f, 1});
    auto& scroll = object.AddComponent<ScrollRect>();
    scroll.content = &content;
    scroll.viewport = &viewport;
    // Exactly one axis is enabled, the one along which `contentLength` was applied.
    scroll.horizontal = horizontal;
    scroll.vertical = !horizontal;
    return scroll;
}

}  // namespace engine

#pragma once
// Value types of the drawing API. Everything is in screen space: pixels, origin at the
// bottom-left corner of the output, y up (the space touches use). Rotations are in degrees,
// counter-clockwise positive in this space, so a negative angle turns an image clockwise on
// screen. The renderer converts to SDL's top-left, y-down space internally.

#include <cstdint>
#include <string>

#include "platform/core/Input.h"  // engine::Vector2

namespace engine {

// Straight (not premultiplied) colour, each channel 0..1.
struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    // Component-wise product: a tint applied to a colour, or a group alpha.
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;
};

// An axis-aligned rectangle; (x, y) is its bottom-left corner.
struct ScreenRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool Overlaps(const ScreenRect& o) const {
        return x < o.xMax() && o.x < xMax() && y < o.yMax() && o.y < yMax();
    }
    constexpr bool operator==(const ScreenRect&) const = default;
};

// A parallelogram in screen space: a rectangle after rotation and scale. The local u axis runs
// from bottomLeft to bottomRight, v from bottomLeft to topLeft; (u, v) in 0..1 covers the quad
// and maps onto the whole sprite (u = 0 its left edge, v = 0 its bottom edge).
struct Quad {
    Vector2 bottomLeft;
    Vector2 topLeft;
    Vector2 topRight;
    Vector2 bottomRight;

    // `pivot` is normalised inside `rect` (0.5, 0.5 = centre) and is the fixed point of the
    // rotation (counter-clockwise degrees) and of the scale.
    static Quad FromRect(const ScreenRect& rect, Vector2 pivot = {0.5f, 0.5f}, float rotationDegrees = 0,
                         Vector2 scale = {1, 1});

    Vector2 PointAt(float u, float v) const;   // local (u, v) -> screen
    bool ToLocal(Vector2 p, float& u, float& v) const;  // screen -> local; false if degenerate
    bool Contains(Vector2 p) const;
    ScreenRect Bounds() const;  // axis-aligned bounding box
    bool IsAxisAligned() const;  // unrotated (and not mirrored): drawable as a plain rectangle
};

// How much of an image is drawn, as the usual engine Image's "filled" type.
enum class FillMethod { None, Horizontal, Vertical, Radial360 };

// Where the filled part starts. Horizontal: Left or Right. Vertical: Bottom or Top.
// Radial360: the direction from the centre at which the sweep starts.
enum class FillOrigin { Left, Right, Bottom, Top };

struct Fill {
    FillMethod method = FillMethod::None;
    FillOrigin origin = FillOrigin::Left;
    float amount = 1;       // 0..1
    bool clockwise = true;  // Radial360 only: direction of the sweep as seen on screen
};

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

struct TextStyle {
    float fontSize = 24;  // pixels (the em size)
    HorizontalAlign horizontal = HorizontalAlign::Left;
    VerticalAlign vertical = VerticalAlign::Top;
    bool wrap = true;         // wrap to the box's width; otherwise only at '\n'
    float lineSpacing = 1;    // multiple of the font's natural line height

    constexpr bool operator==(const TextStyle&) const = default;
};

// A piece of a text with its own colour and, for rich-text links, the link it belongs to.
struct TextSpan {
    std::string text;  // UTF-8
    Color color = Color::White();
    std::string linkId;  // empty: not a link
};

}  // namespace engine

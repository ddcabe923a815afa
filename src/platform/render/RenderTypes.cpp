/*
 * Does the geometry of quads: builds one by scaling and turning a rectangle about a pivot, and
 * maps points between the screen and the quad's local u, v. PointAt and its inverse ToLocal use
 * three corners and take the fourth as completing the parallelogram. Contains rests on ToLocal,
 * while Bounds reads all four corners.
 */
#include "platform/render/RenderTypes.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kEpsilon = 1e-4f;
}  // namespace

Quad Quad::FromRect(const ScreenRect& rect, Vector2 pivot, float rotationDegrees, Vector2 scale) {
    const float px = rect.x + pivot.x * rect.width;
    const float py = rect.y + pivot.y * rect.height;
    const float c = std::cos(rotationDegrees * kDegToRad);
    const float s = std::sin(rotationDegrees * kDegToRad);
    auto corner = [&](float x, float y) {
        // Scaling comes before turning, so it acts along the rectangle's own axes and keeps the
        // corners square. A 100 x 50 rectangle at the origin, turned 90 degrees about its centre,
        // gets its bottomLeft at (75, -25).
        const float dx = (x - px) * scale.x;
        const float dy = (y - py) * scale.y;
        return Vector2{px + dx * c - dy * s, py + dx * s + dy * c};
    };
    Quad q;
    q.bottomLeft = corner(rect.x, rect.y);
    q.topLeft = corner(rect.x, rect.yMax());
    q.topRight = corner(rect.xMax(), rect.yMax());
    q.bottomRight = corner(rect.xMax(), rect.y);
    return q;
}

Vector2 Quad::PointAt(float u, float v) const {
    return {bottomLeft.x + u * (bottomRight.x - bottomLeft.x) + v * (topLeft.x - bottomLeft.x),
            bottomLeft.y + u * (bottomRight.y - bottomLeft.y) + v * (topLeft.y - bottomLeft.y)};
}

bool Quad::ToLocal(Vector2 p, float& u, float& v) const {
    const float ux = bottomRight.x - bottomLeft.x, uy = bottomRight.y - bottomLeft.y;
    const float vx = topLeft.x - bottomLeft.x, vy = topLeft.y - bottomLeft.y;
    // The signed area of the quad. Near zero the two axes no longer span a plane, and the
    // divisions below would blow up.
    const float det = ux * vy - uy * vx;
    if (std::fabs(det) < 1e-9f) return false;
    const float dx = p.x - bottomLeft.x, dy = p.y - bottomLeft.y;
    u = (dx * vy - dy * vx) / det;
    v = (ux * dy - uy * dx) / det;
    return true;
}

bool Quad::Contains(Vector2 p) const {
    float u = 0, v = 0;
    // Half-open, so a point on an edge shared by two neighbours belongs to one of them.
    return ToLocal(p, u, v) && u >= 0 && u < 1 && v >= 0 && v < 1;
}

ScreenRect Quad::Bounds() const {
    const float x0 = std::min({bottomLeft.x, topLeft.x, topRight.x, bottomRight.x});
    const float x1 = std::max({bottomLeft.x, topLeft.x, topRight.x, bottomRight.x});
    const float y0 = std::min({bottomLeft.y, topLeft.y, topRight.y, bottomRight.y});
    const float y1 = std::max({bottomLeft.y, topLeft.y, topRight.y, bottomRight.y});
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Quad::IsAxisAligned() const {
    // The last two tests reject mirrored quads and half turns, whose edges are level too.
    return std::fabs(bottomRight.y - bottomLeft.y) < kEpsilon && std::fabs(topLeft.x - bottomLeft.x) < kEpsilon &&
           bottomRight.x > bottomLeft.x && topLeft.y > bottomLeft.y;
}

}  // namespace engine

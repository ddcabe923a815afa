#pragma once
// The interface's value types in the state dump.

#include <nlohmann/json.hpp>

#include "platform/render/RenderTypes.h"

namespace engine {

inline nlohmann::json ToJson(Vector2 v) { return nlohmann::json::array({v.x, v.y}); }
inline nlohmann::json ToJson(const Color& c) { return nlohmann::json::array({c.r, c.g, c.b, c.a}); }
// {x, y, w, h} in pixels, origin bottom-left.
inline nlohmann::json ToJson(const ScreenRect& r) {
    return nlohmann::json{{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}};
}

}  // namespace engine

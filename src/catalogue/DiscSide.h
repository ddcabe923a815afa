#pragma once
// Which deck: the left one is the main deck. The text forms are parts of settings keys.

#include <string>

enum class DiscSide { LEFT = 0, RIGHT = 1 };

inline std::string ToString(DiscSide side) { return side == DiscSide::LEFT ? "LEFT" : "RIGHT"; }

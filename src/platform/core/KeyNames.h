#pragma once
// The names of the keys the engine reports besides the back key, as components and scenario
// scripts write them: "a" … "z", "0" … "9", "minus", "equals", "semicolon", "comma", "period",
// "slash", "question" (the character, from whichever keys type it), "space", "return", "tab",
// "backspace", "left", "right", "up", "down", "f1" … "f12".

#include <string_view>

namespace engine {

bool IsKeyName(std::string_view name);

}  // namespace engine

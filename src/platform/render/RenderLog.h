#pragma once
// The render layer's reports, all through here: the engine's log with a "RENDER: " prefix.

#include <string>

namespace engine::renderlog {

void Error(const std::string& message);
void Debug(const std::string& message);

}  // namespace engine::renderlog

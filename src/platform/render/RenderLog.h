#pragma once
// The render layer's only way to report: one place to switch to the engine's log.

#include <string>

namespace engine::renderlog {

void Error(const std::string& message);
void Debug(const std::string& message);

}  // namespace engine::renderlog

/*
 * Puts one fixed tag before each message and forwards it at the same level.
 */
#include "platform/render/RenderLog.h"

#include "platform/core/Log.h"

namespace engine::renderlog {

void Error(const std::string& message) { Log::Error("RENDER: " + message); }

void Debug(const std::string& message) { Log::Debug("RENDER: " + message); }

}  // namespace engine::renderlog

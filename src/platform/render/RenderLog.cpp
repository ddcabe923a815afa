#include "platform/render/RenderLog.h"

#include <cstdio>

namespace engine::renderlog {

// Until the render layer links the engine's log, reports go to stderr.
void Error(const std::string& message) { std::fprintf(stderr, "[render] error: %s\n", message.c_str()); }

void Debug(const std::string& message) {
#ifndef NDEBUG
    std::fprintf(stderr, "[render] %s\n", message.c_str());
#else
    (void)message;
#endif
}

}  // namespace engine::renderlog

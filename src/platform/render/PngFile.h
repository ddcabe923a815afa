#pragma once
// PNG files from pixels in memory (screenshots, shared images).

#include <string>

#include "platform/render/PixelBuffer.h"

namespace engine {

// Writes the pixels as a PNG file; false with a reason in `error` when it cannot.
bool WritePng(const PixelBuffer& pixels, const std::string& path, std::string& error);

}  // namespace engine

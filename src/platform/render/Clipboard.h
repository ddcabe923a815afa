#pragma once
// The system clipboard (needs a window's video subsystem).

#include <string>

namespace engine {

// Puts the text on the clipboard; false when there is no clipboard (no window) or SDL refuses.
bool SetClipboardText(const std::string& text);

}  // namespace engine

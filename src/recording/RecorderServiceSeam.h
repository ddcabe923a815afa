#pragma once
// Stand-ins for the services the recorder reaches that are still being built elsewhere: the
// localized texts, the toast, the share service and the popup's animation. Each forwards to
// the real service once it exists; until then it does the plainest right thing.

#include <string>

namespace engine {
class GameObject;
}

namespace recorder_seam {

// The interface text for a key in the current language.
std::string LocalText(const std::string& key);
// A short message on screen.
void ShowToast(const std::string& text);
// Hands a file and a text to the share sheet.
void ShareAudio(const std::string& text, const std::string& path);
// Opens and closes a popup.
void ShowPopup(engine::GameObject& popup);
void HidePopup(engine::GameObject& popup);

}  // namespace recorder_seam

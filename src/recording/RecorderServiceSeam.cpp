/*
 * Answers the recorder's service calls locally: texts come from a fixed English table, toasts and
 * shares become debug log lines, and popups open and close by switching their object's active
 * state.
 */
#include "recording/RecorderServiceSeam.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace recorder_seam {

// An unknown key gives an empty string, not an error.
std::string LocalText(const std::string& key) {
    if (key == "can_share") return "Your mix is ready to share";
    if (key == "save_error") return "The recording could not be saved";
    if (key == "share") return "Listen to my mix!";
    return "";
}

void ShowToast(const std::string& text) { engine::Log::Debug("Toast: " + text); }

void ShareAudio(const std::string& text, const std::string& path) {
    engine::Log::Debug("Share with audio: " + path + " \"" + text + "\"");
}

void ShowPopup(engine::GameObject& popup) { popup.SetActive(true); }
void HidePopup(engine::GameObject& popup) { popup.SetActive(false); }

}  // namespace recorder_seam

#include "recording/Share.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "localization/DLocalizationManager.h"
#include "localization/TextReplace.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/PngFile.h"
#include "platform/services/Paths.h"
#include "platform/services/ShareSheet.h"
#include "recording/ToastMessage.h"

namespace fs = std::filesystem;

namespace {

std::string localText(const std::string& key) {
    DTools::DLocalizationManager* texts = DTools::DLocalizationManager::Instance();
    return texts ? texts->GetDisplayText(key) : std::string();
}

// "~/Music/x.mp3" for a path in the home folder: what a person recognises.
std::string shortPath(const std::string& path) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return path;
    // The trailing slash makes the match stop at a folder boundary: with HOME=/home/ann,
    // "/home/ann/Music/x.mp3" becomes "~/Music/x.mp3", while "/home/anna/x.mp3" stays as it is.
    const std::string prefix = std::string(home) + "/";
    return path.rfind(prefix, 0) == 0 ? "~/" + path.substr(prefix.size()) : path;
}

}  // namespace

// Returned by reference because Awake and OnDestroy assign through it; the local static is
// constructed on first use.
engine::Ref<Share>& Share::instance() {
    static engine::Ref<Share> ref;
    return ref;
}

Share* Share::Instance() { return instance().getOrNull(); }

void Share::Awake() {
    if (instance() && instance().getOrNull() != this) {
        // At the end of the frame: the scene is still waking its objects.
        engine::Destroy(gameObject());
        // Leaves without touching the shared reference, so the first instance stays registered.
        return;
    }
    instance() = this;
}

void Share::Start() {
    // Kept from Start rather than Awake: moving a root while its scene wakes would skip the next one.
    if (instance().getOrNull() == this) engine::Engine::Current().scenes().DontDestroyOnLoad(gameObject());
}

void Share::OnDestroy() {
    // A duplicate being destroyed fails this test and so cannot unregister the live service.
    if (instance().getOrNull() == this) instance() = nullptr;
}

bool Share::IsSafeFileName(const std::string& filename) {
    if (filename.empty() || filename == "." || filename == "..") return false;
    if (filename.find('/') != std::string::npos || filename.find('\\') != std::string::npos) return false;
    // Stricter than the folder rule needs: a harmless "a..b" is refused as well.
    if (filename.find("..") != std::string::npos) return false;
    // An embedded NUL would end the name early once c_str() hands it to rename and remove.
    return filename.find('\0') == std::string::npos;
}

// Without a window nothing opens: the line says what would have been shared.
void Share::OnShareSimpleText(const std::string& text) {
    if (!engine::ShareSheet::windowMode()) engine::Log::Debug("Share with image");
    StartCoroutine(ShareAndroidText(text));
}

void Share::OnShareTextWithImage(const std::string& text, const engine::PixelBuffer& texture,
                                 const std::string& filename) {
    if (!IsSafeFileName(filename)) {
        engine::Log::Error("Share: refused the image name '" + filename + "': it must be a plain file name");
        return;
    }
    if (!engine::ShareSheet::windowMode()) engine::Log::Debug("Share with image");
    StartCoroutine(SaveAndShare(text, texture, filename));
}

void Share::OnShareTextWithAudio(const std::string& text, const std::string& path) {
    if (!engine::ShareSheet::windowMode()) engine::Log::Debug("Share with audio");
    StartCoroutine(ShareTextAudio(text, path));
}

engine::Coroutine Share::ShareAndroidText(std::string text) {
    co_await engine::WaitForEndOfFrame{};
    present(text, "");
}

// Parameters are taken by value so that the coroutine owns them: the caller's references may be
// gone by the time it resumes.
engine::Coroutine Share::SaveAndShare(std::string text, engine::PixelBuffer texture, std::string filename) {
    co_await engine::WaitForEndOfFrame{};
    const fs::path folder = engine::Paths::DataFolder();
    const std::string path = (folder / (filename + ".png")).string();
    // For "cover" the pair is "cover.png" and ".cover.png.part". Both sit in one folder, which
    // keeps the rename within one file system.
    const std::string temp = (folder / ("." + filename + ".png.part")).string();
    // Written beside, then moved over the old file: the sheet only ever sees a whole image.
    std::string error;
    if (!engine::WritePng(texture, temp, error)) {
        // A failed write may leave a partial file, so it is removed; an older image under the
        // final name is untouched.
        std::remove(temp.c_str());
        engine::Log::Error("Share: the image was not saved: " + error);
        co_return;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        engine::Log::Error("Share: the image was not saved as " + path);
        co_return;
    }
    present(text, path);
}

engine::Coroutine Share::ShareTextAudio(std::string text, std::string path) {
    co_await engine::WaitForEndOfFrame{};
    present(text, path);
}

void Share::present(const std::string& text, const std::string& file) {
    engine::ShareSheet::Request request;
    request.SetText(text);
    if (!file.empty()) request.AddFile(file);
    const engine::ShareRecord record = request.Share();
    if (!engine::ShareSheet::windowMode()) return;
    // The desktop's sheet has no window of its own: a toast says what it did.
    // Where the file went on one line, the clipboard on the next.
    std::string message;
    if (!record.savedTo.empty())
        message = DTools::TextReplace::All(localText("share_saved_to"), "%1", shortPath(record.savedTo.front()));
    else if (!record.error.empty())
        message = DTools::TextReplace::All(localText("share_not_saved"), "%1", record.error);
    if (record.clipboard) message += (message.empty() ? "" : "\n") + localText("share_text_copied");
    if (!message.empty()) ToastMessage::Show(message);
}

void Share::Describe(nlohmann::json& out) const {
    out["isInstance"] = instance().getOrNull() == this;
    out["requests"] = nlohmann::json::array();
    // The list comes from the share sheet, not from this component, so it doesn't depend on which
    // instance is asked.
    for (const engine::ShareRecord& r : engine::ShareSheet::Requests()) {
        nlohmann::json entry;
        entry["text"] = r.text;
        entry["files"] = r.files;
        entry["savedTo"] = r.savedTo;
        entry["time"] = r.time;
        entry["frame"] = r.frame;
        if (!r.error.empty()) entry["error"] = r.error;
        out["requests"].push_back(entry);
    }
}

#pragma once
// The desktop's share sheet. Every request is recorded (text, files, time) for the state dump.
// In a window it also acts: each attached file is copied into the user's music folder under a
// dated name that never replaces another file, and the text goes to the clipboard. Headless,
// the request is only recorded. Main thread only.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct ShareRecord {
    std::string text;
    std::vector<std::string> files;    // as attached (missing ones dropped)
    std::vector<std::string> savedTo;  // window: where each file went
    double time = 0;                   // seconds since start-up (Time::realtimeSinceStartup)
    int frame = 0;
    bool clipboard = false;            // window: the text is on the clipboard
    std::string error;                 // window: why a file could not be saved
};

class ShareSheet {
public:
    // A request as a share-sheet plug-in builds it.
    class Request {
    public:
        Request& SetText(std::string text);
        Request& AddFile(std::string path);
        // Presents the request; returns what became of it.
        ShareRecord Share() const;

    private:
        std::string text_;
        std::vector<std::string> files_;
    };

    // The requests of this run, oldest first.
    static const std::vector<ShareRecord>& Requests();
    static void ClearRequests();

    // Window mode: the share sheet acts, putting texts on the clipboard through `clipboard`.
    // An empty function goes back to recording only.
    static void SetWindowMode(std::function<bool(const std::string&)> clipboard);
    static bool windowMode();

    // The user's music folder: XDG_MUSIC_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (or
    // ~/.config/user-dirs.dirs), else ~/Music. Empty when there is no home folder.
    static std::string MusicFolder();
    // Copies `file` into `folder` (created if needed) as "<stem>-YYYY-MM-DD_HH-MM-SS<ext>" at
    // local time `when`, with "-2", "-3", ... when that name is taken. The copy is written to a
    // temporary file in the folder first and then moved to a name that is still free, so no
    // existing file is ever replaced and no half-written file carries the final name.
    // Returns the new path, or "" with a reason in `error`.
    static std::string CopyIntoFolder(const std::string& file, const std::string& folder,
                                      std::chrono::system_clock::time_point when, const std::string& stem,
                                      std::string& error);
};

}  // namespace engine

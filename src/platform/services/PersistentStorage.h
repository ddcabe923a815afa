#pragma once
// The data folder's way to lasting storage. On the desktop every write is on disk when it
// returns and this does nothing. In a browser the data folder is an in-memory copy of the
// page's IndexedDB store: a change is written back there within half a second (and the whole
// folder every few seconds, for files written by background work), never waiting for it.

#include <cstdint>

namespace engine {

class PersistentStorage {
public:
    // Any thread: something in the data folder has changed.
    static void Changed();
    // Main thread, once a frame, with the frame's real time: starts a write-back when due.
    static void Update(double unscaledDeltaTime);
    // Write-backs finished so far, and whether one is running (the state dump shows them).
    static int64_t flushes();
    static bool flushing();
};

}  // namespace engine

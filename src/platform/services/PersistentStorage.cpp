#include "platform/services/PersistentStorage.h"

#include <atomic>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {
namespace {

std::atomic<bool> g_changed{false};

}  // namespace

void PersistentStorage::Changed() { g_changed.store(true, std::memory_order_relaxed); }

#ifdef __EMSCRIPTEN__

namespace {
double g_sinceChange = 0;
double g_sinceFlush = 0;
// A change waits this long for the writes that usually follow it (a slider sends several).
constexpr double kChangeDelay = 0.25;
// Files written by background work (a recording, its MP3) reach storage by this.
constexpr double kSweepInterval = 5.0;
}  // namespace

void PersistentStorage::Update(double unscaledDeltaTime) {
    g_sinceFlush += unscaledDeltaTime;
    if (g_changed.load(std::memory_order_relaxed)) g_sinceChange += unscaledDeltaTime;
    const bool changeDue = g_changed.load(std::memory_order_relaxed) && g_sinceChange >= kChangeDelay;
    if (!changeDue && g_sinceFlush < kSweepInterval) return;
    // The page writes back one copy at a time; a busy page keeps the change for the next frame.
    const int started = EM_ASM_INT({ return Module.qdjStorage ? Module.qdjStorage.flush() : 0; });
    if (!started) return;
    g_changed.store(false, std::memory_order_relaxed);
    g_sinceChange = 0;
    g_sinceFlush = 0;
}

int64_t PersistentStorage::flushes() {
    return EM_ASM_INT({ return Module.qdjStorage ? Module.qdjStorage.flushes : 0; });
}

bool PersistentStorage::flushing() {
    return EM_ASM_INT({ return Module.qdjStorage && Module.qdjStorage.busy ? 1 : 0; }) != 0;
}

#else

void PersistentStorage::Update(double) { g_changed.store(false, std::memory_order_relaxed); }
int64_t PersistentStorage::flushes() { return 0; }
bool PersistentStorage::flushing() { return false; }

#endif

}  // namespace engine

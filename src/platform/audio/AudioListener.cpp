/*
 * Keeps one process-wide pause flag, atomic so that other threads may read it; relaxed order is
 * enough, as no other data depends on it.
 */
#include "platform/audio/AudioListener.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<bool> gPaused{false};
}

bool AudioListener::pause() { return gPaused.load(std::memory_order_relaxed); }
void AudioListener::setPause(bool paused) { gPaused.store(paused, std::memory_order_relaxed); }

}  // namespace engine

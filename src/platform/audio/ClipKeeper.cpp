/*
 * Counts loans by clip address, so each successful Lend needs its own Return.
 */
#include "platform/audio/ClipKeeper.h"

namespace engine {

const AudioClip* ClipKeeper::Lend(const AudioClipPtr& clip) {
    if (!clip) return nullptr;
    Entry& entry = clips_[clip.get()];
    if (!entry.clip) entry.clip = clip;
    ++entry.count;
    return clip.get();
}

void ClipKeeper::Return(const AudioClip* clip) {
    if (!clip) return;
    auto it = clips_.find(clip);
    if (it == clips_.end()) return;
    // A clip lent twice counts 2, 1, 0: the second Return erases the entry.
    if (--it->second.count <= 0) clips_.erase(it);
}

}  // namespace engine

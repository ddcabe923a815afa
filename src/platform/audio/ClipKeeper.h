#pragma once
// Keeps clips alive on the main thread while the audio thread may still read them. Every clip
// handed to the audio thread is counted here; the audio thread gives each back through a
// lock-free queue when it is done with it, and the last count drops the clip on the main
// thread, so a clip is never freed on the audio thread.

#include <unordered_map>

#include "platform/audio/AudioClip.h"

namespace engine {

class ClipKeeper {
public:
    const AudioClip* Lend(const AudioClipPtr& clip);
    void Return(const AudioClip* clip);

private:
    struct Entry {
        AudioClipPtr clip;
        int count = 0;
    };
    std::unordered_map<const AudioClip*, Entry> clips_;
};

}  // namespace engine

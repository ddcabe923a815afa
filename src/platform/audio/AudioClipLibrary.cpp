#include "platform/audio/AudioClipLibrary.h"

#include "platform/audio/AudioSettings.h"
#include "platform/core/Log.h"
#include "platform/services/Paths.h"

namespace engine {

namespace {
struct Cache {
    std::mutex mutex;
    std::unordered_map<std::string, AudioClipPtr> clips;  // nullptr: known to be missing
};
Cache& cache() {
    static Cache c;
    return c;
}
const std::vector<std::string> kExtensions = {".wav", ".flac", ".ogg"};
}  // namespace

bool AudioClipLibrary::Exists(const std::string& name) {
    {
        std::lock_guard lock(cache().mutex);
        if (auto it = cache().clips.find(name); it != cache().clips.end() && it->second) return true;
    }
    return Paths::FindAsset("audio/" + name, kExtensions).has_value();
}

AudioClipPtr AudioClipLibrary::Load(const std::string& name) {
    Cache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        if (auto it = c.clips.find(name); it != c.clips.end()) return it->second;
    }
    // Decode outside the lock: it takes a while, and another thread may want another clip.
    AudioClipPtr clip;
    if (auto path = Paths::FindAsset("audio/" + name, kExtensions)) {
        std::string error;
        clip = AudioClip::LoadFile(*path, name, AudioSettings::outputSampleRate(), &error);
        if (!clip) Log::Error("Audio clip '" + name + "': " + error);
    } else {
        Log::Error("Audio clip '" + name + "' not found in the assets");
    }
    std::lock_guard lock(c.mutex);
    auto [it, inserted] = c.clips.emplace(name, clip);
    return it->second;  // a concurrent load of the same name may have won: use that one
}

void AudioClipLibrary::Register(const std::string& name, AudioClipPtr clip) {
    std::lock_guard lock(cache().mutex);
    cache().clips[name] = std::move(clip);
}

void AudioClipLibrary::Clear() {
    std::lock_guard lock(cache().mutex);
    cache().clips.clear();
}

}  // namespace engine

#pragma once
// Audio clips by asset name ("house_melody" is <assets>/audio/house_melody.wav, .flac or .ogg),
// decoded once at the output rate and shared. Thread-safe, so a scene's preloading can fill the
// cache on a worker thread while the main thread plays what is already there.

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace engine {

class AudioClipLibrary {
public:
    // The clip, or nullptr (with one error line per missing name) when it can't be loaded.
    static AudioClipPtr Load(const std::string& name);
    static bool Exists(const std::string& name);
    // Makes a clip known under a name (tests, generated sounds); replaces one of that name.
    static void Register(const std::string& name, AudioClipPtr clip);
    // Forgets the cache (clips still in use stay alive through their owners).
    static void Clear();
};

}  // namespace engine

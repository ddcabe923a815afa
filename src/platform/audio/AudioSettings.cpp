/*
 * Forwards the rate query to the single AudioSystem, constructing it if needed.
 */
#include "platform/audio/AudioSettings.h"

#include "platform/audio/AudioSystem.h"

namespace engine {

int AudioSettings::outputSampleRate() { return AudioSystem::Instance().sampleRate(); }

}  // namespace engine

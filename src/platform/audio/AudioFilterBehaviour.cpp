/*
 * Enabling hands the audio system a shared tap; disabling removes that tap, named by its raw
 * pointer.
 */
#include "platform/audio/AudioFilterBehaviour.h"

#include "platform/audio/AudioSystem.h"

namespace engine {

void AudioFilterBehaviour::OnEnable() { AudioSystem::Instance().AddFilterTap(audioTap()); }
void AudioFilterBehaviour::OnDisable() {
    if (const auto tap = audioTap()) AudioSystem::Instance().RemoveFilterTap(tap.get());
}

}  // namespace engine

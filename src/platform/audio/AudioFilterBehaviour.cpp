/*
 * Ties the tap's registration to the component's enabled state; a subclass overriding either
 * method must call this one too, or registration and state drift apart.
 */
#include "platform/audio/AudioFilterBehaviour.h"

#include "platform/audio/AudioSystem.h"

namespace engine {

void AudioFilterBehaviour::OnEnable() { AudioSystem::Instance().AddFilterTap(this); }
void AudioFilterBehaviour::OnDisable() { AudioSystem::Instance().RemoveFilterTap(this); }

}  // namespace engine

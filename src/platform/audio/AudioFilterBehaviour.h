#pragma once
// A component that sits in the audio path of the finished mix: while it is enabled on an active
// object, its OnAudioFilterRead gets every block on the audio thread (see AudioFilterTap). When
// it is disabled or destroyed it is taken out, and from then on never called.

#include "platform/audio/AudioFilterTap.h"
#include "platform/core/Component.h"

namespace engine {

class AudioFilterBehaviour : public Component, public AudioFilterTap {
protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine

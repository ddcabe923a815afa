#pragma once
// A component with a place in the audio path of the finished mix: while it is enabled on an
// active object, the tap it hands out gets every block on the audio thread (see AudioFilterTap).
// The tap is an object of its own, shared with the audio system, so that the component may go
// at once while a block still runs the tap: the audio system lets go of it only when no block
// can still call it. Whatever the audio thread touches lives in the tap, not in the component.

#include <memory>

#include "platform/audio/AudioFilterTap.h"
#include "platform/core/Component.h"

namespace engine {

class AudioFilterBehaviour : public Component {
protected:
    // The tap this component puts in the path (made once, kept for the component's life).
    virtual std::shared_ptr<AudioFilterTap> audioTap() = 0;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine

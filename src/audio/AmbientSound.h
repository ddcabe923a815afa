#pragma once
// Repeats the AudioComponent on the same object at random intervals of game (scaled) time:
// a pause between minInterval and maxInterval seconds, a play, and so on, from the first frame
// until the object is deactivated or destroyed (it does not start again when the object comes
// back). Without a trigger on its object it does not start.

#include "platform/core/Component.h"
#include "platform/core/Coroutine.h"
#include "platform/core/Ref.h"

class AudioComponent;

class AmbientSound : public engine::Component {
    ENGINE_COMPONENT(AmbientSound)
public:
    // Editor fields, seconds.
    float minInterval = 1;
    float maxInterval = 1;

    engine::Ref<AudioComponent> thisAudio;  // found on the same object when created

    void Describe(nlohmann::json& out) const override;

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Coroutine Repeat();

    int plays_ = 0;
};

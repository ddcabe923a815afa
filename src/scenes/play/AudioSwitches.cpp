#include "scenes/play/AudioSwitches.h"

#include "audio/AudioComponent.h"
#include "scenes/AudioLayout.h"

namespace playscreen {

void BuildAudioSwitches(engine::GameObject& canvas) {
    layout::AudioSwitch(canvas, "SoundButton", AudioComponent::AudioType::Sound, {-805, 490});
    layout::AudioSwitch(canvas, "MusicButton", AudioComponent::AudioType::Music, {-715, 490});
    // The decks are the music here: whatever music was playing (the start screen's) stops.
    auto& stop = canvas.CreateChild("StopMenuMusic").AddComponent<AudioComponent>();
    stop.executeOnStart = true;
    stop.stopOtherMusic = true;
}

}  // namespace playscreen

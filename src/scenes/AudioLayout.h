#pragma once
// Layout helpers for sound: the mute switches and the click sounds of buttons, shared by the
// screens that show them.

#include <string>

#include "audio/AudioComponent.h"
#include "audio/AudioSettingsButton.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiMath.h"

namespace engine {
class AudioMixer;
class Button;
class Scene;
}

namespace layout {

// The named mixer group with every parameter neutral, as a screen's layout has it. Groups
// outlive scenes, so a second visit would otherwise inherit the first one's settings behind
// sliders that show the defaults.
engine::AudioMixer* NeutralMixerGroup(const std::string& name);

// A sound trigger on the button's object that plays the named interface sound on every click.
AudioComponent& ClickSound(engine::Button& button, const char* clipName);

// Gives every button under root (inactive ones too) the click sound, unless the button's
// object or one of its children already carries a sound trigger of its own. Run it after the
// screen's buttons are built.
void AddClickSounds(engine::GameObject& root);

// A mute switch for sounds or music: a button with the on/off pictures, a label for each
// state below it ("Sound on" / "Sound off", "Music on" / "Music off") and its click sound.
AudioSettingsButton& AudioSwitch(engine::GameObject& parent, const std::string& name, AudioComponent::AudioType type,
                                 engine::Vector2 pos, engine::Vector2 size = {84, 84});

// The menu music on an object of its own, looping from the scene's start (the play screen
// stops it).
AudioComponent& MenuMusic(engine::Scene& scene, const std::string& name);

}  // namespace layout

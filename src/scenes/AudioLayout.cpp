/*
 * Builds the sound pieces of a screen in code: click triggers on buttons, mute switches, neutral
 * mixer groups and the menu music. Each helper adds components and wires them to one another, then
 * returns the main one so the caller can adjust it; the sweep over a whole screen returns nothing.
 * A mute switch gets its click sound while it is built, and the sweep passes over buttons that
 * already have one, so both can serve the same screen as long as the sweep runs last.
 */
#include "scenes/AudioLayout.h"

#include <vector>

#include "audio/InterfaceSoundNames.h"
#include "localization/DLocalizeMe.h"
#include "platform/audio/AudioClipLibrary.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/LayoutKit.h"

namespace layout {

namespace {

bool hasOwnSound(const engine::GameObject& object) {
    // Only the object and its direct children count; a trigger deeper down is not found.
    if (object.GetComponent<AudioComponent>()) return true;
    for (const auto& child : object.children())
        if (child->GetComponent<AudioComponent>()) return true;
    return false;
}

}  // namespace

AudioComponent& ClickSound(engine::Button& button, const char* clipName) {
    // Adds a trigger without looking for an existing one, so a second call on the same button
    // would give it two.
    auto& trigger = button.gameObject().AddComponent<AudioComponent>();
    trigger.type = AudioComponent::AudioType::Sound;
    trigger.clip = engine::AudioClipLibrary::Load(clipName);
    trigger.volume = 1.0f;
    trigger.onClickAttachment = {&button};
    return trigger;
}

void AddClickSounds(engine::GameObject& root) {
    std::vector<engine::Button*> buttons;
    root.GetComponentsInChildren<engine::Button>(buttons, true);
    // The check makes the sweep repeatable: a button served by an earlier run now has its own
    // trigger and is skipped.
    for (engine::Button* button : buttons)
        if (!hasOwnSound(button->gameObject())) ClickSound(*button, InterfaceSoundNames::CLICK);
}

engine::AudioMixer* NeutralMixerGroup(const std::string& name) {
    engine::AudioMixer* mixer = engine::AudioSystem::Instance().CreateMixer(name);
    // A null mixer is handed back as it is, so the result may be null.
    if (mixer) mixer->ResetToDefaults();
    return mixer;
}

AudioSettingsButton& AudioSwitch(engine::GameObject& parent, const std::string& name, AudioComponent::AudioType type,
                                 engine::Vector2 pos, engine::Vector2 size) {
    const bool music = type == AudioComponent::AudioType::Music;
    engine::Button& button = Button(parent, name, music ? "music_on" : "sound_on", pos, size);
    engine::GameObject& go = button.gameObject();
    // Both labels share this spot, one for each state. With the default height of 84 the offset is
    // -42 - 14 = -56.
    const engine::Vector2 labelPos{0, -size.y / 2 - 14};
    // The state in words, in the shown language ("Sound on" until the text source answers).
    engine::Text& on = Label(go, "LabelOn", music ? "Music on" : "Sound on", labelPos, {size.x + 4, 26}, 17);
    engine::Text& off = Label(go, "LabelOff", music ? "Music off" : "Sound off", labelPos, {size.x + 4, 26}, 17);
    for (engine::Text* label : {&on, &off}) {
        label->wrap = false;
        label->bestFit = true;
        label->minFontSize = 11;
    }
    // Gives the text keys "music_on" and "music_off", or "sound_on" and "sound_off"; a type other
    // than Music counts as sound.
    const std::string kind = music ? "music" : "sound";
    on.gameObject().AddComponent<DTools::DLocalizeMe>().code = kind + "_on";
    off.gameObject().AddComponent<DTools::DLocalizeMe>().code = kind + "_off";

    auto& view = go.AddComponent<AudioSettingsButton>();
    view.audioType = type;
    view.targetImage = button.GetComponent<engine::Image>();
    view.spriteOn = music ? "music_on" : "sound_on";
    view.spriteOff = music ? "music_off" : "sound_off";
    view.labelOn = &on.gameObject();
    view.labelOff = &off.gameObject();
    button.onClick.Add(view, [&view] { view.OnClick(); });
    ClickSound(button, InterfaceSoundNames::CLICK);
    return view;
}

AudioComponent& MenuMusic(engine::Scene& scene, const std::string& name) {
    auto& music = scene.CreateObject(name).AddComponent<AudioComponent>();
    music.type = AudioComponent::AudioType::Music;
    music.clip = engine::AudioClipLibrary::Load(InterfaceSoundNames::MENU_MUSIC);
    music.volume = 0.8f;
    music.loop = true;
    music.executeOnStart = true;
    return music;
}

}  // namespace layout

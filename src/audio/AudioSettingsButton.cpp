/*
 * Shows one of the AudioManager's mute settings and flips it on a click. SyncView reads the
 * setting and passes its inverse to SetStatus; it runs on enabling and after each click, so a
 * change made elsewhere shows only at the next of these.
 */
#include "audio/AudioSettingsButton.h"

#include <nlohmann/json.hpp>

#include "audio/AudioManager.h"
#include "platform/ui/Image.h"

void AudioSettingsButton::SetStatus(bool value) {
    // The image and both labels are optional; whichever are set follow the same value.
    if (targetImage) targetImage->sprite = value ? spriteOn : spriteOff;
    if (labelOn) labelOn->SetActive(value);
    if (labelOff) labelOff->SetActive(!value);
    _status = value;
}

void AudioSettingsButton::SyncView() {
    AudioManager& manager = AudioManager::Instance();
    switch (audioType) {
        // The view means audible while the setting means muted, hence the inversion: MuteSounds()
        // true gives status false.
        case AudioComponent::AudioType::Sound: SetStatus(!manager.MuteSounds()); break;
        case AudioComponent::AudioType::Music: SetStatus(!manager.MuteMusic()); break;
    }
}

void AudioSettingsButton::OnEnable() { SyncView(); }

void AudioSettingsButton::OnClick() {
    AudioManager& manager = AudioManager::Instance();
    switch (audioType) {
        case AudioComponent::AudioType::Sound: manager.SetMuteSounds(!manager.MuteSounds()); break;
        case AudioComponent::AudioType::Music: manager.SetMuteMusic(!manager.MuteMusic()); break;
    }
    SyncView();
}

void AudioSettingsButton::Describe(nlohmann::json& out) const {
    out["audioType"] = ToString(audioType);
    out["status"] = _status;
}

#pragma once
// The on-screen switch for one of the two mute settings: shows the state with a sprite and a
// pair of labels and flips the setting when clicked (OnClick, bound to the button's click by
// the layout).

#include <string>

#include "audio/AudioComponent.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Image;
}

class AudioSettingsButton : public engine::Component {
    ENGINE_COMPONENT(AudioSettingsButton)
public:
    // Editor fields.
    AudioComponent::AudioType audioType = AudioComponent::AudioType::Sound;
    engine::Ref<engine::Image> targetImage;
    std::string spriteOff;  // shown while the kind is muted
    std::string spriteOn;   // shown while it is audible
    engine::Ref<engine::GameObject> labelOff;
    engine::Ref<engine::GameObject> labelOn;

    void SyncView();
    void OnClick();
    // The state shown: true = audible.
    bool Status() const { return _status; }

    void Describe(nlohmann::json& out) const override;

protected:
    void OnEnable() override;

private:
    void SetStatus(bool value);

    bool _status = false;
};

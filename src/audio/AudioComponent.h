#pragma once
// A sound or music trigger that designers put on a scene object: it plays once before the
// first frame (executeOnStart), on every click of its attached buttons, or when code calls
// Execute. It holds one clip or several alternatives and picks one at random on every play.
// All playing goes through the AudioManager, which applies the mute switches. Main thread only.

#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace engine {
class Button;
}

class AudioComponent : public engine::Component {
    ENGINE_COMPONENT(AudioComponent)
public:
    enum class AudioType { Sound = 0, Music = 1 };

    // Editor fields.
    AudioType type = AudioType::Sound;
    engine::AudioClipPtr clip;                        // may be empty
    std::vector<engine::AudioClipPtr> altClips;       // entries may be empty
    float volume = 1;
    bool executeOnStart = false;
    bool loop = false;                                // music only
    bool stopOtherMusic = false;                      // stop music that is not one of our clips
    std::vector<engine::Ref<engine::Button>> onClickAttachment;  // entries may be empty

    void Execute();

    // clip, then altClips: each clip once at its first place, empty entries left out.
    std::vector<engine::AudioClipPtr> AllClips() const;
    // One of AllClips with equal chances (nullptr when there is none): every clip draws a
    // number in [0, 1] and the smallest wins; on a tie the earlier clip.
    engine::AudioClipPtr RandomClip() const;

    void Describe(nlohmann::json& out) const override;

protected:
    void Start() override;
};

const char* ToString(AudioComponent::AudioType type);

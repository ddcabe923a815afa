#pragma once
// The one service through which the game plays its music and its interface sounds. It owns a
// growing pool of music sources and one sound source (children named "Auto_AudioSource"),
// applies the two mute switches, and remembers for each music clip the volume last asked for,
// so that unmuting music restores every music source to it. Created on first use (as
// "Auto_AudioManager") or by a scene that holds one; kept across scene loads. Main thread only.
//
// Both switches are the person's settings and are stored ("Mute_Sounds", "Mute_Music"). A
// temporary sound mute (the recorder's, while it records) is separate: it is never stored and,
// once lifted, the person's own setting is in force again.

#include <optional>
#include <unordered_map>
#include <vector>

#include "audio/AudioComponent.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class AudioSource;
}

class AudioManager : public engine::Component {
    ENGINE_COMPONENT(AudioManager)
public:
    static constexpr const char* MUTE_SOUNDS_KEY = "Mute_Sounds";
    static constexpr const char* MUTE_MUSIC_KEY = "Mute_Music";

    // The current manager: the known one, else an active one of the loaded scenes, else a new
    // one on a new object "Auto_AudioManager". Never nullptr.
    static AudioManager& Instance();

    bool MuteSounds() const;
    void SetMuteSounds(bool value);
    bool MuteMusic() const;
    void SetMuteMusic(bool value);

    // While on, sounds are silent (a sound in progress is cut off) whatever the switch says.
    void SetTemporarySoundMute(bool muted);
    bool TemporarySoundMute() const { return temporarySoundMute_; }

    // A clip already sounding only takes the new volume and looping; a clip never plays on two
    // sources at once. Without a clip nothing happens (an error is logged).
    void PlayMusic(const engine::AudioClipPtr& clip, float volume01, bool isLoop);
    // A one-shot on the sound source; sounds overlap. Without a clip nothing happens.
    void PlaySound(const engine::AudioClipPtr& clip, float volume01);
    // Stops every playing music source whose clip is not one of exceptClips.
    void StopAllMusic(const std::vector<engine::AudioClipPtr>& exceptClips);
    void StopSounds();

    // Read-only views for tests and the dump.
    const std::vector<engine::Ref<engine::AudioSource>>& musicSources() const { return musicSources_; }
    engine::AudioSource* soundsSource() const { return soundsSource_.getOrNull(); }
    // The volume last asked for a clip, or nullopt when it was never played as music.
    std::optional<float> CachedVolume(const engine::AudioClipPtr& clip) const;

    void Describe(nlohmann::json& out) const override;

protected:
    void Awake() override;

private:
    engine::AudioSource* NewAudioSource(AudioComponent::AudioType type);
    void AddToCache(const engine::AudioClipPtr& clip, float volume01);
    bool soundsSilenced() const { return MuteSounds() || temporarySoundMute_; }

    static engine::Ref<AudioManager> instance_;

    std::vector<engine::Ref<engine::AudioSource>> musicSources_;
    engine::Ref<engine::AudioSource> soundsSource_;
    std::unordered_map<engine::AudioClipPtr, float> volumeCache_;
    mutable std::optional<bool> _muteSounds;
    mutable std::optional<bool> _muteMusic;
    bool temporarySoundMute_ = false;
};

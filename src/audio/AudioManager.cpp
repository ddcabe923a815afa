/*
 * Plays music on a pool of sources and sounds as one-shots on a single shared source. Each play
 * call turns the mute state into a volume: muted music runs on at 0, and volumeCache_ holds the
 * volume to return to. The switches are read from the preferences on first use and then kept in
 * memory, so changes have to go through the setters, which update the sources, the stored setting
 * and the value in memory together.
 */
#include "audio/AudioManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "catalogue/PlayerPrefsUtility.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "ui/GameObjectExtensions.h"

engine::Ref<AudioManager> AudioManager::instance_;

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

AudioManager& AudioManager::Instance() {
    // A manager placed in a scene is taken up before a new object is made; creating one first
    // would leave two, and Awake would have to remove one of them.
    if (!instance_) instance_ = engine::FindObjectOfType<AudioManager>();
    if (!instance_) {
        engine::GameObject& go = engine::GameObject::Create("Auto_AudioManager");
        instance_ = &go.AddComponent<AudioManager>();
    }
    return *instance_;
}

void AudioManager::Awake() {
    // instance_ may already be this manager, set by the search in Instance; in that case it must
    // stay.
    if (instance_ && instance_ != this) {
        // Two live managers would split the mute state and the pools: the newcomer goes. A copy
        // of the kept manager's own object (its scene loaded again) goes whole, as kept objects'
        // copies do; a manager on some other object removes just itself.
        if (gameObject().name() == instance_->gameObject().name()) {
            engine::DestroyImmediate(gameObject());
        } else {
            engine::Log::Warning("AudioManager: a manager is already live; the one on '" + gameObject().name() +
                                 "' removes itself");
            engine::DestroyImmediate(*this);
        }
        return;
    }
    instance_ = this;
    GameObjectExtensions::DontDestroyOnLoad(gameObject(), true);
}

// ---- switches ----

bool AudioManager::MuteSounds() const {
    // Nothing stored means audible. The optional is empty only until the first read, so a value
    // stored by other means afterwards is not noticed.
    if (!_muteSounds) _muteSounds = PlayerPrefsUtility::Get<bool>(MUTE_SOUNDS_KEY, false);
    return *_muteSounds;
}

void AudioManager::SetMuteSounds(bool value) {
    // Sounds are cut off rather than turned down, so unlike music they don't resume on unmuting.
    if (value && soundsSource_) soundsSource_->Stop();
    // Stored like the music switch, so the person's choice survives a restart.
    PlayerPrefsUtility::Set<bool>(MUTE_SOUNDS_KEY, value);
    _muteSounds = value;
}

void AudioManager::SetTemporarySoundMute(bool muted) {
    if (muted && soundsSource_) soundsSource_->Stop();
    temporarySoundMute_ = muted;
}

bool AudioManager::MuteMusic() const {
    if (!_muteMusic) _muteMusic = PlayerPrefsUtility::Get<bool>(MUTE_MUSIC_KEY, false);
    return *_muteMusic;
}

void AudioManager::SetMuteMusic(bool value) {
    // Music keeps playing silently, so unmuting resumes it where it is.
    for (const auto& source : musicSources_) {
        if (!source) continue;
        if (value) {
            source->setVolume(0);
        } else {
            // The cache holds the volume as it was asked for, so it is clamped here: a request of
            // 1.5 comes back as 1. A source whose clip has no entry gets 0.
            const auto cached = volumeCache_.find(source->clip());
            source->setVolume(cached != volumeCache_.end() ? clamp01(cached->second) : 0.0f);
        }
    }
    PlayerPrefsUtility::Set<bool>(MUTE_MUSIC_KEY, value);
    _muteMusic = value;
}

// ---- playing ----

void AudioManager::PlayMusic(const engine::AudioClipPtr& clip, float volume01, bool isLoop) {
    if (!clip) {
        engine::Log::Error("AudioManager: PlayMusic without a clip; nothing plays");
        return;
    }
    // Stored before the mute switch is applied: a track asked for at 0.6 while muted starts at 0,
    // and SetMuteMusic(false) later raises it to 0.6.
    AddToCache(clip, volume01);
    const float volume = MuteMusic() ? 0.0f : clamp01(volume01);
    // The source that holds this clip is looked for first, even if it has stopped; taking any idle
    // one instead could leave the clip on two sources.
    for (const auto& source : musicSources_) {
        if (!source || source->clip() != clip) continue;
        source->setVolume(volume);
        source->setLoop(isLoop);
        if (!source->isPlaying()) {
            source->setTime(0);
            source->Play();
        }
        return;
    }
    engine::AudioSource* free = nullptr;
    // Muted music still counts as playing, so its source isn't taken over. The pool grows only
    // when every live source is busy.
    for (const auto& source : musicSources_)
        if (source && !source->isPlaying()) {
            free = source.getOrNull();
            break;
        }
    if (!free) free = NewAudioSource(AudioComponent::AudioType::Music);
    if (!free) return;
    free->setClip(clip);
    free->setVolume(volume);
    free->setLoop(isLoop);
    free->setTime(0);
    free->Play();
}

void AudioManager::PlaySound(const engine::AudioClipPtr& clip, float volume01) {
    if (!clip) return;
    // Silenced sounds are still started, at volume 0; either the stored switch or the temporary
    // mute is enough.
    const float volume = soundsSilenced() ? 0.0f : clamp01(volume01);
    engine::AudioSource* source = soundsSource_ ? soundsSource_.getOrNull() : NewAudioSource(AudioComponent::AudioType::Sound);
    if (source) source->PlayOneShot(clip, volume);
}

void AudioManager::StopAllMusic(const std::vector<engine::AudioClipPtr>& exceptClips) {
    for (const auto& source : musicSources_) {
        if (!source || !source->isPlaying()) continue;
        if (std::find(exceptClips.begin(), exceptClips.end(), source->clip()) != exceptClips.end()) continue;
        source->Stop();
    }
}

void AudioManager::StopSounds() {
    if (soundsSource_) soundsSource_->Stop();
}

// ---- pool ----

engine::AudioSource* AudioManager::NewAudioSource(AudioComponent::AudioType type) {
    engine::GameObject& child = gameObject().CreateChild("Auto_AudioSource");
    auto& source = child.AddComponent<engine::AudioSource>();
    source.setSpatialBlend(0);
    switch (type) {
        case AudioComponent::AudioType::Music:
            // Being in this list is what lets muting, stopping and reuse reach the source.
            musicSources_.push_back(&source);
            return &source;
        case AudioComponent::AudioType::Sound:
            soundsSource_ = &source;
            return &source;
    }
    return nullptr;
}

void AudioManager::AddToCache(const engine::AudioClipPtr& clip, float volume01) { volumeCache_[clip] = volume01; }

std::optional<float> AudioManager::CachedVolume(const engine::AudioClipPtr& clip) const {
    const auto it = volumeCache_.find(clip);
    if (it == volumeCache_.end()) return std::nullopt;
    return it->second;
}

void AudioManager::Describe(nlohmann::json& out) const {
    // Read through the getters, so a dump may be what first loads the switches from the
    // preferences.
    out["muteSounds"] = MuteSounds();
    out["muteMusic"] = MuteMusic();
    out["temporarySoundMute"] = temporarySoundMute_;
    out["musicSources"] = static_cast<int>(musicSources_.size());
    out["soundsSource"] = static_cast<bool>(soundsSource_);
    nlohmann::json cache = nlohmann::json::object();
    for (const auto& [clip, volume] : volumeCache_) cache[clip->name()] = volume;
    out["volumeCache"] = cache;
}

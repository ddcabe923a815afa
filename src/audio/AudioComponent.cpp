/*
 * Turns a trigger into calls on the AudioManager. Start, a button click and outside callers all
 * end in Execute, which first stops other music if asked, then draws one clip and hands it on by
 * type. The draw, the exceptions for stopping music and the dump all take their clips from
 * AllClips, so they agree on duplicates and empty entries.
 */
#include "audio/AudioComponent.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "audio/AudioManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/ui/Button.h"

const char* ToString(AudioComponent::AudioType type) {
    switch (type) {
        case AudioComponent::AudioType::Sound: return "Sound";
        case AudioComponent::AudioType::Music: return "Music";
    }
    return "Unknown";
}

std::vector<engine::AudioClipPtr> AudioComponent::AllClips() const {
    std::vector<engine::AudioClipPtr> all;
    auto add = [&](const engine::AudioClipPtr& c) {
        if (c && std::find(all.begin(), all.end(), c) == all.end()) all.push_back(c);
    };
    add(clip);
    for (const auto& c : altClips) add(c);
    return all;
}

engine::AudioClipPtr AudioComponent::RandomClip() const {
    const auto all = AllClips();
    engine::AudioClipPtr best;
    // Above the highest possible draw, so the first clip is taken whatever it draws; best stays
    // empty only when there are no clips. Draws of 0.4, 0.1 and 0.1 pick the second clip.
    float bestDraw = 2.0f;
    for (const auto& c : all) {
        const float draw = engine::Random::Value();
        if (draw < bestDraw) {  // strict: a tie keeps the earlier clip
            bestDraw = draw;
            best = c;
        }
    }
    return best;
}

void AudioComponent::Execute() {
    AudioManager& manager = AudioManager::Instance();
    // Applies to both types, so a Sound trigger can stop music too. Our own clips are spared so
    // that a track of ours already running isn't cut.
    if (stopOtherMusic) manager.StopAllMusic(AllClips());
    switch (type) {
        case AudioType::Sound:
            // An empty clip is dropped by PlaySound without a log entry, whereas the music branch
            // logs an error.
            manager.PlaySound(RandomClip(), volume);
            break;
        case AudioType::Music:
            if (auto chosen = RandomClip())
                manager.PlayMusic(chosen, volume, loop);
            else
                engine::Log::Error("AudioComponent on '" + gameObject().path() + "': a music trigger without a clip");
            break;
    }
}

void AudioComponent::Start() {
    if (executeOnStart) Execute();
    // Bound to this trigger: once it is destroyed, the buttons no longer call it.
    for (const auto& button : onClickAttachment)
        if (button) button->onClick.Add(*this, [this] { Execute(); });
}

void AudioComponent::Describe(nlohmann::json& out) const {
    out["type"] = ToString(type);
    nlohmann::json clips = nlohmann::json::array();
    for (const auto& c : AllClips()) clips.push_back(c->name());
    out["clips"] = clips;
    out["volume"] = volume;
    out["executeOnStart"] = executeOnStart;
    out["loop"] = loop;
    out["stopOtherMusic"] = stopOtherMusic;
    out["buttons"] = static_cast<int>(std::count_if(onClickAttachment.begin(), onClickAttachment.end(),
                                                    [](const auto& b) { return static_cast<bool>(b); }));
}

#pragma once
// An effect pad of the play screen's row. Each pad layers one effect loop over each deck at
// once through its Composition: the LEFT source plays the pad's effect of the main (left)
// deck's genre, the RIGHT source the effect with the same index of the secondary deck's genre.
// While they run, each source's volume follows its deck every frame (the volume providers).
// The pad decides nothing about timing: the play-screen controller starts, stops and places
// the loops. The pad shows its state (on/off picture, lock layer, label) and plays a short
// sound when it is switched on or off. Main thread only.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/DiscSide.h"
#include "catalogue/GameSoundsInfo.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class AudioSource;
class Image;
class Text;
}  // namespace engine

class AudioComponent;

class EffectView : public engine::Component {
    ENGINE_COMPONENT(EffectView)
public:
    // The pad's pair of loop sources, one per side. Commands to both sides issued in one frame
    // take effect at one audio block, so the two loops stay sample-aligned.
    class Composition {
    public:
        using VolumeProvider = std::function<float()>;

        Composition(engine::AudioSource* sourceLeft, engine::AudioSource* sourceRight);

        void SetClip(DiscSide side, engine::AudioClipPtr clip);
        // Registers the side's provider, replacing an earlier one; its result becomes the
        // side's volume every frame.
        void ListenToVolume(DiscSide side, VolumeProvider volumeProvider);
        void Update();
        void Play();  // both sources, left first
        void Stop();
        void SetTimeAll(float value);
        // Times at or beyond the clip's length, and below 0, wrap into it.
        void SetTime(DiscSide side, float value);
        float GetTime(DiscSide side) const;
        float GetLength(DiscSide side) const;
        // The side's source, to put another loop in step with it; nullptr as for GetSource.
        const engine::AudioSource* Source(DiscSide side) const { return GetSource(side); }
        // Puts the side in step with a source, heard time to heard time (x scale, reduced
        // into the side's clip), from the audio block the frame's commands take effect in.
        // `offset` seconds are added (a track's beat that is not at its top).
        void SetTimeInStepWith(DiscSide side, const engine::AudioSource& reference, double scale, double offset = 0);

        void Describe(nlohmann::json& out) const;

    private:
        // nullptr for a side that is neither LEFT nor RIGHT (or a source that is gone): the
        // callers then do nothing.
        engine::AudioSource* GetSource(DiscSide side) const;

        std::array<engine::Ref<engine::AudioSource>, 2> sources;
        std::map<DiscSide, VolumeProvider> volumeProviders;
    };

    // Editor fields.
    engine::Ref<engine::AudioSource> effectLeft;
    engine::Ref<engine::AudioSource> effectRight;
    std::string offSprite;
    std::string onSprite;
    engine::Ref<AudioComponent> soundActivate;    // optional
    engine::Ref<AudioComponent> soundDeactivate;  // optional
    engine::Ref<engine::Text> labelText;
    engine::Ref<engine::GameObject> lockingLayer;

    // Set by the play-screen controller; raised by a click on the pad.
    std::function<void(EffectView&)> onClickAction;

    // The pad's two effects: the main deck genre's (clip, lock state, label) and the
    // secondary deck genre's (its clip only).
    void Init(const GameSoundsInfo::SoundEffect& effectInfoMain, const GameSoundsInfo::SoundEffect& effectInfoSecondary);
    // Records the unlock (the effect kind opens for every genre) and removes the overlay.
    void Unlock();

    bool Locked() const { return isLocked; }
    void SetLocked(bool value);
    bool IsActive() const { return isActive; }
    // Setting the current value again changes nothing and plays nothing.
    void SetIsActive(bool value);
    Composition& effectComposition() { return *composition_; }
    const Composition& effectComposition() const { return *composition_; }
    const GameSoundsInfo::SoundEffect* Info() const { return info ? &*info : nullptr; }

    void Describe(nlohmann::json& out) const override;

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Image* Img();

    std::unique_ptr<Composition> composition_;
    engine::Ref<engine::Image> _img;
    bool isLocked = false;
    bool isActive = false;
    std::optional<GameSoundsInfo::SoundEffect> info;
};
